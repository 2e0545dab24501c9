/*
 * Builds small folder trees in temporary folders and checks what a search by mask adds to the
 * caller's list. Each test lays out its files, calls FindFiles with a start folder and a mask, and
 * compares the complete list, so a wrong order or a stray entry fails as surely as a missing one.
 * What the list held before must survive a call. Links, unusable start folders and the process's
 * current folder have tests of their own.
 */
#include "common/findfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

// root/ A.MID b.mid .hidden.mid notes.txt  a_dir.mid/e.mid  sub/c.mid  sub/deeper/d.mid
void MakeTree(const std::string& root) {
  fs::create_directories(root + "/sub/deeper");
  fs::create_directories(root + "/a_dir.mid");
  for (const char* name :
       {"A.MID", "b.mid", ".hidden.mid", "notes.txt", "a_dir.mid/e.mid", "sub/c.mid", "sub/deeper/d.mid"}) {
    WriteBytes(root + "/" + name, "x");
  }
}

TEST(FindFiles, DepthFirstRegularFilesMatchingTheMask) {
  TempDir dir;
  MakeTree(dir.path());
  std::vector<std::string> list = {"kept"};
  FindFiles(dir.slash(), "*.mid", list);
  const std::string r = dir.path();
  // Files of a folder come before those of its subfolders. A.MID shows that the mask ignores case,
  // .hidden.mid is left out although it ends in .mid, and a_dir.mid appears only as part of a path
  // because it is a folder.
  const std::vector<std::string> want = {
      "kept", r + "/A.MID", r + "/b.mid", r + "/a_dir.mid/e.mid", r + "/sub/c.mid", r + "/sub/deeper/d.mid"};
  EXPECT_EQ(list, want);
}

TEST(FindFiles, NothingToFindLeavesTheListAlone) {
  TempDir dir;
  WriteBytes(dir.file("song.rmi"), "x");
  // In turn a folder without a match, a path that does not exist, and a plain file given as the
  // folder.
  for (const std::string& folder : {dir.path(), dir.file("missing"), dir.file("song.rmi")}) {
    std::vector<std::string> list = {"kept"};
    FindFiles(folder, "*.mid", list);
    EXPECT_EQ(list, std::vector<std::string>{"kept"}) << folder;
  }
}

TEST(FindFiles, NeverFollowsLinksMetOnTheWay) {
  TempDir dir;
  const std::string root = dir.file("root");
  const std::string outside = dir.file("outside");
  fs::create_directories(root + "/sub");
  fs::create_directories(outside);
  WriteBytes(outside + "/o.mid", "x");
  WriteBytes(root + "/sub/in.mid", "x");
  fs::create_directory_symlink(outside, root + "/linked_dir");
  fs::create_symlink(outside + "/o.mid", root + "/linked.mid");
  fs::create_directory_symlink(root, root + "/sub/loop");  // would never end if followed

  std::vector<std::string> list;
  // The mask accepts every name, so linked.mid can be missing only because it is a link.
  FindFiles(root, "*", list);
  EXPECT_EQ(list, std::vector<std::string>{root + "/sub/in.mid"});

  // The start folder is taken as named, also when it is a link.
  fs::create_directory_symlink(root, dir.file("alias"));
  list.clear();
  // Results start with the folder as the caller spelled it, here the alias and not the folder it
  // points to.
  FindFiles(dir.file("alias"), "*.mid", list);
  EXPECT_EQ(list, std::vector<std::string>{dir.file("alias") + "/sub/in.mid"});
}

TEST(FindFiles, KeepsTheCurrentFolder) {
  TempDir dir;
  MakeTree(dir.path());
  const fs::path before = fs::current_path();
  ASSERT_EQ(::chdir((dir.path() + "/sub").c_str()), 0);
  std::vector<std::string> list;
  FindFiles("deeper", "*.mid", list);  // relative to the current folder
  EXPECT_EQ(fs::current_path(), fs::path(dir.path() + "/sub"));
  // The checks around this step are EXPECTs, which do not end the test, so a failure still gets
  // here and later tests start in the old folder.
  fs::current_path(before);
  EXPECT_EQ(list, std::vector<std::string>{"deeper/d.mid"});
}

}  // namespace
}  // namespace tw
