// The first run's scan offer, answered Yes and OK: the whole fixture volume is searched, everything
// found reaches the store files under the day's category, and the next start asks nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "library_fixture.h"
#include "program_harness.h"
#include "store/recordfile.h"
#include "store/records.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kTune =
    std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk\x00\x00\x00\x04\x00\xFF\x2F\x00", 26);

std::vector<TTuneRec> LiveTunes(const std::string& dex) {
  std::vector<TTuneRec> all;
  std::vector<TTuneRec> live;
  if (!ReadRecordFile(dex, all)) return live;
  for (const auto& r : all) {
    if (r.Live) live.push_back(r);
  }
  return live;
}

// Today as the United States write it in short: month/day/two-digit year, no leading zeros.
std::string UsShortDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const int year = local.tm_year % 100;
  return std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/" + (year < 10 ? "0" : "") +
         std::to_string(year);
}

TEST(ScanProcess, FirstRunScansTheFixedVolumeOnce) {
  namespace fs = std::filesystem;
  ProgramHarness h;
  const std::string volume = h.rootPath() + "/volume";
  const std::string home = volume + "/tunewright";
  fs::create_directories(home);
  testing::WriteFixtureLibrary(home + "/", {}, h.rootPath());
  WriteBytes(home + "/AInternal.MID", kTune);  // the played copy of an earlier run: no tune
  const std::vector<std::string> expected = {volume + "/music/a.mid", volume + "/music/sub/B.MID"};
  for (const std::string& path : expected) {
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, kTune);
  }
  fs::create_directories(volume + "/.cache");
  WriteBytes(volume + "/.cache/hidden.mid", kTune);
  WriteBytes(volume + "/music/notes.txt", "words");
  const std::string mountInfo = h.rootPath() + "/mountinfo";
  WriteBytes(mountInfo, "30 1 0:77 / " + volume + " rw,relatime - ext4 /dev/fixture rw\n");
  h.SetEnv("TUNEWRIGHT_HOME", home);
  h.SetEnv("TUNEWRIGHT_MOUNTINFO", mountInfo);
  h.SetEnv("HOME", h.rootPath());
  h.SetEnv("LC_ALL", "en_US.UTF-8");
  h.SetEnv("TUNEWRIGHT_ANSWERS", "6,1,7");  // scan: Yes; the scan dialog: OK; default player: No

  const pid_t first = h.Start({});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done", 1, 60000)) << h.Stderr(first);
  h.Signal(first, SIGTERM);
  ASSERT_EQ(h.Wait(first), 0) << h.Stderr(first);

  const std::vector<TTuneRec> live = LiveTunes(home + "/Music.dex");
  ASSERT_EQ(live.size(), expected.size());
  for (size_t i = 0; i < live.size(); ++i) {
    EXPECT_EQ(live[i].Origin, expected[i]);
    EXPECT_EQ(live[i].CategoryName, "FullScan " + UsShortDate());
    EXPECT_EQ(live[i].FullName, "TBD");
  }
  EXPECT_NE(ReadBytes(home + "/Tunewright.ini").find("FullScanDone=1"), std::string::npos);
  const std::vector<std::string> boxes = h.DialogLines();
  const auto has = [&](const std::string& text) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("|201|Scan your system to find all MIDI files (recommended)?"));
  EXPECT_TRUE(has("dialog|12|0|Scan system for MIDI files"));

  const pid_t second = h.Start({});
  ASSERT_GT(second, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done", 2, 60000)) << h.Stderr(second);
  h.Signal(second, SIGTERM);
  ASSERT_EQ(h.Wait(second), 0) << h.Stderr(second);
  EXPECT_EQ(h.DialogLines(), boxes);
  EXPECT_EQ(LiveTunes(home + "/Music.dex").size(), expected.size());
}

}  // namespace
}  // namespace tw
