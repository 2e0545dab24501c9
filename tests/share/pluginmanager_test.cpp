/*
 * Runs the plug-in manager on real folders in a temporary directory and checks what it leaves
 * there and what it tells the user. A command copies our plug-in into the browser's folders, or
 * renames conflicting libraries out of the way and back. The manager reaches its surroundings
 * through a context, which the fixture fills with its own registry, message box and counters. The
 * state that lasts lies in the folders and the registry, so steps within a test build on each
 * other and their order matters.
 */
#include "share/pluginmanager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "common/plugindirs.h"
#include "fake_messagebox.h"
#include "platform/fileio.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::FakeMessageBox;
using testing::ReadBytes;
using testing::TempDir;

// Gives the text stored in the link without following it, so it works for a dangling link too.
// With the error_code a failure returns an empty string instead of throwing.
std::string ReadLink(const std::string& path) {
  std::error_code ec;
  return std::filesystem::read_symlink(path, ec).string();
}

// Two plug-in folders from $MOZ_PLUGIN_PATH, a bundled plug-in, a registry store and scripted boxes.
class PluginWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // The closing slash lets the tests append a file name directly, and it is also the form in
    // which the folders are recorded in the registry.
    a = t.file("a") + "/";
    b = t.file("b") + "/";
    ForceDirectories(a);
    ForceDirectories(b + "sub");
    // A few words of text are enough here: the install only copies this file.
    testing::WriteBytes(t.file("NPtunewr.so"), "our plug-in");
    ::setenv("MOZ_PLUGIN_PATH", (t.file("a") + ":" + t.file("b") + ":" + t.file("missing")).c_str(), 1);
    ::unsetenv("HOME");
  }
  // The environment belongs to the whole process and would carry over into the tests that follow.
  void TearDown() override { ::unsetenv("MOZ_PLUGIN_PATH"); }

  // The context points into the fixture, so a manager must not outlive it. The browser count is
  // asked for through a function, so a test can change browserWindows after the manager has been
  // built.
  PluginManager Manager() {
    PluginManagerContext ctx;
    ctx.registry = &reg;
    ctx.box = &box;
    ctx.pluginSource = t.file("NPtunewr.so");
    ctx.countBrowserWindows = [this] { return browserWindows; };
    ctx.beep = [this] { ++beeps; };
    // The manager writes the setting through this pointer, which lets a test see what a command
    // has made of it.
    ctx.disableTempConPI = &disableTemp;
    return PluginManager(ctx);
  }
  void Conflicting(const std::string& path) {
    std::filesystem::copy_file(TW_NP_MIDI, path, std::filesystem::copy_options::overwrite_existing);
  }

  TempDir t;
  std::string a, b;
  Registry reg{t.file("registry")};
  FakeMessageBox box;
  int browserWindows = 0;
  int beeps = 0;
  bool disableTemp = false;
};

TEST_F(PluginWorld, InstallAndRemoveReportTheirCounts) {
  PluginManager m = Manager();
  // Placed one level down, to show that the search for conflicts goes into subfolders.
  Conflicting(b + "sub/NPmidi.so");
  PluginStatus s = m.CurrentStatus();
  EXPECT_EQ(s.dirCount, 2);  // the missing folder is not counted
  EXPECT_TRUE(s.installEnabled);
  EXPECT_EQ(s.caption, " Tunewright is NOT installed as a Navigator plugin ");

  ASSERT_TRUE(m.InstallCommand());
  // Two copies, one in a and one in b; the subfolder gets none.
  EXPECT_EQ(box.texts().back(),
            "2 instance(s) of Tunewright plugin have been installed.\r\n\r\nOne conflicting plugin was found.");
  EXPECT_EQ(ReadBytes(a + "NPtunewr.so"), "our plug-in");
  s = m.CurrentStatus();
  EXPECT_TRUE(s.removeEnabled);
  EXPECT_FALSE(s.installEnabled);
  EXPECT_EQ(s.caption, " Tunewright is installed as a Navigator plugin ");

  ASSERT_TRUE(m.ExecuteCommand(ConflictOption::DisableForGood));
  EXPECT_EQ(box.texts().back(),
            "1 conflicting plugin has been disabled until you choose the Re-enable option below\r\n"
            "or remove Tunewright as a plugin.");
  // The old name stays whole between TWX and BAK, so taking three characters off each end gives it
  // back.
  EXPECT_TRUE(FileExists(b + "sub/TWXNPmidi.soBAK"));

  // Set by hand, as if conflicts were to be disabled while the program is open, to show that
  // Remove turns the setting off.
  disableTemp = true;
  ASSERT_TRUE(m.RemoveCommand());
  EXPECT_EQ(box.texts().back(),
            "2 instance(s) of Tunewright plugin have been removed, and\r\n"
            "1 conflicting plugin(s) (previously disabled) re-enabled.");
  EXPECT_FALSE(disableTemp);
  EXPECT_TRUE(FileExists(b + "sub/NPmidi.so"));
  EXPECT_FALSE(FileExists(a + "NPtunewr.so"));
  EXPECT_TRUE(reg.ValueNames(kPluginFoldersKey).empty());  // nothing of ours left there
}

// A browser takes any shared library in its folders as a plug-in, and picks one for a file by its
// MIME type: lib*.so plug-ins that claim a MIDI type are found, set aside under a name that gives
// theirs back, and re-enabled with what earlier versions set aside.
TEST_F(PluginWorld, PluginsOfAnyNameThatClaimMidiAreSetAsideAndComeBack) {
  PluginManager m = Manager();
  Conflicting(a + "libmidi.so");
  std::filesystem::copy_file(TW_NP_XMIDI, b + "sub/libkaraoke.so");
  std::filesystem::copy_file(TW_NP_WAV, a + "libwav.so");
  // This file claims no MIDI type, so it can come back only by its name. That makes three
  // re-enabled: the two set aside below and this one.
  testing::WriteBytes(a + "TWXNPold.soBAK", "set aside by an earlier version");
  ASSERT_TRUE(m.InstallCommand());
  EXPECT_EQ(box.texts().back(),
            "2 instance(s) of Tunewright plugin have been installed.\r\n\r\n2 conflicting plugin were found.");
  ASSERT_TRUE(m.ExecuteCommand(ConflictOption::DisableForGood));
  EXPECT_TRUE(FileExists(a + "TWXlibmidi.soBAK"));
  EXPECT_TRUE(FileExists(b + "sub/TWXlibkaraoke.soBAK"));
  // It is a plug-in too, but for another type, so it keeps its name.
  EXPECT_TRUE(FileExists(a + "libwav.so"));
  EXPECT_TRUE(FileExists(a + "NPtunewr.so"));
  ASSERT_TRUE(m.ExecuteCommand(ConflictOption::Reenable));
  EXPECT_EQ(box.texts().back(), "3 conflicting plugins (previously disabled) have been re-enabled.");
  for (const std::string& back : {a + "libmidi.so", b + "sub/libkaraoke.so", a + "NPold.so"}) {
    EXPECT_TRUE(FileExists(back)) << back;
  }
}

// The window's status caption is refreshed before each report box, not after it is closed: the box
// stands over a window that already says what the folders hold.
TEST_F(PluginWorld, TheStatusIsRefreshedBeforeEachReport) {
  std::vector<std::string> captions;  // the status the window showed, one per refresh
  std::vector<size_t> boxesAtRefresh;
  PluginManagerContext ctx;
  ctx.registry = &reg;
  ctx.box = &box;
  ctx.pluginSource = t.file("NPtunewr.so");
  std::unique_ptr<PluginManager> m;
  // The callback needs the manager, which can be built only once the context is complete. It
  // therefore captures the still empty pointer by reference, and that pointer is set before the
  // first command runs.
  ctx.statusChanged = [&] {
    captions.push_back(m->CurrentStatus().caption);
    // The number of boxes shown so far dates the refresh: if it still equals the count taken
    // before the command, the refresh came first.
    boxesAtRefresh.push_back(box.shown.size());
  };
  m = std::make_unique<PluginManager>(ctx);
  const struct {
    const char* command;
    std::function<bool()> run;
    const char* caption;
  } steps[] = {
      {"install", [&] { return m->InstallCommand(); }, " Tunewright is installed as a Navigator plugin "},
      {"execute", [&] { return m->ExecuteCommand(ConflictOption::DisableForGood); },
       " Tunewright is installed as a Navigator plugin "},
      {"remove", [&] { return m->RemoveCommand(); }, " Tunewright is NOT installed as a Navigator plugin "},
  };
  for (const auto& step : steps) {
    const size_t before = box.shown.size();
    ASSERT_TRUE(step.run()) << step.command;
    // One box per command; with more, the count compared below would not tell which box the
    // refresh preceded.
    ASSERT_EQ(box.shown.size(), before + 1) << step.command;
    ASSERT_FALSE(captions.empty()) << step.command;
    EXPECT_EQ(captions.back(), step.caption) << step.command;
    EXPECT_EQ(boxesAtRefresh.back(), before) << step.command << ": refreshed after the box";
  }
}

TEST_F(PluginWorld, OptionsAndTheirMessages) {
  PluginManager m = Manager();
  // The cases run in order on the same two folders, each starting from what the one before has
  // left. Two plug-ins are set aside and come back; then one is deleted, and the same round is
  // told in the singular.
  const struct {
    ConflictOption option;
    int conflicting;
    const char* text;
    bool disableTempAfter;
  } cases[] = {
      {ConflictOption::DisableWhileOpen, 2,
       "2 conflicting plugin have been disabled while Tunewright is open,\r\n"
       "until you choose the Re-enable option below or remove Tunewright as a plugin.",
       true},
      {ConflictOption::Reenable, 0, "2 conflicting plugins (previously disabled) have been re-enabled.", false},
      {ConflictOption::DisableWhileOpen, 0, "1 conflicting plugin has been disabled while Tunewright is open,\r\n"
                                            "until you choose the Re-enable option below or remove Tunewright as a plugin.", true},
      {ConflictOption::Reenable, 0, "1 conflicting plugin (previously disabled) has been re-enabled.", false},
      {ConflictOption::Reenable, 0, "No disabled plugins found !", false},
      {ConflictOption::DisableForGood, 0, "2 conflicting plugins have been disabled until you choose the Re-enable "
                                          "option below\r\nor remove Tunewright as a plugin.", false},
      {ConflictOption::DisableWhileOpen, 0, "No conflicting plugins found !", true},
  };
  Conflicting(a + "NPone.so");
  Conflicting(b + "NPtwo.so");
  int step = 0;
  for (const auto& c : cases) {
    if (step == 2) ::unlink((b + "NPtwo.so").c_str());
    // Both plug-ins are in place again, so step 5 disables two. Step 6 then finds none, as they
    // are already set aside.
    if (step == 5) {
      Conflicting(b + "NPtwo.so");
      ::unlink((a + "NPone.so").c_str());
      Conflicting(a + "NPone.so");
    }
    ASSERT_TRUE(m.ExecuteCommand(c.option));
    EXPECT_EQ(box.texts().back(), c.text) << step;
    // The setting follows the option chosen, not the number of plug-ins found: the last case finds
    // nothing and still turns it on.
    EXPECT_EQ(disableTemp, c.disableTempAfter) << step;
    ++step;
  }
  const size_t boxes = box.shown.size();
  // Ignore succeeds without a report, so the number of boxes stays the same.
  EXPECT_TRUE(m.ExecuteCommand(ConflictOption::Ignore));
  EXPECT_EQ(box.shown.size(), boxes);
}

TEST_F(PluginWorld, SetAsideForGoodSurvivesAStartAndAnExit) {
  PluginManager m = Manager();
  Conflicting(a + "NPgood.so");
  // Set aside before NPopen.so is there, so the two files take different ways: this one for good,
  // the next only while the program is open.
  m.DisableConflictingPlugins(false);
  Conflicting(b + "NPopen.so");
  m.DisablePluginsWhileOpen();  // as every start with the setting on
  EXPECT_TRUE(FileExists(b + "TWXNPopen.soBAK"));
  m.RestoreDisabledPlugins(true);  // as every exit
  EXPECT_TRUE(FileExists(b + "NPopen.so"));
  // The exit gives back what was set aside while open and nothing else. Were this one restored
  // too, the user's choice would be lost at the first exit.
  EXPECT_TRUE(FileExists(a + "TWXNPgood.soBAK"));
  EXPECT_FALSE(FileExists(a + "NPgood.so"));
}

TEST_F(PluginWorld, ExistingTargetsAreKept) {
  PluginManager m = Manager();
  Conflicting(a + "NPx.so");
  testing::WriteBytes(a + "TWXNPx.soBAK", "an older copy");
  // A plain rename would silently replace the older copy. The taken name is noticed instead:
  // nothing is renamed, the count stays 0 and the box names both paths.
  EXPECT_EQ(m.DisableConflictingPlugins(), 0);
  EXPECT_EQ(box.texts().back(), "Unable to rename " + a + "NPx.so to " + a + "TWXNPx.soBAK");
  EXPECT_EQ(ReadBytes(a + "TWXNPx.soBAK"), "an older copy");
  EXPECT_EQ(m.RestoreDisabledPlugins(), 0);  // NPx.so is there again: the copy stays beside it
  EXPECT_TRUE(FileExists(a + "TWXNPx.soBAK"));
}

TEST_F(PluginWorld, APluginSetAsideInASubfolderLeavesTheFoldersAsTheyWere) {
  PluginManager m = Manager();
  ASSERT_TRUE(m.InstallCommand());
  // The conflict appears after the install, in a folder where our plug-in was not put.
  Conflicting(b + "sub/NPmidi.so");
  ASSERT_TRUE(m.ExecuteCommand(ConflictOption::DisableForGood));
  ASSERT_TRUE(FileExists(b + "sub/TWXNPmidi.soBAK"));
  // Only the folder the search started from is recorded, so it stays installed and Re-enable is there.
  EXPECT_EQ(reg.ValueNames(kPluginFoldersKey), (std::vector<std::string>{a, b}));
  const PluginStatus s = m.CurrentStatus();
  EXPECT_EQ(s.dirCount, 2);
  EXPECT_TRUE(s.removeEnabled);
  // A second install again reaches a and b alone. Had the subfolder been recorded when its plug-in
  // was set aside, it would now get a copy as well.
  EXPECT_EQ(m.InstallPlugin(), 2);
  EXPECT_FALSE(FileExists(b + "sub/NPtunewr.so"));
  ASSERT_TRUE(m.ExecuteCommand(ConflictOption::Reenable));
  EXPECT_TRUE(FileExists(b + "sub/NPmidi.so"));
}

TEST_F(PluginWorld, ALinkToAConflictingPluginIsSetAsideItself) {
  PluginManager m = Manager();
  const std::string target = t.file("elsewhere/NPreal.so");
  ForceDirectories(t.file("elsewhere"));
  Conflicting(target);
  ASSERT_EQ(::symlink(target.c_str(), (a + "NPlinked.so").c_str()), 0);
  // A link whose target does not exist has nothing to read, so it is not counted and keeps its
  // name throughout.
  ASSERT_EQ(::symlink("nowhere.so", (a + "NPdangling.so").c_str()), 0);
  EXPECT_EQ(m.CountConflictingPlugins(), 1);
  EXPECT_EQ(m.DisablePluginsWhileOpen(), 1);
  // The link itself was renamed and still holds the same target; a rename of the target would have
  // left the link dangling.
  EXPECT_EQ(ReadLink(a + "TWXNPlinked.soBAK"), target);
  EXPECT_TRUE(FileExists(target));  // the file it names is not ours to rename
  EXPECT_EQ(m.RestoreDisabledPlugins(true), 1);  // as at exit
  EXPECT_EQ(ReadLink(a + "NPlinked.so"), target);
  // The same round once more, set aside for good this time, so that both ways of restoring are
  // tried on a link.
  EXPECT_EQ(m.DisableConflictingPlugins(false), 1);
  EXPECT_EQ(m.RestoreDisabledPlugins(false), 1);  // found by the search, as Re-enable and Remove do
  EXPECT_EQ(ReadLink(a + "NPlinked.so"), target);
  EXPECT_EQ(ReadLink(a + "NPdangling.so"), "nowhere.so");
}

TEST_F(PluginWorld, EveryCommandIsRefusedWhileABrowserIsOpen) {
  PluginManager m = Manager();
  Conflicting(a + "NPx.so");
  browserWindows = 1;
  EXPECT_FALSE(m.InstallCommand());
  EXPECT_FALSE(m.RemoveCommand());
  EXPECT_FALSE(m.ExecuteCommand(ConflictOption::DisableForGood));
  // One beep for each of the three refused commands.
  EXPECT_EQ(beeps, 3);
  // The loop covers each box shown, so a refused command that still went on to report something
  // would fail here.
  for (const auto& shown : box.shown) {
    EXPECT_EQ(shown.text, "Please close your open Netscape window(s) and retry !");
    EXPECT_EQ(shown.kind, MsgDlgType::Error);
  }
  // The refusal comes before any work: the conflict keeps its name and nothing is installed.
  EXPECT_TRUE(FileExists(a + "NPx.so"));
  EXPECT_FALSE(FileExists(a + "NPtunewr.so"));
}

TEST_F(PluginWorld, NoFolderNoInstall) {
  ::setenv("MOZ_PLUGIN_PATH", t.file("missing").c_str(), 1);
  // Made after the variable has been changed, so the manager finds no folder at all.
  PluginManager m = Manager();
  const PluginStatus s = m.CurrentStatus();
  EXPECT_FALSE(s.installEnabled || s.removeEnabled);
  EXPECT_EQ(s.caption, " Netscape Navigator does not appear to be installed on your PC");
  // Called although the status does not offer it: the command copes with an empty list of folders
  // and reports zero.
  m.InstallCommand();
  EXPECT_EQ(box.texts().back(),
            "0 instance(s) of Tunewright plugin have been installed.\r\n\r\nNo conflicting plugins were found.");
}

}  // namespace
}  // namespace tw
