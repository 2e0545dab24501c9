// The end of the desktop session while the program is still starting: whenever it comes, the run ends
// (exit 0) with one clean-up after whatever the start-up had opened, nothing of the start-up follows
// it, and the instance lock is given back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "library_fixture.h"
#include "platform/fileio.h"
#include "platform/msgbus.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::WallMs;
using testing::WriteBytes;

const std::string kTune =
    std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk\x00\x00\x00\x04\x00\xFF\x2F\x00", 26);

// A point of the start-up: the event-log line after which the signal is sent, and how long after it.
struct SignalPoint {
  const char* event;
  const char* detail;  // the line's detail starts with this ("" for any)
  int delayMs;
  int signal = SIGTERM;
};

// Waits until the trace holds a line of the event whose detail starts with the given text.
bool WaitForLine(const ProgramHarness& h, const std::string& event, const std::string& detail, pid_t pid) {
  const long long end = WallMs() + testing::Patience(60000);
  for (;;) {
    for (const auto& t : h.Events(event)) {
      if (t.pid == pid && t.detail.rfind(detail, 0) == 0) return true;
    }
    if (WallMs() >= end) return false;
    ::usleep(1000);
  }
}

// A first run whose scan offer is answered Yes (and the scan dialog OK), with one small fixed volume.
void FirstRunWorld(ProgramHarness& h) {
  const std::string volume = h.rootPath() + "/volume";
  std::filesystem::create_directories(volume + "/music");
  WriteBytes(volume + "/music/a.mid", kTune);
  const std::string mountInfo = h.rootPath() + "/mountinfo";
  WriteBytes(mountInfo, "30 1 0:77 / " + volume + " rw,relatime - ext4 /dev/fixture rw\n");
  h.SetEnv("TUNEWRIGHT_MOUNTINFO", mountInfo);
  h.SetEnv("HOME", h.rootPath());
  h.SetEnv("TUNEWRIGHT_ANSWERS", "6,1,7,7,7");
}

TEST(SessionEndDuringStartUp, EndsTheRunAtAnyPointWithOneCleanUp) {
  const std::vector<SignalPoint> points = {
      {"process-start", "", 0},
      {"process-start", "", 20},
      {"desktop-tool", "update-desktop-database", 0},
      {"desktop-tool", "update-mime-database", 0},
      {"desktop-tool", "update-mime-database", 10, SIGHUP},
      {"desktop-tool", "update-mime-database", 30},
      {"first-paint", "", 0, SIGHUP},
      {"library", "", 0},
      {"scan-start", "", 0},
      {"startup-done", "", 0},
  };
  for (const SignalPoint& point : points) {
    SCOPED_TRACE(std::string(point.event) + " " + point.detail + " +" + std::to_string(point.delayMs) + " ms, signal " +
                 std::to_string(point.signal));
    ProgramHarness h;
    FirstRunWorld(h);
    const pid_t pid = h.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLine(h, point.event, point.detail, pid)) << h.Stderr(pid);
    if (point.delayMs > 0) ::usleep(static_cast<useconds_t>(point.delayMs) * 1000);
    h.Signal(pid, point.signal);
    const int rc = h.Wait(pid);
    ASSERT_NE(rc, -1) << "still running after the session end";
    if (rc == 128 + point.signal) {
      // Only before the handler is there, when nothing may have been written yet.
      EXPECT_FALSE(std::filesystem::exists(h.home)) << "killed after it had written";
      continue;
    }
    EXPECT_EQ(rc, 0) << h.Stderr(pid);

    const auto trace = h.Trace();
    const auto at = [&](const std::string& e) {
      return std::find_if(trace.begin(), trace.end(), [&](const auto& t) { return t.event == e; }) - trace.begin();
    };
    ASSERT_EQ(h.Events("session-end").size(), 1u);
    ASSERT_EQ(h.Events("finished").size(), 1u);
    // Nothing of the start-up after the end: the clean-up is the last thing the run does.
    const auto end = at("session-end");
    EXPECT_EQ(at("finished"), end + 1);
    EXPECT_EQ(static_cast<size_t>(end + 2), trace.size()) << trace.back().event;
    if (h.Events("library").empty()) {
      // Ended before the library was read: nothing written for it, so the next start is a first run.
      EXPECT_FALSE(FileExists(h.home + "/Tunewright.ini"));
    } else {
      EXPECT_LT(at("library"), end);
      EXPECT_TRUE(FileExists(h.home + "/Tunewright.ini"));
    }

    // The lock went with the process: the next start may become the instance.
    ::setenv("XDG_RUNTIME_DIR", h.runtime.c_str(), 1);
    BusServer next;
    EXPECT_EQ(next.Claim(BusFolder(), kMainWindowClass), BusServer::ClaimResult::Claimed);
  }
}

}  // namespace
}  // namespace tw
