/*
 * Checks where plugin folders are looked for and how plugins that were set aside get their names
 * back. ScopedEnv fixes MOZ_PLUGIN_PATH and HOME, so the folders found depend on the test and not
 * on the machine, and a Registry in a temporary folder supplies the recorded ones. The restore
 * tests then put real files into such a folder, run RestoreDisabledPlugins and compare its result
 * with what is on disk.
 */
#include "common/plugindirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/fileio.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A missing value removes the variable, while an empty string sets it to empty; the folder table
  // uses both. Only the pointer to the name is kept, so the name must outlive the object, as the
  // string literals passed here do.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string at once, because a later setenv or unsetenv may invalidate the pointer
    // that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that was unset before is removed again instead of being left empty.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> Dirs(const Registry* reg = nullptr) {
  std::vector<std::string> list;
  GetNavigatorPluginDirs(list, reg);
  return list;
}

TEST(PluginDirs, FoldersComeFromTheEnvironmentThenTheRecords) {
  TempDir t;
  const std::string a = t.file("a"), b = t.file("b"), home = t.file("home");
  ForceDirectories(a);
  ForceDirectories(home + "/.mozilla/plugins");
  const std::string moz = home + "/.mozilla/plugins/";
  ::symlink(moz.c_str(), t.file("link").c_str());  // the same folder under another name
  // Folders of MOZ_PLUGIN_PATH come first, in their order, then the one under HOME. Each ends in
  // one slash, b is listed although it was never created, and empty or relative parts drop out. A
  // folder named twice counts once: the link leads to the folder under HOME, so the first name
  // stays and the second is not added.
  const struct {
    std::optional<std::string> path;
    std::optional<std::string> home;
    std::vector<std::string> expected;
  } cases[] = {
      {a + ":" + b, home, {a + "/", b + "/", moz}},
      {a + "::" + b + "/", home, {a + "/", b + "/", moz}},
      {"rel:" + a + ":" + a + "/", home, {a + "/", moz}},
      {t.file("link"), home, {t.file("link") + "/"}},
      {"", std::nullopt, {}},
      {std::nullopt, home, {moz}},
  };
  for (const auto& c : cases) {
    ScopedEnv p("MOZ_PLUGIN_PATH", c.path);
    ScopedEnv h("HOME", c.home);
    EXPECT_EQ(Dirs(), c.expected) << c.path.value_or("(unset)");
  }

  Registry reg(t.file("registry"));
  RecordPluginFolder(reg, t.file("elsewhere"));
  RecordPluginFolder(reg, a);
  ScopedEnv p("MOZ_PLUGIN_PATH", a);
  ScopedEnv h("HOME", std::nullopt);
  // "elsewhere" was recorded before a, yet a comes first because the environment is read before
  // the records, and its own record adds no second entry.
  EXPECT_EQ(Dirs(&reg), (std::vector<std::string>{a + "/", t.file("elsewhere") + "/"}));
  std::vector<std::string> existing;
  GetExistingPluginDirs(existing, &reg);
  // "elsewhere" was recorded but never created, so this list leaves it out.
  EXPECT_EQ(existing, std::vector<std::string>{a + "/"});
}

TEST(PluginDirs, NamesOfSetAsidePlugins) {
  // Any shared library is a candidate, whatever its name; what a candidate becomes when set aside is
  // found again, and so is what earlier versions set aside.
  const struct {
    const char* name;
    bool candidate;
    bool setAside;
  } names[] = {
      {"npFoo.SO", true, false},        {"libfoo.so", true, false},      {"NPfoo.so.1", false, false},
      {"readme.txt", false, false},     {"TWXlibfoo.soBAK", false, true}, {"twxnpfoo.soBak", false, true},
      {"TWXNPfoo.soBAK", false, true},  {"libfoo.soBAK", false, false},
  };
  // NPfoo.so.1 fails because .so must end the name, and libfoo.soBAK fails because the ending
  // alone, without the prefix, does not mark a set-aside plugin.
  for (const auto& n : names) {
    EXPECT_EQ(MatchesMask(n.name, kPluginMask), n.candidate) << n.name;
    EXPECT_EQ(MatchesMask(n.name, kDisabledPluginMask), n.setAside) << n.name;
  }
  // Prefix and ending go around the file name and leave the folder part alone, so taking them off
  // must give back the exact path.
  for (const char* file : {"/p/q/NPfoo.so", "/p/q/libfoo.so", "/p/q/x.so"}) {
    const std::string backup = BackupPluginName(file, "TWX", "BAK");
    EXPECT_TRUE(MatchesMask(ExtractFileName(backup), kDisabledPluginMask)) << backup;
    EXPECT_EQ(PluginNameFromBackup(backup), file);
  }
  EXPECT_EQ(BackupPluginName("/p/q/libfoo.so", "TWX", "BAK"), "/p/q/TWXlibfoo.soBAK");
}

TEST(PluginDirs, RestoreNeverReplacesAndKeepsWhatWasSetAsideForGood) {
  TempDir t;
  const std::string dir = t.file("plugins");
  ForceDirectories(dir + "/sub");
  ScopedEnv p("MOZ_PLUGIN_PATH", dir);
  ScopedEnv h("HOME", std::nullopt);
  Registry reg(t.file("registry"));
  WriteBytes(dir + "/TWXNPopen.soBAK", "open");      // set aside while the program runs
  WriteBytes(dir + "/sub/TWXNPgood.soBAK", "good");  // set aside for good
  WriteBytes(dir + "/TWXNPtwice.soBAK", "old");      // its own name is taken again
  WriteBytes(dir + "/NPtwice.so", "reinstalled");
  reg.WriteString(kWhileOpenKey, dir + "/TWXNPopen.soBAK", "");
  RecordPluginFolder(reg, dir);

  // With true, only the file noted under kWhileOpenKey comes back, and its note is removed. The
  // other two set-aside files stay as they are.
  RestoreResult exit = RestoreDisabledPlugins(&reg, true);
  EXPECT_EQ(exit.restored, 1);
  EXPECT_TRUE(FileExists(dir + "/NPopen.so"));
  EXPECT_TRUE(FileExists(dir + "/sub/TWXNPgood.soBAK"));
  EXPECT_TRUE(reg.ValueNames(kWhileOpenKey).empty());

  // With false, the files set aside for good come back too, subfolders included. NPtwice.so
  // exists, so its old copy is listed in kept and neither file changes.
  RestoreResult all = RestoreDisabledPlugins(&reg, false);
  EXPECT_EQ(all.restored, 1);
  EXPECT_EQ(testing::ReadBytes(dir + "/sub/NPgood.so"), "good");
  EXPECT_EQ(all.kept, std::vector<std::string>{dir + "/TWXNPtwice.soBAK"});
  EXPECT_EQ(testing::ReadBytes(dir + "/NPtwice.so"), "reinstalled");
  // The folder still holds a set-aside copy, so its record stays; without it the record goes.
  EXPECT_EQ(reg.ValueNames(kPluginFoldersKey).size(), 1u);
  ::unlink((dir + "/TWXNPtwice.soBAK").c_str());
  // The folder itself still exists and holds plugins; what counts is that no set-aside copy is
  // left in it.
  ForgetIdlePluginFolders(reg);
  EXPECT_TRUE(reg.ValueNames(kPluginFoldersKey).empty());
}

TEST(PluginDirs, UnreadableFoldersAreReportedAndPassedOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "root enters every folder";
  TempDir t;
  const std::string dir = t.file("plugins");
  ForceDirectories(dir + "/locked");
  WriteBytes(dir + "/locked/TWXNPx.soBAK", "x");
  WriteBytes(dir + "/TWXNPy.soBAK", "y");
  ::chmod((dir + "/locked").c_str(), 0);
  ScopedEnv p("MOZ_PLUGIN_PATH", dir);
  ScopedEnv h("HOME", std::nullopt);
  // Without a registry the folder is known from the environment alone. The locked subfolder must
  // not stop the walk, so TWXNPy.soBAK is still restored.
  RestoreResult r = RestoreDisabledPlugins(nullptr, false);
  ::chmod((dir + "/locked").c_str(), 0700);
  EXPECT_EQ(r.restored, 1);
  EXPECT_EQ(r.unreadable, std::vector<std::string>{dir + "/locked"});
}

}  // namespace
}  // namespace tw
