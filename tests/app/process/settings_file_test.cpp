// The settings file in the running program: one that is there but cannot be used (here a FIFO, which
// must not stall any of its readers) is said once at each start, asks no first-run question and is
// left as it is; what an interrupted save of it left behind is gone after the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "library_fixture.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::WriteBytes;

TEST(SettingsFile, AFifoIsSaidOnceAtEachStartAndLeftAsItIs) {
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  const std::string home = h.home + "/";
  testing::WriteFixtureLibrary(home, {"Air"}, h.rootPath());
  const std::string ini = home + "Tunewright.ini";
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  const std::string leftover = home + "Tunewright.ini.tmp-00c0ffee00c0ffee";
  WriteBytes(leftover, "[Setup]\r\nShowT");

  const std::string said = "0|4|0|The settings file " + ini + " cannot be used: not a regular file.";
  for (size_t start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const pid_t pid = h.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(h.WaitForEvent("startup-done", start)) << h.Stderr(pid);
    h.Signal(pid, SIGTERM);
    ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
    const auto lines = h.DialogLines();
    ASSERT_EQ(lines.size(), start) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.back().rfind(said, 0), 0u) << lines.back();
    EXPECT_TRUE(std::filesystem::is_fifo(ini));
    EXPECT_FALSE(std::filesystem::exists(leftover));
  }
}

}  // namespace
}  // namespace tw
