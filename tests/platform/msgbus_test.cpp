/*
 * Exercises the message bus from bytes to sockets: frames are encoded and decoded in memory, then
 * a server claims an endpoint in a temporary folder and real sends reach it over a Unix socket. A
 * server must claim its endpoint before a send can find it, and must be polled before the sender
 * gets an answer. The sends that expect the server to react therefore go through a helper that
 * runs client and server at once. The remaining cases cover ownership of the endpoint, peers of
 * another user and the folder's permissions.
 */
#include "platform/msgbus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "temp_dir.h"

namespace tw {
namespace {

using testing::TempDir;

// Polls the server on this thread while a client runs on another.
SendResult SendWhilePolling(BusServer& server, const std::string& folder, const BusMessage& msg) {
  // BusSend blocks until it has an answer or its time limit passes, so on the polling thread it
  // would wait for a reply that only Poll can produce. The limit also ends the loop below when the
  // server refuses to answer.
  std::atomic<bool> done{false};
  SendResult result;
  std::thread client([&] {
    result = BusSend(folder, kMainWindowClass, msg, 3000);
    done = true;
  });
  while (!done) {
    server.Poll();
    ::usleep(1000);
  }
  // The join comes before result is read: result is a plain struct written by the client thread.
  client.join();
  return result;
}

TEST(BusFrame, RoundTripsAnyBytesButNul) {
  BusMessage msg;
  msg.name = kWmInstanceRequest;
  msg.wParam = 3;
  msg.lParam = -9;
  msg.wantsAnswer = true;
  msg.fields = {"P/a\nb.mid", "/c[d.mid", "", "\x01\x7f\xff"};
  std::string frame;
  ASSERT_TRUE(EncodeBusMessage(msg, frame));
  BusMessage back;
  size_t used = 0;
  // The extra "next" stands for the start of a following frame; used must stop at the first
  // frame's end so a caller can carry on from there.
  ASSERT_EQ(DecodeBusMessage(frame + "next", back, used), DecodeStatus::Complete);
  EXPECT_EQ(used, frame.size());
  EXPECT_EQ(back.name, msg.name);
  EXPECT_EQ(back.wParam, 3);
  EXPECT_EQ(back.lParam, -9);
  EXPECT_TRUE(back.wantsAnswer);
  EXPECT_EQ(back.fields, msg.fields);
  // Every proper prefix, the empty one included, is an unfinished frame and not a bad one, so a
  // reader can keep collecting bytes.
  for (size_t cut = 0; cut < frame.size(); ++cut) {
    EXPECT_EQ(DecodeBusMessage(frame.substr(0, cut), back, used), DecodeStatus::NeedMore) << cut;
  }
}

// A field is the C string it stands for: what follows its first NUL is not part of it, so no title,
// origin or file name ever holds a NUL.
TEST(BusFrame, AFieldEndsAtItsFirstNul) {
  BusMessage msg;
  // The lengths are given because a string built from a bare literal would stop at the first NUL.
  // The first is 15 characters of path, the NUL and 4 of "junk", 20 in all.
  msg.name = kWmNavPIRequest;
  msg.fields = {std::string("Z/path/tune.mid\0junk", 20), std::string("\0", 1), std::string("a\0b\0c", 5),
                "whole"};
  std::string frame;
  ASSERT_TRUE(EncodeBusMessage(msg, frame));
  BusMessage back;
  size_t used = 0;
  ASSERT_EQ(DecodeBusMessage(frame, back, used), DecodeStatus::Complete);
  EXPECT_EQ(used, frame.size());
  EXPECT_EQ(back.fields, (std::vector<std::string>{"Z/path/tune.mid", "", "a", "whole"}));
}

TEST(BusFrame, RefusesBadAndOversizedFrames) {
  BusMessage msg;
  msg.name = "TW_BringToFront";
  std::string frame;
  ASSERT_TRUE(EncodeBusMessage(msg, frame));
  BusMessage out;
  size_t used = 0;
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string badMagic = frame;
  badMagic[4] = 'X';
  std::string badCount = frame;
  // Without fields the frame ends in its four-byte field count, low byte first, so this turns 0
  // into 1. The frame's length is unchanged, which makes the result Bad and not NeedMore.
  badCount[frame.size() - 4] = 1;  // one field announced, none there
  std::string huge = frame;
  // Byte 3 is the high byte of the length, making it at least 0x7F000000. It must be refused at
  // once, not waited for as NeedMore.
  huge[3] = 0x7F;  // a length far above the cap
  const Case cases[] = {{"magic", badMagic}, {"count", badCount}, {"length", huge}};
  for (const auto& c : cases) EXPECT_EQ(DecodeBusMessage(c.bytes, out, used), DecodeStatus::Bad) << c.what;

  msg.fields.assign(2, std::string(kBusMaxFrameBytes / 2, 'a'));
  std::string error;
  EXPECT_FALSE(EncodeBusMessage(msg, frame, &error));
  EXPECT_NE(error.find("too large"), std::string::npos);
  // One byte over the name's cap, with the fields cleared so that the frame's size cannot be the
  // cause.
  msg.name = std::string(kBusMaxNameBytes + 1, 'n');
  msg.fields.clear();
  EXPECT_FALSE(EncodeBusMessage(msg, frame));
}

TEST(BusServer, DeliversAndAnswers) {
  TempDir dir;
  const std::string folder = dir.file("bus");
  BusServer server;
  ASSERT_EQ(server.Claim(folder, kMainWindowClass), BusServer::ClaimResult::Claimed);
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::vector<BusMessage> got;
  server.SetHandler([&](const BusMessage& m) {
    got.push_back(m);
    return int64_t{1};
  });
  BusMessage msg;
  msg.name = kWmInstanceRequest;
  msg.wParam = 2;
  msg.fields = {"P/one.mid", "Z/two.mid"};
  const SendResult r = SendWhilePolling(server, folder, msg);
  ASSERT_EQ(r.status, SendStatus::Ok) << r.error;
  EXPECT_EQ(r.answer, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].fields, msg.fields);
  // The probe succeeds without a Poll, since the kernel accepts a connection for a listening
  // socket by itself.
  EXPECT_TRUE(BusEndpointAlive(folder, kMainWindowClass));
  server.Poll();  // the probe's empty connection is dropped without a dispatch
  EXPECT_EQ(got.size(), 1u);
  EXPECT_FALSE(server.HasOpenConnections());
}

TEST(BusServer, OneOwnerAndStaleSocketsRecovered) {
  TempDir dir;
  const std::string folder = dir.file("bus");
  {
    BusServer first;
    ASSERT_EQ(first.Claim(folder, kMainWindowClass), BusServer::ClaimResult::Claimed);
    BusServer second;
    EXPECT_EQ(second.Claim(folder, kMainWindowClass), BusServer::ClaimResult::Taken);
    first.StopListening();  // ending: no longer listening, but still the owner
    EXPECT_FALSE(BusEndpointAlive(folder, kMainWindowClass));
    EXPECT_EQ(second.Claim(folder, kMainWindowClass), BusServer::ClaimResult::Taken);
  }
  // A socket file left by an owner that died: bound, never unlinked, no listener.
  const std::string path = folder + "/" + kMainWindowClass;
  // Closing a bound socket leaves its file in place. The bind below also needs the path to be
  // free, so it fails if the first server left its file behind.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  EXPECT_FALSE(BusEndpointAlive(folder, kMainWindowClass));
  EXPECT_EQ(BusSend(folder, kMainWindowClass, BusMessage{"TW_BringToFront", 0, 0, {}, false}, 500).status,
            SendStatus::NoEndpoint);
  BusServer next;
  ASSERT_EQ(next.Claim(folder, kMainWindowClass), BusServer::ClaimResult::Claimed);
  EXPECT_TRUE(BusEndpointAlive(folder, kMainWindowClass));
}

TEST(BusServer, RefusesPeersOfAnotherUser) {
  TempDir dir;
  const std::string folder = dir.file("bus");
  BusServer server;
  ASSERT_EQ(server.Claim(folder, kMainWindowClass), BusServer::ClaimResult::Claimed);
  // The client really runs under our own uid, so shifting the allowed one makes it a stranger
  // without a second account.
  server.SetAllowedUid(::getuid() + 1);  // as if we were someone else
  int handled = 0;
  server.SetHandler([&](const BusMessage&) { return ++handled, int64_t{1}; });
  const SendResult r =
      SendWhilePolling(server, folder, BusMessage{kWmInstanceRequest, 1, 0, {"P/x.mid"}, false});
  // The sender does connect, hence NoAnswer and not NoEndpoint; the handler would have answered 1
  // had it been reached.
  EXPECT_EQ(r.status, SendStatus::NoAnswer);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(server.refusedPeers(), 1);
}

TEST(BusServer, NoAnswerIsAFailureNotSuccess) {
  TempDir dir;
  const std::string folder = dir.file("bus");
  BusServer server;
  ASSERT_EQ(server.Claim(folder, kMainWindowClass), BusServer::ClaimResult::Claimed);
  // Listening but never polled: the message is taken by the kernel and never answered.
  const SendResult r =
      BusSend(folder, kMainWindowClass, BusMessage{kWmInstanceRequest, 1, 0, {"P/x"}, false}, 200);
  EXPECT_EQ(r.status, SendStatus::NoAnswer);
  EXPECT_FALSE(r.error.empty());
}

TEST(BusFolder, RefusesALinkAndTightensMode) {
  TempDir dir;
  const std::string real = dir.file("real");
  ASSERT_EQ(::mkdir(real.c_str(), 0755), 0);
  ASSERT_TRUE(EnsureBusFolder(real));
  struct stat st;
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string link = dir.file("link");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  std::string error;
  // The link's target has just been accepted, so only the link itself can be the reason for
  // refusal.
  EXPECT_FALSE(EnsureBusFolder(link, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tw
