// Store files cut short, as a crash or a bad copy leaves them, in the running program: a record cut
// at the end of Music.dex is kept in BackUp/ with its tune's data before it is removed, and the user
// is told once; titles whose data is missing from Music.dax are named at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "library_fixture.h"
#include "platform/fileio.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;
using testing::WriteBytes;

std::vector<std::string> Titles() {
  return {"Tune 1", "Tune 2", "Tune 3", "Tune 4", "Tune 5"};
}

// Runs the program until its start-up is done, ends it and returns what its boxes said.
std::vector<std::string> RunOnce(ProgramHarness& h) {
  const size_t before = h.DialogLines().size();
  const size_t started = h.Events("startup-done").size();
  const pid_t pid = h.Start({});
  EXPECT_TRUE(h.WaitForEvent("startup-done", started + 1, 30000)) << h.Stderr(pid);
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid, 30000), 0) << h.Stderr(pid);
  const auto lines = h.DialogLines();
  return {lines.begin() + static_cast<long>(before), lines.end()};
}

std::vector<std::filesystem::path> BackUps(const std::string& home) {
  std::vector<std::filesystem::path> out;
  if (!std::filesystem::exists(home + "BackUp")) return out;
  for (const auto& e : std::filesystem::directory_iterator(home + "BackUp")) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ShortStore, CutLastRecordIsKeptInBackUpAndToldOnce) {
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  const std::string home = h.home + "/";
  const auto lib = testing::WriteFixtureLibrary(home, Titles(), h.rootPath());
  WriteBytes(home + "Tunewright.ini", "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
  const std::string dex = ReadBytes(home + "Music.dex");
  const std::string dax = ReadBytes(home + "Music.dax");
  ASSERT_EQ(dex.size(), 3360u);
  WriteBytes(home + "Music.dex", dex.substr(0, 3260));
  const TTuneRec& fifth = lib.tunes[4];

  const auto said = RunOnce(h);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("was cut short (572 of 672 bytes)"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("\"Tune 5\""), std::string::npos) << said[0];
  const auto kept = BackUps(home);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NE(said[0].find(kept[0].string()), std::string::npos) << said[0];
  EXPECT_NE(said[0].find(kept[1].string()), std::string::npos) << said[0];
  // The record's bytes and its tune's data, exactly.
  EXPECT_EQ(kept[0].extension(), ".dax");
  EXPECT_EQ(ReadBytes(kept[0].string()), dax.substr(static_cast<size_t>(fifth.BlobOffset)));
  EXPECT_EQ(kept[1].extension(), ".dex");
  EXPECT_EQ(ReadBytes(kept[1].string()), dex.substr(2688, 572));
  // The four whole tunes are untouched.
  EXPECT_EQ(ReadBytes(home + "Music.dex"), dex.substr(0, 2688));
  EXPECT_EQ(ReadBytes(home + "Music.dax").substr(0, static_cast<size_t>(fifth.BlobOffset)),
            dax.substr(0, static_cast<size_t>(fifth.BlobOffset)));

  // Repaired once: the next start has nothing to say and keeps nothing more.
  EXPECT_TRUE(RunOnce(h).empty());
  EXPECT_EQ(BackUps(home).size(), 2u);
}

TEST(ShortStore, TitlesWithoutTheirDataAreNamedAtStartUp) {
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  const std::string home = h.home + "/";
  testing::WriteFixtureLibrary(home, Titles(), h.rootPath());
  WriteBytes(home + "Tunewright.ini", "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
  const std::string dex = ReadBytes(home + "Music.dex");
  const std::string dax = ReadBytes(home + "Music.dax");
  WriteBytes(home + "Music.dax", dax.substr(0, dax.size() - 10));

  const auto said = RunOnce(h);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("ends before the data of 1 title"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("\"Tune 5\""), std::string::npos) << said[0];
  EXPECT_EQ(said[0].find("Tune 4"), std::string::npos) << said[0];
  // Nothing is removed: the record stays, and so does what is left of its data.
  EXPECT_EQ(ReadBytes(home + "Music.dex"), dex);
  EXPECT_EQ(ReadBytes(home + "Music.dax"), dax.substr(0, dax.size() - 10));
  EXPECT_TRUE(BackUps(home).empty());
}

}  // namespace
}  // namespace tw
