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
