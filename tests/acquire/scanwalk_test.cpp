/*
 * Runs WalkForMidiFiles over real folder trees made in temporary folders, and checks both how the
 * walk says it ended and which paths it found. Two tests share the WalkTree fixture; the others
 * build what they need themselves, down to a path longer than PATH_MAX and a mount made in a child
 * process. SortFinds is tested alone, and is also applied before two or more found paths are
 * compared, so no test relies on the order in which the walk meets files.
 */
#include "acquire/scanwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir.h"

namespace tw {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// The walk's fixture: what must be found, and everything that must not be.
struct WalkTree {
  // Must stay the first member: root, app and inner are initialised from it in order of
  // declaration.
  TempDir dir;
  std::string root = dir.file("tree");
  std::string app = root + "/app";
  std::string inner = root + "/mnt/inner";
  bool lockedReadable = false;

  WalkTree() {
    namespace fs = std::filesystem;
    for (const char* d : {"music/sub", "app", "mnt/inner", ".hidden", "locked"})
      fs::create_directories(root + "/" + d);
    // Only the first two are expected, whatever the case of their extension. The others are ruled
    // out by a further extension, a hidden name, a hidden folder, a passed-over folder or a folder
    // without permissions.
    Put("music/SONG.MID");
    Put("music/sub/deep.Mid");
    Put("music/a.mid.txt");
    Put(".x.mid");
    Put(".hidden/h.mid");
    Put("app/AInternal.MID");
    Put("mnt/inner/in.mid");
    Put("locked/z.mid");
    fs::create_directory_symlink(root + "/music", root + "/linked");
    fs::create_symlink(root + "/music/SONG.MID", root + "/link.mid");
    // Leads from music back to the root, so a walk that followed links inside the tree would go
    // round in it.
    fs::create_directory_symlink("..", root + "/music/loop");
    ::mkfifo((root + "/p.mid").c_str(), 0600);
    ::chmod((root + "/locked").c_str(), 0);
    // A privileged user reads the folder anyway.
    if (DIR* d = ::opendir((root + "/locked").c_str())) {
      lockedReadable = true;
      ::closedir(d);
    }
  }
  // A destructor's body runs before its members are destroyed, so the folder can be opened again
  // by the time dir goes.
  ~WalkTree() { ::chmod((root + "/locked").c_str(), 0700); }
  void Put(const std::string& relative) { WriteBytes(root + "/" + relative, "MThd"); }
  WalkOptions Options() const {
    WalkOptions o;
    o.passOver = {app, inner};
    return o;
  }
};

TEST(Walk, FindsMidiFilesAndNothingElse) {
  WalkTree tree;
  WalkCounters counters;
  WalkOptions options = tree.Options();
  options.counters = &counters;
  std::vector<std::string> finds;
  EXPECT_EQ(WalkForMidiFiles(tree.root, options, finds), WalkEnd::Complete);
  SortFinds(finds);
  std::vector<std::string> expected = {tree.root + "/music/SONG.MID", tree.root + "/music/sub/deep.Mid"};
  // Goes to the front because "/locked" sorts before "/music".
  if (tree.lockedReadable) expected.insert(expected.begin(), tree.root + "/locked/z.mid");
  EXPECT_EQ(finds, expected);
  EXPECT_EQ(counters.files.load(), static_cast<int64_t>(expected.size()));
  // tree, music, music/sub, mnt, and locked when it can be read.
  EXPECT_EQ(counters.folders.load(), tree.lockedReadable ? 5 : 4);
}

TEST(Walk, StartThroughALinkAndEnds) {
  WalkTree tree;
  std::vector<std::string> finds;
  // The start itself may be a link, and the finds keep the link's name instead of the folder it
  // points to.
  EXPECT_EQ(WalkForMidiFiles(tree.root + "/linked", tree.Options(), finds), WalkEnd::Complete);
  SortFinds(finds);
  EXPECT_EQ(finds,
            (std::vector<std::string>{tree.root + "/linked/SONG.MID", tree.root + "/linked/sub/deep.Mid"}));

  finds.clear();
  EXPECT_EQ(WalkForMidiFiles(tree.root + "/gone", tree.Options(), finds), WalkEnd::Missing);

  std::atomic<bool> stop{false};
  WalkOptions once = tree.Options();
  // With one thread, no second worker can add a find between the callback setting stop and the
  // walk seeing it, so the count below is exactly 1.
  once.threads = 1;
  once.stop = &stop;
  once.onFind = [&] { stop = true; };
  EXPECT_EQ(WalkForMidiFiles(tree.root, once, finds), WalkEnd::Stopped);
  EXPECT_EQ(finds.size(), 1u);

  WalkOptions small = tree.Options();
  small.maxFinds = 2;
  // The vector starts with one entry and must end with 2; two finds added on top of it would make
  // 3.
  finds = {"earlier find"};
  EXPECT_EQ(WalkForMidiFiles(tree.root, small, finds), WalkEnd::Full);
  EXPECT_EQ(finds.size(), 2u);
}

TEST(Walk, SortsFoldedAndOnce) {
  // Plain byte order would put "/B/a.MID" before "/a/z.mid"; folded order keeps the two "a"
  // folders together. The repeated "/b/x.mid" comes out once.
  std::vector<std::string> finds = {"/b/x.mid", "/A/y.mid", "/a/z.mid", "/b/x.mid", "/B/a.MID"};
  SortFinds(finds);
  EXPECT_EQ(finds, (std::vector<std::string>{"/A/y.mid", "/a/z.mid", "/B/a.MID", "/b/x.mid"}));
}

// Folders nested deeper than a path may be long; made and removed relative to each other.
TEST(Walk, PathsLongerThanTheSystemAllows) {
  TempDir dir;
  const std::string name(200, 'n');
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  std::vector<int> fds;
  // With a PATH_MAX of 4096 this is 22 levels of 201 bytes each, slash included: 4422 bytes before
  // the file name.
  const int depth = PATH_MAX / 200 + 2;
  for (int i = 0; i < depth && fd >= 0; ++i) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
    // fds keeps the parent of each level for the removal below, while fd moves on to the deepest
    // folder.
    fds.push_back(fd);
    fd = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
  }
  ASSERT_GE(fd, 0);
  const int file = ::openat(fd, "bottom.mid", O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  ::close(file);
  std::vector<std::string> finds;
  EXPECT_EQ(WalkForMidiFiles(dir.path(), {}, finds), WalkEnd::Complete);
  ASSERT_EQ(finds.size(), 1u);
  EXPECT_GT(finds[0].size(), static_cast<size_t>(PATH_MAX));
  EXPECT_TRUE(finds[0].ends_with("/bottom.mid"));
  ::unlinkat(fd, "bottom.mid", 0);
  ::close(fd);
  // Goes from the deepest folder up, since AT_REMOVEDIR removes only empty folders.
  while (!fds.empty()) {
    ::unlinkat(fds.back(), name.c_str(), AT_REMOVEDIR);
    ::close(fds.back());
    fds.pop_back();
  }
}

// A file system mounted inside the tree is another volume: not entered. Needs a user namespace.
TEST(Walk, StaysOnItsFileSystem) {
  TempDir dir;
  const std::string mount = dir.file("mounted");
  std::filesystem::create_directories(mount);
  WriteBytes(dir.file("here.mid"), "x");
  // The namespaces are entered in a child, so the test process keeps its own mounts and user, and
  // the mount goes when the child ends.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Status 77 tells the parent to skip. _exit leaves without running the exit handlers copied
    // from the test process.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    // Makes mount propagation private, so the tmpfs mounted next does not spread out of this
    // namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    if (::mount("none", mount.c_str(), "tmpfs", 0, nullptr) != 0) ::_exit(77);
    // Written after the mount, so the file lies on the tmpfs and not in the folder beneath it.
    WriteBytes(mount + "/there.mid", "x");
    std::vector<std::string> finds;
    WalkForMidiFiles(dir.path(), {}, finds);
    const bool ok = finds == std::vector<std::string>{dir.file("here.mid")};
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no user namespaces here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tw
