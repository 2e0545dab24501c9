// The SMTP client's own rules: server addresses, the DATA stuffing, and the failures of a server
// that misbehaves, each played by a scripted socket.
#include "platform/smtpclient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/fileio.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::TempDir;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(SmtpServerAddress, Forms) {
  // Without a port the address gets 25, and a given port must be all digits from 1 to 65535. An
  // IPv6 host needs brackets, because in a bare "::1" the colon before a port could not be told
  // from those of the host. Blanks around the address are dropped, but one inside it is refused.
  const struct {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"mail.x.test", true, "mail.x.test", 25},       {" mail.x.test:2525 ", true, "mail.x.test", 2525},
      {"[::1]:587", true, "::1", 587},                 {"[::1]", true, "::1", 25},
      {"mail.x.test:", false, "", 0},                  {"mail.x.test:0", false, "", 0},
      {"mail.x.test:65536", false, "", 0},             {"mail.x.test:25x", false, "", 0},
      {"::1", false, "", 0},                           {"[::1]x", false, "", 0},
      {"", false, "", 0},                              {"a b:25", false, "", 0},
  };
  for (const auto& c : cases) {
    SmtpServerAddress a;
    ASSERT_EQ(ParseSmtpServer(c.text, a), c.ok) << c.text;
    // Host and port in the refused rows are only fillers and are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
  }
}

TEST(DotStuff, LinesAndDots) {
  // CR LF, a lone LF and a lone CR each end a line and come out as CR LF; a dot that opens a line
  // is doubled, and a line with a single dot ends the message. In "a\r\r\n." the first CR ends
  // "a", the CR LF ends an empty line, and the last "." becomes ".." before the terminator. Empty
  // text gives the terminator alone.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\r\nb", "a\r\nb\r\n.\r\n"},
      {".\r\n..\r\n.x", "..\r\n...\r\n..x\r\n.\r\n"},
      {"a\nb\rc\r\n", "a\r\nb\r\nc\r\n.\r\n"},
      {"a\r\r\n.", "a\r\n\r\n..\r\n.\r\n"},
      {"", ".\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(DotStuff(c.in), c.out) << c.in;
}

// A server that accepts one connection and writes the given bytes, then waits for the client to go.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::string script) : script_(std::move(script)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one. The socket is listening before the thread
    // starts, which lets a client connect as soon as the constructor returns.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 1);
    // Asks the socket which port it was given, for address() to report.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      // The script is sent without waiting for any command. The read loop then keeps the
      // connection open until the client closes it, so a client that expects more replies runs
      // into its timeout and not into a closed connection.
      [[maybe_unused]] ssize_t n = ::write(c, script_.data(), script_.size());
      char buffer[512];
      while (::read(c, buffer, sizeof buffer) > 0) {
      }
      ::close(c);
    });
  }
  ~ScriptedServer() {
    ::shutdown(fd_, SHUT_RDWR);
    // The shutdown above wakes an accept that no client ever reached; without it this join could
    // wait forever. The descriptor is closed only after the join, so the thread never uses a
    // closed one.
    thread_.join();
    ::close(fd_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  std::string script_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Returns the text of the failure, or "sent" when there was none, and checks on the way that the
// error event carried the same text as the exception.
std::string SendError(const std::string& server, const std::string& sender = "me@x.test",
                      const std::vector<std::string>& to = {"a@x.test"}) {
  SmtpClient client;
  client.server = server;
  // Short, because the server that falls silent after its greeting is waited for until this runs
  // out.
  client.timeoutMs = 300;
  std::string event;
  client.events.error = [&](const std::string& text) { event = text; };
  try {
    client.Send(sender, to, "Subject: x\r\n\r\nx");
  } catch (const SmtpError& e) {
    EXPECT_EQ(event, e.what());
    return e.what();
  }
  return "sent";
}

TEST(SmtpClient, MissingSettingsAndBadAddressesFailBeforeConnecting) {
  const struct {
    const char* server;
    const char* sender;
    std::vector<std::string> to;
    const char* error;
  } cases[] = {
      {" ", "me@x.test", {"a@x.test"}, "Server property is required"},
      {"127.0.0.1:1", "", {"a@x.test"}, "The address of sender is required"},
      {"127.0.0.1:1", "me@x.test", {}, "At least one recipient address is needed"},
      {"127.0.0.1:1", "me@x.test", {"a@x.test\r\nDATA"}, "Invalid address: a@x.test??DATA"},
      {"127.0.0.1:1", "me@x.test\n", {"a@x.test"}, "Invalid address: me@x.test?"},
      {"127.0.0.1:port", "me@x.test", {"a@x.test"}, "Invalid server address: 127.0.0.1:port"},
  };
  for (const auto& c : cases) EXPECT_EQ(SendError(c.server, c.sender, c.to), c.error);
}

TEST(SmtpClient, MisbehavingServersEndWithTheirReason) {
  // A reply of several lines is reported with its lines joined by blanks. The third script has no
  // line end and, at 5,004 bytes, passes the 4 KiB line cap.
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"421 busy, try later\r\n", "The server refused the connection: 421 busy, try later"},
      {"554-no\r\n554 go away\r\n", "The server refused the connection: 554-no 554 go away"},
      {"220 " + std::string(5000, 'x'), "The server sent a reply line over 4 KiB"},
      {"hello\r\n", "The server sent a malformed reply: hello"},
      {"220 hi\r\n", "Timed out waiting for the server"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    EXPECT_EQ(SendError(server.address()), c.error);
  }
}

TEST(SmtpClient, AReplyWithoutEndFailsAtItsCapAndTheLogHoldsNoMore) {
  TempDir dir;
  // Each row trips just one cap. 5,000 lines of 10 bytes make 50,000 bytes, so the line count is
  // passed while the size is still under 64 KiB; 20 lines of 4,006 bytes pass 65,536 bytes at the
  // 17th, each line staying under the 4 KiB line cap.
  const struct {
    std::string lines;
    const char* error;
  } cases[] = {
      {Repeat("250-more\r\n", 5000), "The server sent a reply of over 100 lines"},
      {Repeat("250-" + std::string(4000, 'x') + "\r\n", 20), "The server sent a reply of over 64 KiB"},
  };
  for (const auto& c : cases) {
    ScriptedServer server("220 hi\r\n" + c.lines);
    SmtpClient client;
    client.server = server.address();
    // Long enough that the caps, and not the clock, end the reply.
    client.timeoutMs = 5000;
    client.logFile = dir.file("smtp.log");
    // Both rows log to the same path, so the old log is removed to measure each row alone.
    std::remove(client.logFile.c_str());
    try {
      client.Send("me@x.test", {"a@x.test"}, "x");
      ADD_FAILURE() << "sent";
    } catch (const SmtpError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    std::string log;
    ASSERT_TRUE(ReadFileCapped(client.logFile, 1 << 20, log));
    // Leaves room for the 100 lines, and below for the 64 KiB, of a capped reply plus a few lines
    // of the log's own.
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 110) << c.error;
    EXPECT_LE(log.size(), 70u * 1024) << c.error;
  }
}

TEST(SmtpClient, NoServerListening) {
  const std::string error = SendError("127.0.0.1:1");
  // Only the start is compared, since the reason that follows comes from the system.
  EXPECT_EQ(error.rfind("Cannot connect to 127.0.0.1:1: ", 0), 0u) << error;
}

TEST(SmtpClient, CancelBeforeTheSendStopsItAtOnce) {
  SmtpClient client;
  client.server = "127.0.0.1:1";
  bool cancelEvent = false;
  client.events.cancel = [&] { cancelEvent = true; };
  // The request has to last until Send begins. If Send cleared it first, the error would be about
  // the connection, as nothing listens on that port.
  client.Cancel();
  try {
    client.Send("me@x.test", {"a@x.test"}, "x");
    FAIL();
  } catch (const SmtpError& e) {
    EXPECT_TRUE(e.cancelled());
    EXPECT_STREQ(e.what(), "Operation has been canceled");
  }
  EXPECT_TRUE(cancelEvent);
}

}  // namespace
}  // namespace tw
