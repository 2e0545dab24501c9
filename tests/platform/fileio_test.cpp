#include "platform/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/appdir.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(Mask, MatchesIgnoringAsciiCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case cases[] = {
      {"SONG.MID", "*.mid", true},   {"song.mid", "*.MID", true},  {"song.midi", "*.mid", false},
      {"README", "*.*", true},       {"a.b.c", "*.c", true},        {"NPfoo.so", "NP*.so", true},
      {"TWXNPa.soBAK", "TWXNP*.soBAK", true}, {"x.mid", "?.mid", true}, {"xy.mid", "?.mid", false},
      {"\xC3\x89.mid", "\xC3\xA9.mid", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(AtomicWrite, ReplacesWholeOrNothing) {
  TempDir dir;
  const std::string path = dir.file("a.dat");
  WriteBytes(path, "old");
  ASSERT_TRUE(AtomicWriteFile(path, "new contents"));
  EXPECT_EQ(ReadBytes(path), "new contents");

  {
    AtomicFile abandoned(path);
    ASSERT_TRUE(abandoned.open());
    ASSERT_TRUE(abandoned.write("half", 4));
  }  // never committed
  EXPECT_EQ(ReadBytes(path), "new contents");
  // No temporary is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 1);

  std::string error;
  EXPECT_FALSE(AtomicWriteFile(dir.file("missing/x.dat"), "x", &error));
  EXPECT_FALSE(error.empty());
}

// The file a link names, as a save to a file the user chose replaces it: through absolute and
// relative links and chains of them, to a file not there yet; a loop is refused.
TEST(FollowLinks, NamesTheFileAtTheEndOfTheLinks) {
  namespace fs = std::filesystem;
  TempDir dir;
  fs::create_directory(dir.file("real"));
  WriteBytes(dir.file("real/old.txt"), "old");
  fs::create_symlink("real/old.txt", dir.file("hop"));
  fs::create_symlink("../hop", dir.file("real/back"));
  fs::create_symlink("loop2", dir.file("loop1"));
  fs::create_symlink("loop1", dir.file("loop2"));
  struct Case {
    std::string path;
    std::string file;  // "" when refused
  };
  const Case cases[] = {
      {dir.file("real/old.txt"), dir.file("real/old.txt")},  // not a link
      {dir.file("nothing.txt"), dir.file("nothing.txt")},    // nothing there
      {dir.file("hop"), dir.file("real/old.txt")},
      {dir.file("real/back"), dir.file("real/../real/old.txt")},
      {dir.file("loop1"), ""},
  };
  for (const Case& c : cases) {
    std::string file = "unchanged";
    errno = 0;
    EXPECT_EQ(FollowLinks(c.path, file), !c.file.empty()) << c.path;
    if (c.file.empty()) {
      EXPECT_EQ(errno, ELOOP);
    } else {
      EXPECT_EQ(file, c.file) << c.path;
    }
  }
  const std::string dangling = dir.file("dangling");
  fs::create_symlink(dir.file("real/new.txt"), dangling);
  std::string file;
  ASSERT_TRUE(FollowLinks(dangling, file));
  EXPECT_EQ(file, dir.file("real/new.txt"));
}

// The leftovers a start removes are exactly what a save makes: the temporary of a save that never
// got to its rename goes, a file of the same name but another one's does not.
TEST(AtomicWrite, LeftoversOfASaveAreRemovedAndNothingElse) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string path = dir.file("settings.ini");
  WriteBytes(path, "kept");
  WriteBytes(dir.file("settings.ini.tmp-notours"), "user's");
  WriteBytes(dir.file("other.ini.tmp-0123456789abcdef"), "user's");
  AtomicFile interrupted(path);
  ASSERT_TRUE(interrupted.open());
  ASSERT_TRUE(interrupted.write("half", 4));
  ASSERT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 4);
  EXPECT_EQ(RemoveAtomicLeftovers(path), 1);
  EXPECT_FALSE(interrupted.commit());  // its temporary is gone
  EXPECT_EQ(ReadBytes(path), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3);
  EXPECT_EQ(RemoveAtomicLeftovers(path), 0);
}

TEST(RenameNoReplace, RefusesAnExistingTarget) {
  TempDir dir;
  WriteBytes(dir.file("a"), "A");
  WriteBytes(dir.file("b"), "B");
  EXPECT_FALSE(RenameNoReplace(dir.file("a"), dir.file("b")));
  EXPECT_EQ(ReadBytes(dir.file("b")), "B");
  EXPECT_TRUE(RenameNoReplace(dir.file("a"), dir.file("c")));
  EXPECT_EQ(ReadBytes(dir.file("c")), "A");
  EXPECT_FALSE(FileExists(dir.file("a")));
}

TEST(ReadFileCapped, RefusesLargeFilesAndNonRegularFiles) {
  TempDir dir;
  WriteBytes(dir.file("f"), "12345");
  std::string out;
  EXPECT_TRUE(ReadFileCapped(dir.file("f"), 5, out));
  EXPECT_EQ(out, "12345");
  EXPECT_FALSE(ReadFileCapped(dir.file("f"), 4, out));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileCapped(dir.file("fifo"), 100, out));  // returns at once, never blocks
  EXPECT_FALSE(ReadFileCapped(dir.path(), 100, out));
}

TEST(Paths, JoinAndSplit) {
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(ExtractFilePath("/x/y/z.mid"), "/x/y/");
  EXPECT_EQ(ExtractFileName("/x/y/z.mid"), "z.mid");
  EXPECT_EQ(ExtractFileName("z.mid"), "z.mid");
}

TEST(AppDir, ResolvesFromEnvironmentAndSeedsANewLibrary) {
  TempDir dir;
  ::setenv("TUNEWRIGHT_HOME", dir.file("lib").c_str(), 1);
  const std::string appDir = ResolveAppDir();
  EXPECT_EQ(appDir, dir.file("lib") + "/");
  ASSERT_TRUE(EnsureLibraryFolder(appDir));
  for (const char* name : kLibraryFiles) {
    EXPECT_TRUE(FileExists(appDir + name)) << name;
    EXPECT_EQ(ReadBytes(appDir + name), "");
  }
  // An existing folder is not seeded again: a missing file there stays missing for the caller.
  std::filesystem::remove(appDir + "Artists.dex");
  ASSERT_TRUE(EnsureLibraryFolder(appDir));
  EXPECT_FALSE(FileExists(appDir + "Artists.dex"));

  // A folder made ahead that holds none of the library files is a new library; one with only
  // "Music.dex" is some library's remains and is left as it is.
  const std::string empty = dir.file("empty") + "/";
  ASSERT_TRUE(ForceDirectories(empty));
  WriteBytes(empty + "Tunewright.ini", "[Setup]\r\n");
  ASSERT_TRUE(EnsureLibraryFolder(empty));
  for (const char* name : kLibraryFiles) EXPECT_TRUE(FileExists(empty + name)) << name;
  const std::string partial = dir.file("partial") + "/";
  ASSERT_TRUE(ForceDirectories(partial));
  WriteBytes(partial + "Music.dex", "abc");
  ASSERT_TRUE(EnsureLibraryFolder(partial));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(partial), {}), 1);
  EXPECT_EQ(ReadBytes(partial + "Music.dex"), "abc");

  ::unsetenv("TUNEWRIGHT_HOME");
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(ResolveAppDir(), dir.file("tunewright") + "/");
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace tw
