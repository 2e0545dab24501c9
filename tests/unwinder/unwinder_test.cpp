// The uninstall assistant run as the user runs it, in a private world: plug-in folders, the registry
// store, desktop files and a library that must survive.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "common/plugindirs.h"
#include "platform/desktopfiles.h"
#include "platform/fileio.h"
#include "platform/registry.h"
#include "spawn_args.h"
#include "temp_dir.h"
#include "unwinder/unwind.h"

namespace tw {
namespace {

using testing::EnvironmentTexts;
using testing::EnvironmentWith;
using testing::NullTerminated;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Runs the uninstall assistant as a separate process against temporary folders and checks what it
// removes, puts back and leaves alone. A test plants files and registry values, calls Start, which
// blocks until the process ends, and then judges the exit status, the stderr text and what is on
// disk. The tests expect status 0 when the work was completed and 1 when something had to be left,
// with its path on stderr. The table of kept defaults is different: it calls RestoreKeptDefaults
// in this process, with a fresh folder for each case.
struct RunResult {
  int status = -1;
  std::string err;
};

// The assistant can reach plug-ins by two routes here: a lies under HOME, and b is the folder that
// MOZ_PLUGIN_PATH names. Both strings end in a slash, so tests append file names directly.
class UnwinderWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    home = t.file("home");
    a = home + "/.mozilla/plugins/";
    b = t.file("moz") + "/";
    ForceDirectories(a);
    ForceDirectories(b + "sub");
    ForceDirectories(t.file("lib"));
  }

  // asNobody: the assistant runs as an unprivileged user (through setpriv when the test runs as
  // root, for whom every folder is enterable); the world is handed to that user first.
  RunResult Start(bool asNobody = false) {
    // These paths must stay the same as those the tests plant into; otherwise the assistant would
    // look at empty folders and the checks would say nothing about it.
    std::map<std::string, std::string> env = EnvironmentWith({{"QT_QPA_PLATFORM", "offscreen"},
                                                              {"HOME", home},
                                                              {"MOZ_PLUGIN_PATH", t.file("moz")},
                                                              {"TUNEWRIGHT_REGISTRY", t.file("registry")},
                                                              {"TUNEWRIGHT_HOME", t.file("lib")},
                                                              {"XDG_CONFIG_HOME", t.file("config")},
                                                              {"XDG_DATA_HOME", t.file("data")},
                                                              {"XDG_RUNTIME_DIR", t.file("run")}});
    // EnvironmentWith starts from the test's own environment, so a dialog log set there would
    // otherwise reach the assistant.
    env.erase("TUNEWRIGHT_DIALOGS");
    std::vector<std::string> kv = EnvironmentTexts(env);
    std::vector<char*> envp = NullTerminated(kv);
    const std::string errFile = t.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncated at each start, so err holds the text of this run alone even when a test runs the
    // assistant twice.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args{TW_UNWINDER_PATH};
    if (asNobody && ::geteuid() == 0) {
      std::system(("chown -R 65534:65534 " + t.path()).c_str());
      args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", TW_UNWINDER_PATH};
    }
    // posix_spawn does not search PATH, so the first argument is a full path in both forms of the
    // command.
    const std::string exe = args.front();
    std::vector<char*> argv = NullTerminated(args);
    pid_t pid = -1;
    RunResult run;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      // Death by a signal gives -1, the same as a failed spawn, so neither can pass for the 0 or 1
      // a test expects.
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.err = ReadBytes(errFile);
    return run;
  }

  TempDir t;
  std::string home, a, b;
};

// Ours and other programs' things lie side by side in each place, so the test fails both when the
// assistant leaves too much and when it removes too much.
TEST_F(UnwinderWorld, UndoesWhatTheProgramChangedOutsideItsFolder) {
  WriteBytes(a + "NPtunewr.so", "ours");
  WriteBytes(b + "NPtunewr.so", "ours");
  // A set-aside plug-in gets its name back by losing the TWX in front and the BAK behind:
  // TWXNPfoo.soBAK becomes NPfoo.so.
  WriteBytes(b + "TWXNPfoo.soBAK", "foo");
  // One level down, so the search has to enter subfolders. The link made below leads from there
  // back to b, so a walk that followed links would keep coming round to the same folders.
  WriteBytes(b + "sub/TWXNPbar.soBAK", "bar");
  WriteBytes(b + "TWXlibqux.soBAK", "qux");  // a plug-in of any name
  ::symlink(b.c_str(), (b + "sub/loop").c_str());
  ForceDirectories(t.file("recorded"));
  WriteBytes(t.file("recorded") + "/TWXNPfar.soBAK", "far");
  WriteBytes(t.file("lib") + "/Music.dex", "the library");
  WriteBytes(t.file("lib") + "/Old_MID_Key", "vlc.desktop\r\n");
  {
    // The inner scope ends this object before the assistant works on the same store from another
    // process; a new one is opened after the run to read the result.
    Registry reg(t.file("registry"));
    // This folder is neither under HOME nor in MOZ_PLUGIN_PATH, so the registry record is the only
    // lead to it.
    RecordPluginFolder(reg, t.file("recorded"));
    reg.WriteString(kRunKey, kRunValue, "\"/x/tunewright\" X");
    reg.WriteString(kRunKey, "Other", "other");
    // An empty value name means the key's default value. The value sits several keys deep, and the
    // later KeyExists check on the top key needs the whole branch to be gone.
    reg.WriteString("HKEY_CLASSES_ROOT\\Tunewright.Document\\shell\\open\\command", "", "\"/x\" P\"%1\"");
    reg.WriteString("HKEY_CLASSES_ROOT\\.mid", "", "Tunewright.Document");
    reg.WriteString("HKEY_CLASSES_ROOT\\.rmi", "", "Other.Player");
  }

  XdgPaths xdg;
  // The same data and config folders that Start passes as XDG_DATA_HOME and XDG_CONFIG_HOME, so
  // the entries installed here are the ones the assistant finds.
  xdg.dataHome = t.file("data");
  xdg.configHome = t.file("config");
  xdg.dataDirs = {t.file("system")};
  DesktopFiles desktop(xdg);
  // Replaced by a function that does nothing, so installing runs no desktop tools from the test.
  desktop.runTool = [](const std::vector<std::string>&) {};
  std::string error;
  ASSERT_TRUE(desktop.Install("/opt/tw/tunewright", "PNG", &error)) << error;
  ASSERT_TRUE(desktop.WriteAutostart("/opt/tw/tunewright", true, &error)) << error;
  const std::string foreign = "[Added Associations]\r\ntext/plain=gedit.desktop;\r\n";
  // Written after Install so that this text is what the assistant meets. The CRLF endings and the
  // other programs' lines must come through unchanged; only the audio/midi value may differ.
  WriteBytes(desktop.MimeAppsPath(), "[Default Applications]\r\naudio/midi=tunewright.desktop\r\n"
                                     "x-scheme-handler/http=firefox.desktop\r\n" + foreign);

  const RunResult run = Start();
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* id : {kMainEntryId, kMailEntryId, kZipEntryId}) EXPECT_FALSE(FileExists(desktop.EntryPath(id)));
  EXPECT_FALSE(FileExists(desktop.AutostartPath()));
  // The player .mid files had before ours is theirs again.
  EXPECT_EQ(ReadBytes(desktop.MimeAppsPath()), "[Default Applications]\r\naudio/midi=vlc.desktop\r\n"
                                               "x-scheme-handler/http=firefox.desktop\r\n" + foreign);
  EXPECT_FALSE(FileExists(a + "NPtunewr.so"));
  EXPECT_FALSE(FileExists(b + "NPtunewr.so"));
  EXPECT_EQ(ReadBytes(b + "NPfoo.so"), "foo");
  EXPECT_EQ(ReadBytes(b + "sub/NPbar.so"), "bar");
  EXPECT_EQ(ReadBytes(b + "libqux.so"), "qux");
  EXPECT_EQ(ReadBytes(t.file("recorded") + "/NPfar.so"), "far");  // found through the record
  EXPECT_EQ(ReadBytes(t.file("lib") + "/Music.dex"), "the library");
  EXPECT_EQ(ReadBytes(t.file("lib") + "/Old_MID_Key"), "vlc.desktop\r\n");
  Registry reg(t.file("registry"));
  EXPECT_FALSE(reg.Read(kRunKey, kRunValue));
  EXPECT_EQ(reg.ReadString(kRunKey, "Other"), "other");
  EXPECT_FALSE(reg.KeyExists("HKEY_CLASSES_ROOT\\Tunewright.Document"));
  // The extension's default is removed when it names our document type; .rmi, which names another
  // player, keeps its value.
  EXPECT_FALSE(reg.ReadString("HKEY_CLASSES_ROOT\\.mid", ""));
  EXPECT_EQ(reg.ReadString("HKEY_CLASSES_ROOT\\.rmi", ""), "Other.Player");

  // A second run finds nothing to do and still ends well.
  EXPECT_EQ(Start().status, 0);
}

TEST_F(UnwinderWorld, ASetAsidePluginWhoseNameIsTakenIsKeptAndNamed) {
  WriteBytes(b + "NPbaz.so", "new baz");
  // Its restored name would be NPbaz.so, which is taken, so renaming it would destroy the newer
  // file.
  WriteBytes(b + "TWXNPbaz.soBAK", "old baz");
  const RunResult run = Start();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(b + "TWXNPbaz.soBAK"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(b + "NPbaz.so"), "new baz");
  EXPECT_EQ(ReadBytes(b + "TWXNPbaz.soBAK"), "old baz");
}

TEST_F(UnwinderWorld, KeptDefaultsComeBackOnlyWhereOursIsStillTheDefault) {
  // Old_MID_Key's lines: the player the desktop used, then, for a key on more than one line, each
  // line's own.
  const std::string ours = "[Default Applications]\nx/y=z.desktop\naudio/midi=tunewright.desktop\n";
  const struct {
    const char* name;
    // No value means the file does not exist, and our line stays. An empty string means a file
    // with one blank line, recording that there was no player before, so our line is removed.
    std::optional<std::string> kept;  // Old_MID_Key's line
    std::string before, after;
  } cases[] = {
      {"Previous", "vlc.desktop", ours, "[Default Applications]\nx/y=z.desktop\naudio/midi=vlc.desktop\n"},
      {"NoneBefore", "", ours, "[Default Applications]\nx/y=z.desktop\n"},
      {"ChosenSince", "vlc.desktop", "[Default Applications]\naudio/midi=other.desktop\n",
       "[Default Applications]\naudio/midi=other.desktop\n"},
      {"NothingKept", std::nullopt, ours, ours},
      {"NoDesktopId", "evil", ours, ours},
      // A repeated group (the last copy is the one gio reads, the first the one xdg-mime reads):
      // each line gets back its own player.
      {"RepeatedGroup", "third-player.desktop\r\nother-player.desktop\r\nthird-player.desktop",
       "[Default Applications]\naudio/midi=tunewright.desktop\n[Default Applications]\n"
       "audio/midi=tunewright.desktop\n",
       "[Default Applications]\naudio/midi=other-player.desktop\n[Default Applications]\n"
       "audio/midi=third-player.desktop\n"},
      {"RepeatedGroupOneChosenSince", "third-player.desktop\r\nother-player.desktop\r\nthird-player.desktop",
       "[Default Applications]\naudio/midi=tunewright.desktop\n[Default Applications]\n"
       "audio/midi=new.desktop\n",
       "[Default Applications]\naudio/midi=other-player.desktop\n[Default Applications]\n"
       "audio/midi=new.desktop\n"},
      // Lines kept for two copies, three in the file now; or one line from an earlier version: the
      // player the desktop used goes into each line of ours.
      {"CopiesNoLongerMatch", "third-player.desktop\r\nother-player.desktop\r\nthird-player.desktop",
       "[Default Applications]\naudio/midi=tunewright.desktop\n[Default Applications]\n"
       "audio/midi=tunewright.desktop\naudio/midi=tunewright.desktop\n",
       "[Default Applications]\naudio/midi=third-player.desktop\n[Default Applications]\n"
       "audio/midi=third-player.desktop\naudio/midi=third-player.desktop\n"},
      {"OneLineKept", "third-player.desktop",
       "[Default Applications]\naudio/midi=tunewright.desktop\n[Default Applications]\n"
       "audio/midi=tunewright.desktop\n",
       "[Default Applications]\naudio/midi=third-player.desktop\n[Default Applications]\n"
       "audio/midi=third-player.desktop\n"},
  };
  // The first kept line is the fallback, and the rest match the file's audio/midi lines by
  // position, whoever owns them now. With third, other, third kept and two lines in the file, the
  // first gets other and the second third; with three lines in the file the counts differ, so each
  // of ours gets the fallback, third.
  for (const auto& c : cases) {
    TempDir d;
    XdgPaths xdg;
    xdg.dataHome = d.file("data");
    xdg.configHome = d.file("config");
    DesktopFiles desktop(xdg);
    ForceDirectories(xdg.configHome);
    WriteBytes(desktop.MimeAppsPath(), c.before);
    if (c.kept) WriteBytes(d.file("Old_MID_Key"), *c.kept + "\r\n");
    UnwindReport report;
    RestoreKeptDefaults(desktop, d.path(), report);
    EXPECT_EQ(ReadBytes(desktop.MimeAppsPath()), c.after) << c.name;
    // Holds also for the cases where our line stays: a default without a usable kept value is not
    // reported as left behind.
    EXPECT_TRUE(report.left.empty()) << c.name;
  }
}

TEST_F(UnwinderWorld, AFolderItCannotEnterIsNamedAndTriedAgainNextTime) {
  // Mode 0 does not stop root, so a root test run needs setpriv to drop to another user; any other
  // user is already stopped.
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root enters every folder";
  ForceDirectories(b + "locked");
  WriteBytes(b + "locked/TWXNPx.soBAK", "x");
  ::chmod(t.path().c_str(), 0755);
  ::chmod((b + "locked").c_str(), 0);
  RunResult run = Start(true);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(b + "locked"), std::string::npos) << run.err;
  ::chmod((b + "locked").c_str(), 0700);
  // The failed first run must leave the set-aside file as it was, so that this one can finish the
  // job once the folder opens.
  run = Start(true);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(FileExists(b + "locked/NPx.so"));
}

}  // namespace
}  // namespace tw
