// Requests that reach the running program over the message bus, sent here as the plug-in and a
// second start send them: every plug-in hand-over is stored, an over-long field is refused without
// holding up the window, and a field is the C string it stands for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <sstream>

#include "app/handover.h"
#include "app/requestqueue.h"
#include "library_fixture.h"
#include "platform/fileio.h"
#include "platform/msgbus.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::MidiWithPitch;
using testing::ProgramHarness;
using testing::ReadBytes;
using testing::WriteBytes;

uint32_t ZlibCrc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::vector<TTuneRec> LiveTunes(const std::string& dex) {
  std::vector<TTuneRec> all, live;
  EXPECT_TRUE(ReadRecordFile(dex, all));
  for (const auto& r : all) {
    if (r.Live) live.push_back(r);
  }
  return live;
}

// A running program on an empty library without first-run questions.
pid_t StartProgram(ProgramHarness& h) {
  h.SetEnv("TUNEWRIGHT_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", h.rootPath() + "/out.wav");
  EXPECT_TRUE(ForceDirectories(h.home));
  WriteBytes(h.home + "/Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\n");
  const pid_t pid = h.Start({});
  EXPECT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  return pid;
}

size_t CountEvents(const ProgramHarness& h, const std::string& event, const std::string& detail) {
  size_t n = 0;
  for (const auto& t : h.Events(event)) n += t.detail == detail;
  return n;
}

// Waits until the event log holds count events of this name with this detail.
bool WaitForDetail(const ProgramHarness& h, const std::string& event, const std::string& detail,
                   size_t count = 1) {
  const long long end = testing::WallMs() + testing::Patience(30000);
  while (CountEvents(h, event, detail) < count) {
    if (testing::WallMs() >= end) return false;
    ::usleep(2000);
  }
  return true;
}

SendResult Send(const ProgramHarness& h, const char* name, std::vector<std::string> fields) {
  BusMessage msg;
  msg.name = name;
  msg.wParam = static_cast<int64_t>(fields.size());
  msg.fields = std::move(fields);
  return BusSend(h.runtime + "/tunewright", kMainWindowClass, std::move(msg), testing::Patience(10000));
}

// Two embeds of a page hand over two files within the plug-in's 200 ms: both are stored, in the order
// they came, each from its own cache file, though one cache file's name holds "[" and another file
// beside it is named like the part before that "[", and the URLs hold "[" too.
TEST(BusRequests, PluginHandOversInQuickSuccessionAreEachStoredFromTheirOwnFile) {
  ProgramHarness h;
  const pid_t pid = StartProgram(h);
  const std::string cache = h.rootPath() + "/cache";
  ASSERT_TRUE(ForceDirectories(cache));
  const std::string first = cache + "/tr[9].mid", second = cache + "/other.mid";
  WriteBytes(first, MidiWithPitch(60));
  WriteBytes(cache + "/tr", MidiWithPitch(62));  // what the first "[" would name
  WriteBytes(second, MidiWithPitch(64));
  const std::string url1 = "http://127.0.0.1:9/a[1]/tr[9].mid", url2 = "http://127.0.0.1:9/other.mid";
  EXPECT_EQ(Send(h, kWmNavPIRequest, {"NV" + first + "[" + url1}).status, SendStatus::Ok);
  EXPECT_EQ(Send(h, kWmNavPIRequest, {"NV" + second + "[" + url2}).status, SendStatus::Ok);
  ASSERT_TRUE(h.WaitForEvent("request", 2)) << h.Stderr(pid);
  EXPECT_EQ(h.Requests(), (std::vector<std::string>{"1 NV" + first + "[" + url1, "1 NV" + second + "[" + url2}));
  ASSERT_TRUE(h.WaitForEvent("play", 2)) << h.Stderr(pid);
  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);

  const std::vector<TTuneRec> live = LiveTunes(h.home + "/Music.dex");
  ASSERT_EQ(live.size(), 2u);
  for (const auto& [url, file] : {std::pair{url1, first}, std::pair{url2, second}}) {
    const auto rec = std::find_if(live.begin(), live.end(), [&](const TTuneRec& r) { return r.Origin == url; });
    ASSERT_NE(rec, live.end()) << url;
    EXPECT_EQ(static_cast<uint32_t>(rec->Crc), ZlibCrc(ReadBytes(file))) << url;
    EXPECT_EQ(rec->CategoryName, "Netscape default");
  }
}

// A one-title program loops, with the GM and GS resets before each start. A plug-in hand-over that
// comes while the title starts again (its reset files playing) is the last command given: its tune
// plays then, and the one after it likewise.
TEST(BusRequests, APluginHandOverWhileATitleStartsIsTheTuneThatPlays) {
  ProgramHarness h;
  h.SetEnv("TUNEWRIGHT_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", h.rootPath() + "/out.wav");
  ASSERT_TRUE(ForceDirectories(h.home));
  WriteBytes(h.home + "/Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\nAutoLooping=1\r\nGMGSReset=1\r\n");
  const std::string first = h.rootPath() + "/first.mid";
  WriteBytes(first, MidiWithPitch(60));
  const pid_t pid = h.Start({"P", first});
  ASSERT_TRUE(h.WaitForEvent("play", 2)) << h.Stderr(pid);  // it started and starts again
  for (int32_t key = 2; key <= 4; ++key) {
    const std::string file = h.rootPath() + "/handed" + std::to_string(key) + ".mid";
    WriteBytes(file, MidiWithPitch(static_cast<char>(60 + key)));
    // The next start of the title that plays: its first reset file has begun.
    ASSERT_TRUE(WaitForDetail(h, "reset", "M.dat", CountEvents(h, "reset", "M.dat") + 1)) << h.Stderr(pid);
    const std::string url = "http://127.0.0.1:9/handed" + std::to_string(key) + ".mid";
    EXPECT_EQ(Send(h, kWmNavPIRequest, {"NV" + file + "[" + url}).status, SendStatus::Ok);
    EXPECT_TRUE(WaitForDetail(h, "play", std::to_string(key))) << key << "\n" << h.Stderr(pid);
  }
  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
}

// A field far longer than any hand-over ("NVa" and a million "[", within the bus's frame limit) is
// refused when it comes, with the answer 0 and a line in the event log; the window goes on answering
// at once, so a second start right after it hands over as usual. A second start's over-long
// hand-over likewise.
TEST(BusRequests, AnOverLongFieldIsRefusedAndHoldsNothingUp) {
  ProgramHarness h;
  const pid_t pid = StartProgram(h);
  const SendResult plugin = Send(h, kWmNavPIRequest, {"NVa" + std::string(1'000'000, '[')});
  EXPECT_EQ(plugin.status, SendStatus::Ok);
  EXPECT_EQ(plugin.answer, 0);  // refused
  const std::vector<std::string> tooLong{"Z/a.mid", "Z/" + std::string(kMaxHandOverBytes, 'b') + ".mid"};
  const SendResult instance = Send(h, kWmInstanceRequest, tooLong);
  EXPECT_EQ(instance.status, SendStatus::Ok);
  EXPECT_EQ(instance.answer, 0);  // refused
  ASSERT_TRUE(h.WaitForEvent("request-refused", 2)) << h.Stderr(pid);
  const auto refused = h.Events("request-refused");
  EXPECT_EQ(refused[0].detail, "WM_NAVPI_REQUEST 1000003 bytes (at most 262144)");
  EXPECT_EQ(refused[1].detail, "WM_INSTANCE_REQUEST " +
                                   std::to_string(tooLong[0].size() + tooLong[1].size()) +
                                   " bytes (at most 262144)");

  const pid_t second = h.Start({"Z/after.mid"});
  EXPECT_EQ(h.Wait(second), 0) << h.Stderr(second);
  ASSERT_TRUE(h.WaitForEvent("request")) << h.Stderr(pid);
  EXPECT_EQ(h.Requests(), std::vector<std::string>{"1 Z/after.mid"});
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
}

long ResidentKb(pid_t pid) {
  std::istringstream status(ReadBytes("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Hand-overs that come faster than they run (here, while the start-up holds them) fill the request
// queue only to its bound: the hand-over that does not fit is refused whole, with the answer 0 and a
// line in the event log, and the second start that made it says so; the plug-in's likewise. Once the
// queue has drained, the memory it took is given back and a second start hands over as usual.
TEST(BusRequests, TheRequestQueueIsBoundedAndGivesItsRoomBackOnceDrained) {
  ProgramHarness h;
  h.SetEnv("TUNEWRIGHT_STARTUP_DELAY_MS", std::to_string(testing::Patience(6000)));
  ASSERT_TRUE(ForceDirectories(h.home));
  WriteBytes(h.home + "/Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\n");
  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("first-paint")) << h.Stderr(pid);
  // Hand-overs of the largest size a second start may send, of paths that name no file.
  const std::string path = "Z/" + std::string(kMaxHandOverBytes / 64 - 2, 'q');
  const std::vector<std::string> flood(64, path);
  const size_t floods = kMaxQueuedBytes / kMaxHandOverBytes;
  for (size_t i = 0; i < floods; ++i) {
    ASSERT_EQ(Send(h, kWmInstanceRequest, flood).answer, 1) << i;
  }
  [[maybe_unused]] const long fullKb = ResidentKb(pid);  // unused where the sanitizer runs
  const pid_t late = h.Start({"Z/late.mid"});
  EXPECT_EQ(h.Wait(late), 2) << h.Stderr(late);
  EXPECT_EQ(Send(h, kWmNavPIRequest, {"NV/t/late.mid[http://127.0.0.1:9/late.mid"}).answer, 0);
  ASSERT_TRUE(h.Events("startup-done").empty()) << "the start-up delay ended before the queue was full";
  const auto refused = h.Events("request-refused");
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].detail, "WM_INSTANCE_REQUEST queue full: 16777216 bytes waiting (at most 16777216)");
  EXPECT_EQ(refused[1].detail, "WM_NAVPI_REQUEST queue full: 16777216 bytes waiting (at most 16777216)");
  EXPECT_EQ(h.DialogLines(), std::vector<std::string>{"1|4|0|The hand-over to the running Tunewright failed: "
                                                      "the running instance refused the request."});

  ASSERT_TRUE(h.WaitForEvent("request", floods * flood.size(), 120000)) << h.Stderr(pid);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer keeps freed memory in quarantine
  // The queue held 16 MiB; at least half of that has gone back to the system.
  EXPECT_TRUE(testing::WaitUntil([&] { return ResidentKb(pid) < fullKb - 8 * 1024; }, 10000))
      << fullKb << " kB when full, " << ResidentKb(pid) << " kB drained";
#endif
  EXPECT_EQ(h.Run({"Z/after.mid"}), 0);
  ASSERT_TRUE(h.WaitForEvent("request", floods * flood.size() + 1)) << h.Stderr(pid);
  EXPECT_EQ(h.Requests().back(), "1 Z/after.mid");
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
}

// A field ends at its first NUL, as the C string it stands for: nothing after it reaches the title
// or the origin. A line feed inside a field is written to the event log as an escape, so every
// event stays one line.
TEST(BusRequests, AFieldEndsAtItsNulAndTheEventLogKeepsOneLineAnEvent) {
  ProgramHarness h;
  const pid_t pid = StartProgram(h);
  const std::string tune = h.rootPath() + "/tune.mid";
  WriteBytes(tune, MidiWithPitch(60));
  const std::string withNul = "Z" + tune + std::string("\0junk", 5);
  const SendResult sent = Send(h, kWmInstanceRequest, {withNul, "P\n/tmp/x", "Z" + tune + "\r\x0b\x85"});
  EXPECT_EQ(sent.answer, 1);
  ASSERT_TRUE(h.WaitForEvent("request", 3)) << h.Stderr(pid);
  EXPECT_EQ(h.Requests(), (std::vector<std::string>{"1 Z" + tune, "2 P\\n/tmp/x", "3 Z" + tune + "\\r\\x0b\x85"}));
  // Every line of the log is an event of its own: its time, the process, the event.
  std::istringstream log(ReadBytes(h.trace));
  for (std::string line; std::getline(log, line);) {
    EXPECT_NE(line.find(" " + std::to_string(pid) + " "), std::string::npos) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  }
  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
  const std::vector<TTuneRec> live = LiveTunes(h.home + "/Music.dex");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].Origin, tune);
  EXPECT_EQ(live[0].Title, "tune");
}

}  // namespace
}  // namespace tw
