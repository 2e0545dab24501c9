// Libraries the program must refuse at start-up: each ends the run with its message and exit 3,
// writes nothing, and a second start at the same time is never told that its request was taken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "library_fixture.h"
#include "platform/fileio.h"
#include "program_harness.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::ReadBytes;
using testing::WriteBytes;

// Every entry under the folder with its mode and bytes (folders as their mode only).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string value = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode)) value += ReadBytes(e.path().string());
    out[e.path().string()] = value;
  }
  return out;
}

struct RefusedCase {
  const char* name;
  const char* said;  // in the message
  std::function<void(const std::string& home)> damage;
};

class RefusedLibrary : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLibrary, EndsWithItsMessageAndExit3TouchingNothing) {
  ProgramHarness h;
  const std::string home = h.home + "/";
  ASSERT_TRUE(ForceDirectories(home));
  testing::WriteFixtureLibrary(home, {"One", "Two"}, h.rootPath());
  WriteBytes(home + "LastPlayList.txt", "1\r\n");
  int lockFd = -1;
  if (std::string(GetParam().name) == "StoreLocked") {
    lockFd = ::open((home + "Music.dex").c_str(), O_RDWR);
    ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
  } else {
    GetParam().damage(home);
  }
  const auto before = Snapshot(h.home);

  // Two starts at once: whichever becomes the instance refuses the library; the other is never told
  // that its request was taken. It may become the instance in turn and refuse as well, or, when the
  // refusing instance is slow to end, give up its wait for an answer (exit 2): both are failures.
  const pid_t a = h.Start({});
  const pid_t b = h.Start({"/handed/over.mid"});
  const int rcA = h.Wait(a), rcB = h.Wait(b);
  EXPECT_TRUE(rcA == 3 || rcB == 3) << rcA << " " << rcB;
  EXPECT_TRUE(rcA == 2 || rcA == 3) << rcA << " " << h.Stderr(a);
  EXPECT_TRUE(rcB == 2 || rcB == 3) << rcB << " " << h.Stderr(b);
  EXPECT_TRUE(h.Requests().empty());
  EXPECT_TRUE(h.Events("startup-done").empty());
  EXPECT_NE(h.Stderr(rcA == 3 ? a : b).find(GetParam().said), std::string::npos) << h.Stderr(rcA == 3 ? a : b);
  const auto dialogs = h.DialogLines();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0].rfind("1|4|0|", 0), 0u) << dialogs[0];
  EXPECT_NE(dialogs[0].find(GetParam().said), std::string::npos) << dialogs[0];
  // The message opens as a sentence: a capital letter, or a quoted file name.
  const char first = dialogs[0].size() > 6 ? dialogs[0][6] : '\0';
  EXPECT_TRUE((first >= 'A' && first <= 'Z') || first == '"') << dialogs[0];

  if (lockFd >= 0) ::close(lockFd);
  ::chmod(h.home.c_str(), 0700);
  EXPECT_EQ(Snapshot(h.home), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLibrary,
    ::testing::Values(
        RefusedCase{"CutListFile", "Categories.dex",
                    [](const std::string& home) {
                      const std::string cats = ReadBytes(home + "Categories.dex");
                      WriteBytes(home + "Categories.dex", cats.substr(0, cats.size() - 3));
                    }},
        RefusedCase{"FolderInAFilesPlace", "Albums_A.dex",
                    [](const std::string& home) {
                      fs::remove(home + "Albums_A.dex");
                      fs::create_directory(home + "Albums_A.dex");
                    }},
        RefusedCase{"UnreadableFile", "Categories.dex",
                    [](const std::string& home) { ::chmod((home + "Categories.dex").c_str(), 0); }},
        RefusedCase{"StoreLocked", "in use by another process", nullptr},
        RefusedCase{"ReadOnlyFolder", "cannot be written",
                    [](const std::string& home) { ::chmod(home.c_str(), 0555); }},
        RefusedCase{"ReadOnlyListFile", "Artists.dex",
                    [](const std::string& home) { ::chmod((home + "Artists.dex").c_str(), 0444); }},
        RefusedCase{"RecordFileMissingBesideData", "Music.dex",
                    [](const std::string& home) { fs::remove(home + "Music.dex"); }},
        // The album holds both tunes: no repair could tell which of the two its tracks mean.
        RefusedCase{"TwoLiveTunesUnderOneKey",
                    "\"Music.dex\" is damaged: record 2 has the key 1, which an earlier record has",
                    [](const std::string& home) {
                      std::string dex = ReadBytes(home + "Music.dex");
                      dex[kTuneRecSize + 28] = 1;  // the second tune's key, 2, becomes 1
                      WriteBytes(home + "Music.dex", dex);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A library folder that cannot be made at all: refused as the others are, with its box and exit 3, and
// whatever stands in its place is left as it was.
TEST(RefusedLibraryFolder, ThatCannotBeMadeIsReportedInABoxWithExit3) {
  struct Case {
    const char* name;
    const char* home;  // under the test's folder, where "file" is a regular file
    const char* why;
  };
  for (const Case& c : {Case{"AFileInItsPlace", "/file", "a file of that name is in its place"},
                        Case{"AFileOnItsPath", "/file/library", "Not a directory"}}) {
    SCOPED_TRACE(c.name);
    testing::ProgramHarness h;
    const std::string file = h.rootPath() + "/file";
    testing::WriteBytes(file, "not a folder");
    h.SetEnv("TUNEWRIGHT_HOME", h.rootPath() + c.home);
    const pid_t pid = h.Start({"P/handed/over.mid"});
    EXPECT_EQ(h.Wait(pid), 3) << h.Stderr(pid);
    const std::string said = "The library folder " + h.rootPath() + c.home + "/ cannot be made: " + c.why + ".";
    EXPECT_NE(h.Stderr(pid).find(said), std::string::npos) << h.Stderr(pid);
    EXPECT_EQ(h.DialogLines(), std::vector<std::string>{"1|4|0|" + said});
    EXPECT_TRUE(h.Requests().empty());
    EXPECT_EQ(testing::ReadBytes(file), "not a folder");
  }
}

}  // namespace
}  // namespace tw
