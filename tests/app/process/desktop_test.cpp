// The program on a desktop: the first run's default-player question, what gio and xdg-mime then
// report, the entries and the document class for a program in an awkward folder, a tune opened
// through an entry, and a second start that finds everything in place and writes nothing; the
// user's own MIDI player through No, Yes, Restore and the uninstall assistant.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "desktop_world.h"
#include "library_fixture.h"
#include "platform/registry.h"
#include "program_harness.h"
#include "virtual_display.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;
using testing::WallMs;
using testing::WriteBytes;

bool WaitForFile(const std::string& path, int timeoutMs = 30000) {
  return testing::WaitUntil([&] { return ::access(path.c_str(), F_OK) == 0; }, timeoutMs);
}

bool StoreHolds(const std::string& dex, const std::string& title) {
  std::vector<TTuneRec> all;
  if (!ReadRecordFile(dex, all)) return false;
  for (const auto& r : all) {
    if (r.Live && r.Title == title) return true;
  }
  return false;
}

struct Stamp {
  ino_t inode;
  long long ns;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {st.st_ino, static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

TEST(Desktop, FirstRunMakesTheDefaultPlayerThatTheDesktopUses) {
  ProgramHarness h;
  const std::string folder = h.rootPath() + "/tw bin $x 'q' [1]";
  std::filesystem::create_directories(folder);
  const std::string exe = folder + "/tunewright";
  std::error_code ec;
  std::filesystem::create_hard_link(ProgramHarness::ProgramPath(), exe, ec);
  if (ec) std::filesystem::copy_file(ProgramHarness::ProgramPath(), exe);
  h.program = exe;
  h.SetEnv("XDG_CURRENT_DESKTOP", "");
  h.SetEnv("TUNEWRIGHT_ANSWERS", "7,6");  // no scan; yes, the default player
  const auto& env = h.Environment();
  const std::string data = env.at("XDG_DATA_HOME");
  auto toolEnv = testing::EnvironmentWith(env);
  toolEnv.erase("DBUS_SESSION_BUS_ADDRESS");
  toolEnv["GIO_USE_VFS"] = "local";
  const auto run = [&](const std::vector<std::string>& argv) {
    std::string out;
    const int rc = testing::RunWithEnv(argv, toolEnv, h.rootPath() + "/tool.out", &out);
    return std::to_string(rc) + " " + out;
  };

  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  const auto dialogs = h.DialogLines();
  ASSERT_EQ(dialogs.size(), 3u) << h.Stderr(pid);
  EXPECT_EQ(dialogs[1], "3|1027|202|Make Tunewright your default MIDI player (recommended) ?");
  EXPECT_EQ(dialogs[2], "2|4|0|Tunewright has been set your default MIDI Player.");
  ASSERT_TRUE(WaitForFile(data + "/applications/mimeinfo.cache"));
  ASSERT_TRUE(WaitForFile(data + "/mime/mime.cache"));

  EXPECT_NE(
      run({"gio", "mime", "audio/midi"}).find("Default application for “audio/midi”: tunewright.desktop"),
      std::string::npos);
  // xdg-mime is not asked here: it reads the Exec key's first word without its quotes, so it cannot
  // find a program in this folder (the shell integration's tests ask it about a plain path).
  for (const char* id : {"tunewright.desktop", "tunewright-mail.desktop", "tunewright-zip.desktop"}) {
    EXPECT_EQ(run({"desktop-file-validate", data + "/applications/" + id}), "0 ") << id;
  }
  const Registry registry(env.at("TUNEWRIGHT_REGISTRY"));
  EXPECT_EQ(registry.ReadString("HKEY_CLASSES_ROOT\\Tunewright.Document\\Shell\\Open\\Command", ""),
            "\"" + exe + "\" P\"%1\"");

  // "Zip into database" from the desktop reaches the running program through a second start.
  const std::string tune = h.rootPath() + "/x y [1].mid";
  WriteBytes(tune, testing::TinyMidi());
  EXPECT_EQ(run({"gio", "launch", data + "/applications/tunewright-zip.desktop", tune}), "0 ");
  ASSERT_TRUE(h.WaitForEvent("request", 1)) << h.Stderr(pid);
  EXPECT_EQ(h.Requests().front(), "1 Z" + tune);
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
  EXPECT_TRUE(StoreHolds(h.home + "/Music.dex", "x y [1]"));

  // The next start finds every file as it left it: nothing written, no cache tool started.
  const std::vector<std::string> files = {
      data + "/applications/tunewright.desktop",    data + "/applications/tunewright-zip.desktop",
      data + "/mime/packages/tunewright.xml",       data + "/icons/hicolor/256x256/apps/tunewright.png",
      env.at("XDG_CONFIG_HOME") + "/mimeapps.list", env.at("TUNEWRIGHT_REGISTRY")};
  std::vector<Stamp> before;
  for (const auto& f : files) before.push_back(StampOf(f));
  const size_t tools = h.Events("desktop-tool").size();
  EXPECT_EQ(tools, 2u);
  const pid_t again = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done", 2)) << h.Stderr(again);
  EXPECT_EQ(h.Events("desktop-tool").size(), tools);
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(StampOf(files[i]), before[i]) << files[i];
  h.Signal(again, SIGTERM);
  EXPECT_EQ(h.Wait(again), 0) << h.Stderr(again);
}

// File > Restore by the keyboard: the menu's first "r" is "Remind to scan", the second Restore, which
// a greyed item is not. True when the question came.
bool ChooseRestore(const testing::VirtualDisplay& display, const ProgramHarness& h) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    display.Tool("search --sync --onlyvisible --name '^Tunewright$' windowactivate --sync");
    display.Tool("key --clearmodifiers alt+f");
    display.Tool("key r r Return");
    if (testing::WaitForDialogLine(h, "Are you sure you want to restore your previous default MIDI player?",
                                   3000)) {
      return true;
    }
    display.Tool("key Escape");
  }
  return false;
}

// A desktop of the user's: MIDI players installed system-wide (entries in a folder of
// XDG_DATA_DIRS and the mimeinfo.cache a package install makes) and maybe a mimeapps.list.
struct PlayerWorld {
  const char* name;
  std::vector<std::string> players;
  std::string mimeApps;  // empty: none
  std::string desktop = {};      // XDG_CURRENT_DESKTOP
  std::string desktopList = {};  // its <desktop>-mimeapps.list in the config home; empty: none
};

// What the desktop offers for MIDI files: gio's whole account of .mid files, its default for .rmi
// files, and xdg-mime's default for both.
struct MidiOffers {
  std::string gioMid, gioRmiDefault, xdgMid, xdgXMid, xdgRmi;
  bool operator==(const MidiOffers&) const = default;
};

std::ostream& operator<<(std::ostream& os, const MidiOffers& o) {
  return os << o.gioMid << "rmi: " << o.gioRmiDefault << "\nxdg-mime: " << o.xdgMid << " / " << o.xdgXMid
            << " / " << o.xdgRmi;
}

// A world of PlayerWorld and the program in it; SetUpWorld before anything else.
class UserDesktop : public ::testing::Test {
 protected:
  void SetUpWorld(const PlayerWorld& world) {
    if (!world.desktop.empty()) w.xdg.desktops = {world.desktop};
    // Players name both MIDI types, as the players of a distribution do.
    for (const auto& id : world.players) w.InstallOther(id, "audio/midi;audio/x-midi;");
    if (!world.players.empty()) w.UpdateSystemCache();
    if (!world.mimeApps.empty()) w.Put(MimeApps(), world.mimeApps);
    if (!world.desktopList.empty()) {
      std::string lower = world.desktop;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      w.Put(w.xdg.configHome + "/" + lower + "-mimeapps.list", world.desktopList);
    }
    const auto env = w.Env();
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"}) {
      h.SetEnv(name, env.at(name));
    }
    h.SetEnv("HOME", h.rootPath() + "/user");
    h.SetEnv("MOZ_PLUGIN_PATH", h.rootPath() + "/plugins");
    before = Offers();
    mimeAppsBefore = MimeAppsText();
  }

  std::string MimeApps() const { return w.xdg.configHome + "/mimeapps.list"; }
  std::string MimeAppsText() const {
    return ::access(MimeApps().c_str(), F_OK) == 0 ? ReadBytes(MimeApps()) : std::string("(none)");
  }
  std::string Entry(const char* id) const { return w.xdg.dataHome + "/applications/" + id; }

  MidiOffers Offers() const {
    MidiOffers o;
    w.Run({"gio", "mime", "audio/midi"}, &o.gioMid);
    o.gioRmiDefault = w.GioDefault("audio/x-rmid");
    w.Run({"xdg-mime", "query", "default", "audio/midi"}, &o.xdgMid);
    w.Run({"xdg-mime", "query", "default", "audio/x-midi"}, &o.xdgXMid);
    w.Run({"xdg-mime", "query", "default", "audio/x-rmid"}, &o.xdgRmi);
    return o;
  }

  // The program, as an unprivileged user when the test runs as root (who may write anywhere): the
  // worlds are handed to that user first.
  pid_t StartProgram() {
    if (!asNobody || ::geteuid() != 0) return h.Start({});
    for (const std::string& dir : {h.rootPath(), w.dir.path()}) {
      std::system(("chown -R 65534:65534 '" + dir + "'").c_str());
    }
    return h.Start({"--reuid=65534", "--regid=65534", "--clear-groups", h.program}, "/", "/usr/bin/setpriv");
  }

  // A first run (no settings file) answered: first the given answers, then no scan, then No or Yes
  // to the default player; ended once started. Its dialog lines.
  std::vector<std::string> FirstRun(bool yes, const std::string& answersBefore = "") {
    std::filesystem::remove(h.home + "/Tunewright.ini");
    h.SetEnv("TUNEWRIGHT_ANSWERS", answersBefore + (yes ? "7,6" : "7,7"));
    const size_t seen = h.DialogLines().size();
    const pid_t pid = StartProgram();
    EXPECT_TRUE(h.WaitForEvent("startup-done", ++starts)) << h.Stderr(pid);
    h.Signal(pid, SIGTERM);
    EXPECT_EQ(h.Wait(pid), 0) << h.Stderr(pid);  // the cache tools have ended too
    const auto lines = h.DialogLines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(seen, lines.size())), lines.end()};
  }

  // File > Restore in the running program, answered Yes, then the program ended.
  void RestoreAndEnd(const testing::VirtualDisplay& display, pid_t pid) {
    ASSERT_TRUE(ChooseRestore(display, h)) << h.Stderr(pid);
    ASSERT_TRUE(
        testing::WaitForDialogLine(h, "Your previous default MIDI player setting has been restored.", 30000))
        << h.Stderr(pid);
    h.Signal(pid, SIGTERM);
    EXPECT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
  }

  void ExpectOursIsTheDefault(const char* when) const {
    const MidiOffers o = Offers();
    EXPECT_EQ(o.gioRmiDefault, "tunewright.desktop") << when;
    EXPECT_EQ(o.xdgMid, "tunewright.desktop\n") << when;
    EXPECT_EQ(o.xdgXMid, "tunewright.desktop\n") << when;  // xdg-mime does not resolve the alias
    EXPECT_EQ(o.xdgRmi, "tunewright.desktop\n") << when;
    EXPECT_NE(o.gioMid.find("Default application for “audio/midi”: tunewright.desktop\n"),
              std::string::npos)
        << when << "\n"
        << o;
    // The verbs are offered (Open With) beside the players, never as the default.
    for (const char* verb : {"\ttunewright-mail.desktop\n", "\ttunewright-zip.desktop\n"}) {
      EXPECT_NE(o.gioMid.find(verb), std::string::npos) << when << "\n" << o;
    }
  }

  testing::DesktopWorld w;
  ProgramHarness h;
  MidiOffers before;
  std::string mimeAppsBefore;
  size_t starts = 0;
  bool asNobody = false;
};

class DesktopPlayer : public UserDesktop, public ::testing::WithParamInterface<PlayerWorld> {
 protected:
  void SetUp() override { SetUpWorld(GetParam()); }
};

constexpr const char* kQuestion = "3|1027|202|Make Tunewright your default MIDI player (recommended) ?";
constexpr const char* kSet = "2|4|0|Tunewright has been set your default MIDI Player.";

TEST_P(DesktopPlayer, NoKeepsTheUsersPlayerYesTakesOverAndTheUnwinderGivesItBack) {
  const auto no = FirstRun(false);
  ASSERT_EQ(no.size(), 2u);
  EXPECT_EQ(no[1], kQuestion);
  ASSERT_TRUE(FileExists(Entry("tunewright-mail.desktop")));
  EXPECT_EQ(Offers(), before);
  EXPECT_EQ(MimeAppsText(), mimeAppsBefore);

  const auto yes = FirstRun(true);
  ASSERT_EQ(yes.size(), 3u);
  EXPECT_EQ(yes[1], kQuestion);
  EXPECT_EQ(yes[2], kSet);
  ExpectOursIsTheDefault("after Yes");

  std::string out;
  auto env = testing::EnvironmentWith(h.Environment());
  env.erase("TUNEWRIGHT_DIALOGS");
  EXPECT_EQ(testing::RunWithEnv({TW_UNWINDER_PATH}, env, h.rootPath() + "/unwinder.out", &out), 0) << out;
  EXPECT_FALSE(FileExists(Entry("tunewright.desktop")));
  EXPECT_EQ(Offers(), before);
  EXPECT_EQ(MimeAppsText(), mimeAppsBefore);
}


TEST_P(DesktopPlayer, RestoreFromTheFileMenuGivesTheUsersPlayerBack) {
  if (!testing::DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox and xdotool are needed (scripts/lib.sh)";
  testing::VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  display.Use(h);
  // No scan; Yes, the default player; OK; Yes, restore; OK.
  h.SetEnv("TUNEWRIGHT_ANSWERS", "7,6,1,6,1");
  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done", 1, 60000)) << h.Stderr(pid);
  ASSERT_TRUE(testing::WaitForDialogLine(h, kSet, 30000)) << h.Stderr(pid);
  ExpectOursIsTheDefault("after Yes");

  RestoreAndEnd(display, pid);
  EXPECT_EQ(Offers(), before);
  EXPECT_EQ(MimeAppsText(), mimeAppsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, DesktopPlayer,
    ::testing::Values(PlayerWorld{"NoOtherPlayer", {}, ""},
                      PlayerWorld{"OtherPlayer", {"other-player.desktop"}, ""},
                      // gio reads the last copy of a repeated group, xdg-mime the first: each keeps its own.
                      PlayerWorld{"RepeatedDefaultsGroup",
                                  {"other-player.desktop", "third-player.desktop"},
                                  "[Default Applications]\naudio/midi=other-player.desktop\n\n"
                                  "[Default Applications]\naudio/midi=third-player.desktop\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the desktop reads a list of its own first (here GNOME's, naming the user's player), Yes is
// told that the desktop does not use our choice; our lines stand in mimeapps.list all the same, and
// at the next start Restore takes them back.
TEST_F(UserDesktop, RestoreStaysOfferedWhereTheDesktopReadsAnotherListFirst) {
  if (!testing::DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox and xdotool are needed (scripts/lib.sh)";
  SetUpWorld({"Gnome", {"other-player.desktop"}, "", "GNOME",
              "[Default Applications]\naudio/midi=other-player.desktop\naudio/x-midi=other-player.desktop\n"});
  const auto yes = FirstRun(true);
  ASSERT_EQ(yes.size(), 3u);
  EXPECT_EQ(yes[2], "0|4|0|Tunewright was set as your default MIDI player, but " + w.xdg.configHome +
                        "/gnome-mimeapps.list names other-player.desktop first, and the desktop uses that.");
  ASSERT_NE(MimeAppsText().find("audio/x-midi=tunewright.desktop"), std::string::npos) << MimeAppsText();

  testing::VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  display.Use(h);
  h.SetEnv("TUNEWRIGHT_ANSWERS", "6,1");  // Yes, restore; OK
  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done", ++starts, 60000)) << h.Stderr(pid);
  RestoreAndEnd(display, pid);
  EXPECT_EQ(MimeAppsText(), mimeAppsBefore);
  EXPECT_EQ(Offers(), before);
}

// An applications folder the program cannot write into, empty or holding the entries of an earlier
// version that claim MIDI files: Yes changes none of the user's files and says why, and the old
// entries are named at start, in a box.
class ReadOnlyApplications : public UserDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadOnlyApplications, YesLeavesTheUsersPlayerAndSaysWhy) {
  const bool oldEntries = GetParam();
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root writes everywhere";
  const std::string apps = w.xdg.dataHome + "/applications";
  std::filesystem::create_directories(apps);
  if (oldEntries) {
    // As an earlier version wrote it: the entry names the MIDI types itself.
    w.Put(apps + "/tunewright.desktop", "[Desktop Entry]\nType=Application\nName=Tunewright\nExec=" +
                                            h.program + " P %f\nMimeType=audio/midi;audio/x-rmid;\n");
  }
  ::chmod(apps.c_str(), 0555);
  SetUpWorld({"ReadOnly", {"other-player.desktop", "own-player.desktop"},
              "[Default Applications]\naudio/midi=own-player.desktop\naudio/x-midi=own-player.desktop\n"});
  asNobody = true;
  const auto lines = FirstRun(true, oldEntries ? "1," : "");
  const std::string why = apps + "/tunewright.desktop: Permission denied";
  std::vector<std::string> expected;
  if (oldEntries) {
    expected.push_back("0|4|0|These desktop entries of an earlier Tunewright version offer it for MIDI files, "
                       "and they cannot be rewritten (" + why + "):\\n" + apps + "/tunewright.desktop\\n"
                       "Make their folder writable or remove them, so that MIDI files open with the player you "
                       "choose.");
  }
  ASSERT_EQ(lines.size(), expected.size() + 3) << h.DialogLines().back();
  expected.insert(expected.end(), lines.end() - 3, lines.end() - 1);  // the scan and the question
  expected.push_back("0|4|0|Tunewright cannot be made the default MIDI player: its desktop entry cannot be "
                     "written: " + why);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(MimeAppsText(), mimeAppsBefore);
  EXPECT_EQ(Offers(), before);
  ::chmod(apps.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadOnlyApplications, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "WithOldEntries" : "Empty"); });

}  // namespace
}  // namespace tw
