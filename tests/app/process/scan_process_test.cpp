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

// A first run whose one fixed volume is a folder of the test, holding the library; the scan offer is
// answered Yes, the scan dialog OK and the default-player question No.
struct ScanWorld {
  explicit ScanWorld(ProgramHarness& h) : volume(h.rootPath() + "/volume"), home(volume + "/tunewright") {
    std::filesystem::create_directories(home);
    testing::WriteFixtureLibrary(home + "/", {}, h.rootPath());
    const std::string mountInfo = h.rootPath() + "/mountinfo";
    WriteBytes(mountInfo, "30 1 0:77 / " + volume + " rw,relatime - ext4 /dev/fixture rw\n");
    h.SetEnv("TUNEWRIGHT_HOME", home);
    h.SetEnv("TUNEWRIGHT_MOUNTINFO", mountInfo);
    h.SetEnv("HOME", h.rootPath());
    h.SetEnv("TUNEWRIGHT_ANSWERS", "6,1,7");
  }
  const std::string volume, home;
};

TEST(ScanProcess, FirstRunScansTheFixedVolumeOnce) {
  namespace fs = std::filesystem;
  ProgramHarness h;
  const ScanWorld world(h);
  const std::string& volume = world.volume;
  const std::string& home = world.home;
  WriteBytes(home + "/AInternal.MID", kTune);  // the played copy of an earlier run: no tune
  const std::vector<std::string> expected = {volume + "/music/a.mid", volume + "/music/sub/B.MID"};
  for (const std::string& path : expected) {
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, kTune);
  }
  fs::create_directories(volume + "/.cache");
  WriteBytes(volume + "/.cache/hidden.mid", kTune);
  WriteBytes(volume + "/music/notes.txt", "words");
  h.SetEnv("LC_ALL", "en_US.UTF-8");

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

TEST(ScanProcess, EndOfSessionDuringAScanWaitsForItAndSavesTheStore) {
  namespace fs = std::filesystem;
  ProgramHarness h;
  const ScanWorld world(h);
  // Enough files that the scan is still searching or importing when the signal comes.
  for (int folder = 0; folder < 30; ++folder) {
    const std::string dir = world.volume + "/music/" + std::to_string(folder);
    fs::create_directories(dir);
    for (int i = 0; i < 20; ++i) WriteBytes(dir + "/t" + std::to_string(i) + ".mid", kTune);
  }

  const pid_t pid = h.Start({});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(h.WaitForEvent("scan-start", 1, 60000)) << h.Stderr(pid);
  h.Signal(pid, SIGTERM);
  // The scan stops at its next test and the short clean-up follows it, once.
  ASSERT_EQ(h.Wait(pid, 60000), 0) << h.Stderr(pid);
  EXPECT_EQ(h.Events("session-end").size(), 1u);
  EXPECT_EQ(h.Events("finished").size(), 1u);
  const std::vector<TTuneRec> live = LiveTunes(world.home + "/Music.dex");
  EXPECT_LE(live.size(), 600u);
  for (const TTuneRec& r : live) EXPECT_EQ(r.Origin.rfind(world.volume + "/music/", 0), 0u) << r.Origin;
}

}  // namespace
}  // namespace tw
