// The document class, the default MIDI player with its backups and restore, and the start at login,
// over small desktop worlds; where the desktop decides, gio is asked as well.
#include "share/shellintegration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "desktop_world.h"
#include "platform/fileio.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::DesktopWorld;
using testing::ReadBytes;
using testing::WriteBytes;

// A small desktop with the program installed in it, used by the tests below. The usual order is
// Register, then MakeDefault, then RestoreMidiAssociations, with MimeApps and the backups read in
// between.
struct Shell {
  // The default folder name holds blanks, a dollar sign, quotes and brackets, so the tests that
  // keep it also check how the program's path is quoted. Tests that ask xdg-mime for our entry
  // pass a plain name instead.
  explicit Shell(std::vector<std::string> desktops = {}, const std::string& folder = "tw bin $x 'q' [1]")
      : w(std::move(desktops)) {
    // Tools started by the desktop code run inside this test world. The function holds this
    // object's address, so a Shell must not be copied or moved.
    desktop.runTool = [this](const std::vector<std::string>& argv) { w.Run(argv); };
    exe = w.dir.file(folder + "/tunewright");
    // The program has to exist and be executable, because gio ignores an entry whose Exec program
    // it cannot find.
    w.Put(exe, "#!/bin/sh\n");
    ::chmod(exe.c_str(), 0755);
    appDir = w.dir.file("app");
    std::filesystem::create_directories(appDir);
  }
  // Fails the calling test if registration is refused. The text PNG stands in for the icon's
  // bytes, which are written as they are.
  std::string Register() {
    std::string error;
    EXPECT_TRUE(shell.RegisterDocumentClass(exe, "PNG", &error)) << error;
    return error;
  }
  // A missing list reads as (none), so that a comparison can tell it from an empty file.
  std::string MimeApps() const {
    return FileExists(desktop.MimeAppsPath()) ? ReadBytes(desktop.MimeAppsPath()) : std::string("(none)");
  }
  std::string Backup(const char* name) const { return ReadBytes(JoinPath(appDir, name)); }
  bool HasBackup(const char* name) const { return FileExists(JoinPath(appDir, name)); }
  // Sets both file types, .mid first. It needs a successful Register before it: when the entries
  // could not be written, AssociateExtension throws and the second call is not reached.
  void MakeDefault() {
    shell.AssociateExtension(".mid", shell.BackupPath(".mid"));
    shell.AssociateExtension(".rmi", shell.BackupPath(".rmi"));
  }
  // Asks gio for two types only; audio/x-midi is an alias that gio resolves to audio/midi.
  bool GioSaysDefault() const {
    return w.GioDefault("audio/midi") == kMainEntryId && w.GioDefault("audio/x-rmid") == kMainEntryId;
  }

  // Members are built in this order: the registry and the desktop files take their paths from w,
  // and shell takes both of them. Moving w or shell up would use objects not yet built.
  DesktopWorld w;
  Registry registry{w.dir.file("registry")};
  DesktopFiles desktop{w.xdg};
  std::string appDir;
  // Gets the same folder as appDir, spelled out again because appDir is still empty when this
  // member is built.
  ShellIntegration shell{registry, desktop, w.dir.file("app")};
  std::string exe;
};

// Open and Play share one command. The letter P, M or Z stands directly before the quoted file, so
// that the program receives letter and path as a single argument.
TEST(DocumentClass, WritesTheClassVerbsAndIconForThisProgram) {
  Shell s;
  s.Register();
  const std::string root = "HKEY_CLASSES_ROOT\\Tunewright.Document";
  EXPECT_EQ(s.registry.ReadString(root, ""), "MIDI music file");
  const std::string open = "\"" + s.exe + "\" P\"%1\"";
  EXPECT_EQ(s.registry.ReadString(root + "\\Shell\\Open\\Command", ""), open);
  EXPECT_EQ(s.registry.ReadString(root + "\\Shell\\Play\\Command", ""), open);
  EXPECT_EQ(s.registry.ReadString(root + "\\Shell\\Send as email\\Command", ""), "\"" + s.exe + "\" M\"%1\"");
  EXPECT_EQ(s.registry.ReadString(root + "\\Shell\\Zip into database\\Command", ""),
            "\"" + s.exe + "\" Z\"%1\"");
  EXPECT_EQ(s.registry.ReadString(root + "\\DefaultIcon", ""), s.desktop.IconPath());
  EXPECT_EQ(ReadBytes(s.desktop.IconPath()), "PNG");
  const std::string entry = ReadBytes(s.desktop.EntryPath(kMainEntryId));
  EXPECT_NE(entry.find("\nIcon=" + s.desktop.IconPath() + "\n"), std::string::npos);
  // The class claims no file type on its own: only the default player's mimeapps.list lines do.
  EXPECT_EQ(entry.find("MimeType="), std::string::npos);
  // The class name is set by a successful registration.
  EXPECT_EQ(s.shell.docClassName, kDocClassName);
}

// A percent sign starts a field code in a desktop entry's Exec line. Such a path is refused before
// the first write: afterwards there is neither a registry file nor an applications folder.
TEST(DocumentClass, APathNoLauncherCanCarryRegistersNothing) {
  Shell s;
  std::string error;
  EXPECT_FALSE(s.shell.RegisterDocumentClass("/opt/100%/tunewright", "PNG", &error));
  EXPECT_NE(error.find("/opt/100%/tunewright"), std::string::npos);
  EXPECT_EQ(s.shell.refusal(), error);
  EXPECT_FALSE(FileExists(s.registry.path()));
  EXPECT_FALSE(DirectoryExists(s.desktop.ApplicationsDir()));
}

struct DefaultWorld {
  const char* name;
  std::vector<std::string> desktops;
  std::vector<std::pair<std::string, std::string>> files;  // path under the world, text
  // An empty line ("\r\n") records that there was no default before. No file at all means that
  // ours was already the default, so there was nothing to keep.
  std::optional<std::string> oldMid, oldRmi;               // backups after setting; nullopt: none written
  std::optional<std::string> oldXMid;                      // audio/x-midi's, beside Old_MID_Key
  std::string mimeAppsAfterSet;                            // our mimeapps.list
  // False where another list outranks ours, even though our lines were written.
  bool defaultAfterSet;
};

class DefaultPlayer : public ::testing::TestWithParam<DefaultWorld> {};

// Sets our defaults in each world, compares backups, list and default with the expected ones, then
// restores and compares the list with its state before. The program's own verdict must agree with
// gio's in every world.
TEST_P(DefaultPlayer, SetThenRestoreGivesTheWorldBack) {
  const DefaultWorld& world = GetParam();
  Shell s(world.desktops);
  // The entry has to be installed, or gio would pass over the defaults that name it.
  s.w.InstallOther("a.desktop");
  for (const auto& [path, text] : world.files) s.w.Put(s.w.dir.file(path), text);
  s.Register();
  const std::string before = s.MimeApps();

  s.MakeDefault();
  // If the second call wrote new backups, they would name our own entry as the old default and the
  // user's choice would be lost.
  s.MakeDefault();  // a second time keeps the first backups
  EXPECT_EQ(s.HasBackup(kOldMidKeyFile) ? std::optional(s.Backup(kOldMidKeyFile)) : std::nullopt,
            world.oldMid);
  EXPECT_EQ(s.HasBackup(kOldRmiKeyFile) ? std::optional(s.Backup(kOldRmiKeyFile)) : std::nullopt,
            world.oldRmi);
  EXPECT_EQ(s.HasBackup(kOldXMidKeyFile) ? std::optional(s.Backup(kOldXMidKeyFile)) : std::nullopt,
            world.oldXMid);
  EXPECT_EQ(s.MimeApps(), world.mimeAppsAfterSet);
  EXPECT_EQ(s.shell.IsDefaultMidiPlayer(), world.defaultAfterSet);
  EXPECT_EQ(s.GioSaysDefault(), world.defaultAfterSet);
  // The registry side is set in every world, also where the desktop keeps using another player.
  EXPECT_EQ(s.registry.ReadString("HKEY_CLASSES_ROOT\\.mid", ""), kDocClassName);

  // Reports for each file type whether a backup was there to restore. In the world Ours there is
  // none for .mid, so the alias added by the set stays, although a backup for the alias exists.
  const auto restored = s.shell.RestoreMidiAssociations();
  EXPECT_EQ(restored.mid, world.oldMid.has_value());
  EXPECT_EQ(restored.rmi, world.oldRmi.has_value());
  // Back byte for byte ("(none)": no file, as before); without a backup ours stays.
  EXPECT_EQ(s.MimeApps(), world.oldMid ? before : world.mimeAppsAfterSet);
  // The .mid backup file is still there after a restore, while the .rmi one is gone.
  EXPECT_EQ(s.HasBackup(kOldMidKeyFile), world.oldMid.has_value());
  EXPECT_FALSE(s.HasBackup(kOldRmiKeyFile));
}

// What an earlier version wrote: audio/midi without its alias.
const std::string kOurs =
    "[Default Applications]\naudio/midi=tunewright.desktop\naudio/x-rmid=tunewright.desktop\n";
// The value for each MIDI type: the main entry first, then the mail and zip verbs, each closed by
// a semicolon as mimeapps.list expects.
const std::string kOurVerbs = "tunewright.desktop;tunewright-mail.desktop;tunewright-zip.desktop;";
// Built from kOurVerbs and used by kOursSet below. Strings at this level are initialized in the
// order they are written, so these three must keep theirs.
const std::string kOurVerbLines =
    "[Added Associations]\naudio/midi=" + kOurVerbs + "\naudio/x-midi=" + kOurVerbs + "\naudio/x-rmid=" + kOurVerbs + "\n";
// Our defaults for the three types, with the verbs offered for them.
const std::string kOursSet = "[Default Applications]\naudio/midi=tunewright.desktop\naudio/x-midi=tunewright.desktop\n"
                             "audio/x-rmid=tunewright.desktop\n" + kOurVerbLines;

// The worlds differ in where a default stood before. CrlfCommentsGroups checks that comments, line
// ends and foreign lines survive, that new keys join the group already there, and that the backup
// keeps the whole old value with gone.desktop, which is not installed. A list for the running
// desktop (gnome) outranks the user's mimeapps.list, so ours does not take effect there. The one
// in sysconfig ranks below it, and its default is not backed up, since it was not in the user's
// own list.
INSTANTIATE_TEST_SUITE_P(
    Worlds, DefaultPlayer,
    ::testing::Values(
        DefaultWorld{"None", {}, {}, "\r\n", "\r\n", "\r\n", kOursSet, true},
        DefaultWorld{"AnotherExplicit",
                     {},
                     {{"config/mimeapps.list", "[Default Applications]\naudio/midi=a.desktop\n"
                                               "audio/x-midi=a.desktop\naudio/x-rmid=a.desktop\n"}},
                     "a.desktop\r\n",
                     "a.desktop\r\n",
                     "a.desktop\r\n",
                     kOursSet,
                     true},
        // Set by an earlier version: the alias is added now, its backup says it had no default.
        DefaultWorld{"Ours",
                     {},
                     {{"config/mimeapps.list", kOurs}},
                     std::nullopt,
                     std::nullopt,
                     "\r\n",
                     kOurs + "audio/x-midi=tunewright.desktop\n" + kOurVerbLines,
                     true},
        DefaultWorld{
            "CrlfCommentsGroups",
            {},
            {{"config/mimeapps.list",
              "# kept\r\n[Added Associations]\r\naudio/midi=a.desktop;\r\n\r\n[Default Applications]\r\n"
              "text/plain=a.desktop\r\naudio/midi=a.desktop;gone.desktop;\r\n\r\n[Removed "
              "Associations]\r\n"}},
            "a.desktop;gone.desktop;\r\n",
            "\r\n",
            "\r\n",
            "# kept\r\n[Added Associations]\r\naudio/midi=a.desktop;" + kOurVerbs + "\r\naudio/x-midi=" +
                kOurVerbs + "\r\naudio/x-rmid=" + kOurVerbs +
                "\r\n\r\n[Default Applications]\r\n"
                "text/plain=a.desktop\r\naudio/midi=tunewright.desktop\r\naudio/x-midi=tunewright.desktop\r\n"
                "audio/x-rmid=tunewright.desktop\r\n\r\n"
                "[Removed Associations]\r\n",
            true},
        DefaultWorld{"DesktopSpecificOverride",
                     {"gnome"},
                     {{"config/gnome-mimeapps.list", "[Default Applications]\naudio/midi=a.desktop\n"}},
                     "\r\n",
                     "\r\n",
                     "\r\n",
                     kOursSet,
                     false},
        DefaultWorld{"ConfigDirsOnly",
                     {},
                     {{"sysconfig/mimeapps.list", "[Default Applications]\naudio/midi=a.desktop\n"}},
                     "\r\n",
                     "\r\n",
                     "\r\n",
                     kOursSet,
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// What the desktop offers for MIDI files, as gio and xdg-mime report it.
struct MidiOffers {
  // Whole tool outputs, except gioRmiDefault, which is just an entry's id. Two snapshots are equal
  // only if all five texts are.
  std::string gioMid, gioRmiDefault, xdgMid, xdgXMid, xdgRmi;
  bool operator==(const MidiOffers&) const = default;
};

// xdg-mime is asked for each type by name, because it treats the alias as a type of its own.
MidiOffers OffersIn(const DesktopWorld& w) {
  MidiOffers o;
  w.Run({"gio", "mime", "audio/midi"}, &o.gioMid);
  o.gioRmiDefault = w.GioDefault("audio/x-rmid");
  w.Run({"xdg-mime", "query", "default", "audio/midi"}, &o.xdgMid);
  w.Run({"xdg-mime", "query", "default", "audio/x-midi"}, &o.xdgXMid);
  w.Run({"xdg-mime", "query", "default", "audio/x-rmid"}, &o.xdgRmi);
  return o;
}

// The document class alone offers nothing for MIDI files, with or without a player of the system's:
// only "Set as default" makes the Play entry their default and offers the mail and zip verbs, and
// Restore takes all of it back.
TEST(DefaultPlayer, OnlySetAsDefaultOffersOurEntriesForMidiFiles) {
  // Runs once with another MIDI player installed and once without one, as the desktop then has a
  // different answer of its own to keep.
  for (const bool otherPlayer : {true, false}) {
    // A plain path, because xdg-mime does not find a program whose Exec path is quoted.
    Shell s({}, "tw-bin");
    if (otherPlayer) {
      s.w.InstallOther("other-player.desktop", "audio/midi;audio/x-midi;");
      // Types claimed by an entry's MimeType line reach the desktop through a cache, so it has to
      // be rebuilt after the install.
      s.w.UpdateSystemCache();
    }
    const MidiOffers before = OffersIn(s.w);
    s.Register();
    const MidiOffers registered = OffersIn(s.w);
    EXPECT_EQ(registered, before) << otherPlayer << "\n" << registered.gioMid;
    std::string rmi;
    // The snapshot holds only the default for audio/x-rmid, so the full list is searched here for
    // entries that are merely offered.
    s.w.Run({"gio", "mime", "audio/x-rmid"}, &rmi);
    EXPECT_EQ(rmi.find("tunewright"), std::string::npos) << otherPlayer << "\n" << rmi;
    EXPECT_FALSE(s.shell.IsDefaultMidiPlayer());

    s.MakeDefault();
    const MidiOffers set = OffersIn(s.w);
    // The colon before the id picks out the line that names the default; the offered entries stand
    // on lines that begin with a tab.
    EXPECT_NE(set.gioMid.find(": tunewright.desktop\n"), std::string::npos) << set.gioMid;
    for (const char* verb : {"\ttunewright-mail.desktop\n", "\ttunewright-zip.desktop\n"}) {
      EXPECT_NE(set.gioMid.find(verb), std::string::npos) << set.gioMid;
    }
    EXPECT_EQ(set.gioRmiDefault, kMainEntryId);
    EXPECT_EQ(set.xdgMid, "tunewright.desktop\n");
    EXPECT_EQ(set.xdgXMid, "tunewright.desktop\n");  // xdg-mime does not resolve the alias
    EXPECT_EQ(set.xdgRmi, "tunewright.desktop\n");

    s.shell.RestoreMidiAssociations();
    EXPECT_EQ(OffersIn(s.w), before) << otherPlayer;
    // The list held only our lines, so Restore removes the file and does not leave an empty one
    // behind.
    EXPECT_EQ(s.MimeApps(), "(none)");
  }
}

// xdg-mime checks a default by the Exec key's first word as it stands, so a program whose path
// needs no quotes is found by it as well as by gio.
TEST(DefaultPlayer, XdgMimeFindsTheDefaultOfAProgramWithAPlainPath) {
  // Unlike the test above, the user has a default of their own in the list, so Restore must bring
  // it back and not just take ours away.
  Shell s({}, "tw-bin");
  s.w.InstallOther("a.desktop");
  s.w.Put(s.desktop.MimeAppsPath(), "[Default Applications]\naudio/midi=a.desktop\n");
  s.Register();
  s.MakeDefault();
  std::string out;
  EXPECT_EQ(s.w.Run({"xdg-mime", "query", "default", "audio/midi"}, &out), 0);
  EXPECT_EQ(out, "tunewright.desktop\n");
  s.shell.RestoreMidiAssociations();
  EXPECT_EQ(s.w.Run({"xdg-mime", "query", "default", "audio/midi"}, &out), 0);
  EXPECT_EQ(out, "a.desktop\n");
}

// With gnome running, config/gnome-mimeapps.list is read before the list we write. OtherDefault
// must give both the entry that wins and the file that names it, so that the user can be told
// where to look.
TEST(DefaultPlayer, AnEarlierFileNamingAnotherDefaultIsNamed) {
  Shell s({"gnome"});
  s.w.InstallOther("a.desktop");
  const std::string earlier = s.w.dir.file("config/gnome-mimeapps.list");
  s.w.Put(earlier, "[Default Applications]\naudio/midi=a.desktop\n");
  s.Register();
  s.MakeDefault();
  const auto other = s.shell.OtherDefault();
  ASSERT_TRUE(other);
  EXPECT_EQ(other->id, "a.desktop");
  EXPECT_EQ(other->file, earlier);
  // The desktop does not use ours, but they stand in our list: Restore has them to take back.
  EXPECT_FALSE(s.shell.IsDefaultMidiPlayer());
  // Being the default and holding associations are separate questions: here the first is false and
  // the second true until Restore.
  EXPECT_TRUE(s.shell.HoldsOwnAssociations());
  EXPECT_TRUE(s.shell.RestoreMidiAssociations().mid);
  EXPECT_FALSE(s.shell.HoldsOwnAssociations());
}

// Where the entries cannot be written, no default names them: the user's list stays as it was, and
// the refusal says why. Entries an earlier version left there that claim MIDI files are named.
TEST(DefaultPlayer, EntriesThatCannotBeWrittenBecomeNoDefault) {
  Shell s;
  s.w.InstallOther("a.desktop");
  const std::string mine = "[Default Applications]\naudio/midi=a.desktop\n";
  s.w.Put(s.desktop.MimeAppsPath(), mine);
  // A plain file where the applications folder belongs makes every write of an entry fail.
  s.w.Put(s.desktop.ApplicationsDir(), "not a folder");
  std::string error;
  EXPECT_FALSE(s.shell.RegisterDocumentClass(s.exe, "PNG", &error));
  // The refusal puts its own words before the error, and the error names the path of the main
  // entry.
  EXPECT_EQ(s.shell.refusal(), "its desktop entry cannot be written: " + error);
  EXPECT_NE(error.find(s.desktop.EntryPath(kMainEntryId)), std::string::npos) << error;
  // After a refused registration, setting the default throws before it touches the list or writes
  // a backup.
  EXPECT_THROW(s.MakeDefault(), std::runtime_error);
  EXPECT_EQ(s.MimeApps(), mine);
  EXPECT_FALSE(s.HasBackup(kOldMidKeyFile));
  EXPECT_TRUE(s.shell.staleEntries().empty());

  Shell old;
  const std::string entry = old.desktop.EntryPath(kMailEntryId);
  old.w.Put(entry, "[Desktop Entry]\nType=Application\nName=T\nExec=t M %f\nMimeType=audio/x-midi;\n");
  // This entry claims a type too, but not a MIDI one, so only the mail entry is listed next.
  old.w.Put(old.desktop.EntryPath(kMainEntryId), "[Desktop Entry]\nType=Application\nMimeType=text/plain;\n");
  EXPECT_EQ(old.desktop.EntriesClaimingMidi(), std::vector<std::string>{entry});
  // Registering writes the entries anew without MimeType lines, which leaves none to report as
  // stale.
  old.Register();  // rewritten: they claim nothing any more
  EXPECT_TRUE(old.shell.refusal().empty());
  EXPECT_TRUE(old.shell.staleEntries().empty());
}

// Readers differ on a repeated key (gio takes the last line, xdg-mime the first): every line becomes
// ours, and Restore gives each line back what it held.
TEST(DefaultPlayer, ARepeatedDefaultsGroupIsChangedWhereTheDesktopReadsIt) {
  Shell s({}, "tw-bin");
  s.w.InstallOther("a.desktop");
  s.w.InstallOther("b.desktop");
  s.Register();
  // The same key twice in two groups: gio uses b.desktop, the last, and xdg-mime a.desktop, the
  // first.
  const std::string before = "[Default Applications]\naudio/midi=a.desktop\n"
                             "[Default Applications]\naudio/midi=b.desktop\n";
  s.w.Put(s.desktop.MimeAppsPath(), before);
  EXPECT_FALSE(s.shell.IsDefaultMidiPlayer());
  s.MakeDefault();
  // The player the desktop used, then each line's own.
  EXPECT_EQ(s.Backup(kOldMidKeyFile), "b.desktop\r\na.desktop\r\nb.desktop\r\n");
  EXPECT_TRUE(s.shell.IsDefaultMidiPlayer());
  EXPECT_TRUE(s.GioSaysDefault());
  std::string out;
  s.w.Run({"xdg-mime", "query", "default", "audio/midi"}, &out);
  EXPECT_EQ(out, "tunewright.desktop\n");
  EXPECT_EQ(s.MimeApps().find("a.desktop"), std::string::npos) << s.MimeApps();

  EXPECT_TRUE(s.shell.RestoreMidiAssociations().mid);
  EXPECT_EQ(s.MimeApps(), before);
}

// Each case puts something at the list's path that cannot be read and written back faithfully. The
// call must fail with the file and the reason, and leave the list, the backup and the registry as
// they were.
TEST(DefaultPlayer, AMimeAppsListItCannotRewriteChangesNothing) {
  struct Bad {
    const char* name;
    // Creates the obstacle at the given path, after Register, so that the list is the only thing
    // wrong.
    std::function<void(const std::string& path)> make;
    const char* reason;  // shown after the file's path
  };
  // Opening a fifo to read waits for a writer, so the kind of file has to be checked first. The
  // byte e9 starts a longer UTF-8 sequence but a line end follows it, which makes the text
  // invalid. The last list is one byte over the limit.
  const std::vector<Bad> bad = {
      {"Folder", [](const std::string& p) { std::filesystem::create_directories(p); }, "not a regular file"},
      {"Fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "not a regular file"},
      {"NotUtf8", [](const std::string& p) { WriteBytes(p, "[Default Applications]\n# caf\xe9\n"); },
       "not UTF-8 text"},
      {"TooLarge", [](const std::string& p) { WriteBytes(p, std::string(kMaxMimeAppsBytes + 1, '#')); },
       "file too large"},
  };
  for (const auto& b : bad) {
    Shell s;
    s.Register();
    b.make(s.desktop.MimeAppsPath());
    const std::string before = s.MimeApps();
    // Caught by hand because the whole message is compared; reaching ADD_FAILURE means that
    // nothing was thrown.
    try {
      s.shell.AssociateExtension(".mid", s.shell.BackupPath(".mid"));
      ADD_FAILURE() << b.name << ": no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "Unable to save key data for .mid: " + s.desktop.MimeAppsPath() + ": " + b.reason)
          << b.name;
    }
    EXPECT_EQ(s.MimeApps(), before) << b.name;
    EXPECT_FALSE(s.HasBackup(kOldMidKeyFile)) << b.name;
    // The registry must not name our class either, or it would disagree with the unchanged list.
    EXPECT_FALSE(s.registry.ReadString("HKEY_CLASSES_ROOT\\.mid", "")) << b.name;
  }
}

// Each line would damage the list or name no entry: a blank, a group heading, an equals sign, a
// missing .desktop ending, and a name of 258 characters, more than the 255 bytes a Linux file name
// may have. The restore reports false and leaves our defaults in place.
TEST(DefaultPlayer, ABackupThatIsNoDesktopIdIsNotWrittenBack) {
  for (const std::string& line :
       std::vector<std::string>{"a b.desktop", "[Default Applications]", "a.desktop=x", "evil",
                                std::string(250, 'a') + ".desktop"}) {
    Shell s;
    s.Register();
    s.MakeDefault();
    WriteBytes(JoinPath(s.appDir, kOldMidKeyFile), line + "\r\n");
    // Without this backup Restore has nothing to do for .rmi, so any change to the list would come
    // from the .mid line.
    std::filesystem::remove(JoinPath(s.appDir, kOldRmiKeyFile));
    const std::string before = s.MimeApps();
    EXPECT_FALSE(s.shell.RestoreMidiAssociations().mid) << line;
    EXPECT_EQ(s.MimeApps(), before) << line;
  }
}

// Restoring with nothing saved must not create a mimeapps.list as a side effect.
TEST(DefaultPlayer, RestoreWithoutBackupRestoresNothing) {
  Shell s;
  s.Register();
  const auto r = s.shell.RestoreMidiAssociations();
  EXPECT_FALSE(r.mid);
  EXPECT_FALSE(r.rmi);
  EXPECT_FALSE(FileExists(s.desktop.MimeAppsPath()));
}

// The steps run one after another on the same Shell, so each starts from what the last one left:
// minimized, then normal, then off, then off again. The minimized start differs only by the
// argument X, and the entry and the Run value must change together.
TEST(LaunchAtLogin, WritesOrRemovesTheEntryAndTheRunValue) {
  struct Step {
    bool normal, minimized;
    std::optional<std::string> exec;  // the autostart entry's Exec line; nullopt: no entry
    std::optional<std::string> run;
  };
  Shell s;
  // The Run value puts the path in plain double quotes, while the Exec line has its own escaping
  // rules, which matter here because the path holds a dollar sign.
  const std::string q = "\"" + s.exe + "\"";
  const std::string execQ = ExecArgument(s.exe);
  const std::vector<Step> steps = {
      {false, true, "Exec=" + execQ + " X", q + " X"},
      {true, false, "Exec=" + execQ, q},
      {false, false, std::nullopt, std::nullopt},
      {false, false, std::nullopt, std::nullopt},  // "Not" again, with nothing left to remove
  };
  for (const auto& step : steps) {
    std::string error;
    ASSERT_TRUE(s.shell.SetLaunchOnWinStart(step.normal, step.minimized, s.exe, &error)) << error;
    const std::string entry = ReadBytes(s.desktop.AutostartPath());
    if (step.exec) {
      // The line ends on both sides make this a match of the whole line; without the last one, the
      // normal start would also match an entry left over with X.
      EXPECT_NE(entry.find("\n" + *step.exec + "\n"), std::string::npos) << entry;
    } else {
      EXPECT_FALSE(FileExists(s.desktop.AutostartPath()));
    }
    EXPECT_EQ(s.registry.ReadString(kRunKey, kRunValueName), step.run);
  }
}

// The folder for the entry cannot be made because a file has its name. The Run value must then
// stay unset, so that the registry does not claim a start at login that the desktop will not
// perform.
TEST(LaunchAtLogin, AnAutostartThatIsAFileFailsWithItsName) {
  Shell s;
  s.w.Put(s.w.dir.file("config/autostart"), "not a folder");
  std::string error;
  EXPECT_FALSE(s.shell.SetLaunchOnWinStart(false, true, s.exe, &error));
  EXPECT_NE(error.find(s.desktop.AutostartPath()), std::string::npos) << error;
  EXPECT_FALSE(s.registry.ReadString(kRunKey, kRunValueName));
}

}  // namespace
}  // namespace tw
