// The desktop files: Exec quoting as launchers read it back, mimeapps.list edits that keep every
// other byte, the default lookup against gio, and installs that write only what changed.
#include "platform/desktopfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "desktop_world.h"
#include "patience.h"
#include "platform/fileio.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::DesktopWorld;
using testing::ReadBytes;
using testing::WriteBytes;

// The Exec arguments of an entry as a launcher splits them: the key file's escapes first, then the
// quoting rules of the Exec key. Written from the rules, not from the writer.
std::vector<std::string> ExecArguments(const std::string& entry) {
  // The leading newline keeps a key such as TryExec= from matching. It counts among the 6
  // characters skipped, and the value runs up to the next newline.
  const size_t at = entry.find("\nExec=");
  const std::string raw = entry.substr(at + 6, entry.find('\n', at + 6) - at - 6);
  std::string value;
  // First pass, the key file's escapes: \s, \n, \t and \r become the characters they stand for,
  // and any other escaped character stands for itself. A backslash in a folder name is written as
  // four: this pass makes them two, the next one makes them one.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      const char n = raw[++i];
      value += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    } else {
      value += raw[i];
    }
  }
  std::vector<std::string> args;
  std::string cur;
  // any tells that an argument has begun. It lets an empty pair of quotes count as an argument
  // while a run of blanks gives none.
  bool quoted = false, any = false;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quoted) {
      // Inside quotes a backslash escapes only the quote, the backtick, the dollar sign and
      // itself; before anything else it is an ordinary character.
      if (c == '\\' && i + 1 < value.size() &&
          std::string_view("\"`$\\").find(value[i + 1]) != std::string::npos) {
        cur += value[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ' ') {
      // Only a blank outside quotes gets here, so "tw bin" in quotes stays one argument.
      if (any) args.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  // The last argument has no blank after it to close it.
  if (any) args.push_back(cur);
  return args;
}

// name becomes part of the test's name, so it may hold only letters and digits; folder is used
// literally as a folder name.
struct QuotingCase {
  const char* name;
  const char* folder;
};

class ExecQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(ExecQuoting, EntryValidatesAndItsPathParsesBack) {
  DesktopWorld w;
  const std::string exe = w.dir.file(GetParam().folder) + "/tunewright";
  std::string reason;
  // The rest makes sense only for a path the program accepts, so a refusal ends the test and shows
  // its reason.
  ASSERT_TRUE(PathFitsLauncher(exe, &reason)) << reason;
  const std::string entry = DesktopFiles::EntryText(kZipEntryId, exe, w.dir.file("icon.png"));
  const std::string path = w.dir.file("tunewright-zip.desktop");
  WriteBytes(path, entry);
  std::string out;
  EXPECT_EQ(w.Run({"desktop-file-validate", path}, &out), 0) << out;
  // The validator can print warnings and still exit with 0, so its output must be empty too.
  EXPECT_EQ(out, "");
  // Exactly three arguments, even when the path has blanks. %f comes through untouched, since it
  // is the launcher that puts the file in its place.
  EXPECT_EQ(ExecArguments(entry), (std::vector<std::string>{exe, "Z", "%f"}));
  const std::string autostart = DesktopFiles::AutostartText(exe, true, w.dir.file("icon.png"));
  // Autostart opens no file, so its entry carries a letter but no %f.
  EXPECT_EQ(ExecArguments(autostart), (std::vector<std::string>{exe, "X"}));
}

// The backslash case is a\b\\c on disk, a single one and a pair, so a writer that merges or halves
// them is caught. The last case mixes blanks, a dollar sign, apostrophes and brackets in one name.
INSTANTIATE_TEST_SUITE_P(Paths, ExecQuoting,
                         ::testing::Values(QuotingCase{"Blank", "tw bin"}, QuotingCase{"Dollar", "a$HOME"},
                                           QuotingCase{"Backtick", "a`id`"},
                                           QuotingCase{"Backslash", "a\\b\\\\c"},
                                           QuotingCase{"Apostrophe", "it's"}, QuotingCase{"Bracket", "[1]"},
                                           QuotingCase{"Accent", "caf\xc3\xa9"},
                                           QuotingCase{"All", "tw bin $x 'q' [1]"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExecQuoting, RefusesWhatNoLauncherCanCarry) {
  // In order: a double quote, a percent sign, a line break, a control character, a byte that is
  // not UTF-8, a relative path and an empty one. Each refusal must also give a reason.
  for (const std::string path :
       {"/a\"b/tw", "/100%/tw", "/a\nb/tw", "/a\x01/tw", "/caf\xe9/tw", "rel/tw", ""}) {
    std::string reason;
    EXPECT_FALSE(PathFitsLauncher(path, &reason)) << path;
    EXPECT_FALSE(reason.empty());
  }
}

// A launcher started through the entry gets exactly the letter and the file, whatever the folder.
TEST(ExecQuoting, GioLaunchPassesTheLetterAndTheFile) {
  for (const std::string folder : {"tw bin $x 'q' [1]", "b\\s`q`"}) {
    DesktopWorld w;
    const std::string exe = w.dir.file(folder) + "/stub";
    const std::string out = w.dir.file("args.out");
    // The stub prints one argument per line into a temporary name and then renames it, so once
    // args.out exists it is complete.
    w.Put(exe,
          "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\n");
    ::chmod(exe.c_str(), 0755);
    const std::string entry = w.dir.file("zip.desktop");
    WriteBytes(entry, DesktopFiles::EntryText(kZipEntryId, exe, w.dir.file("icon.png")));
    // Blanks and brackets in the file name show whether it arrives whole; split at the blank, it
    // would print as more than one line.
    const std::string tune = w.dir.file("x y [1].mid");
    WriteBytes(tune, "MThd");
    std::string log;
    ASSERT_EQ(w.Run({"gio", "launch", entry, tune}, &log), 0) << log;
    // gio may return before the stub has run, so the test waits for the file to appear.
    testing::WaitUntil([&] { return ::access(out.c_str(), F_OK) == 0; }, 30000);
    EXPECT_EQ(ReadBytes(out), "Z\n" + tune + "\n") << folder;
  }
}

TEST(XdgPaths, RelativeOrEmptyValuesGiveTheDefaults) {
  const char* names[] = {"HOME",          "XDG_DATA_HOME",   "XDG_CONFIG_HOME",
                         "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"};
  // An optional keeps a variable that was not set apart from one set to an empty string, so each
  // can be put back as it was.
  std::vector<std::optional<std::string>> saved;
  for (const char* n : names)
    saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_DATA_HOME", "rel/data", 1);
  ::setenv("XDG_CONFIG_HOME", "", 1);
  ::setenv("XDG_DATA_DIRS", "rel:/abs/share::", 1);
  ::setenv("XDG_CONFIG_DIRS", "", 1);
  ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
  // Read while the test values are in place. The environment belongs to the whole process, so it
  // is restored straight afterwards, before any check.
  const XdgPaths x = XdgPaths::FromEnvironment();
  for (size_t i = 0; i < std::size(names); ++i) {
    if (saved[i]) {
      ::setenv(names[i], saved[i]->c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
  // The relative rel/data is ignored, so the default is built from HOME.
  EXPECT_EQ(x.dataHome, "/home/u/.local/share");
  EXPECT_EQ(x.configHome, "/home/u/.config");
  // "rel:/abs/share::" splits into a relative entry, an absolute one and two empty ones, and only
  // the absolute one is kept.
  EXPECT_EQ(x.dataDirs, std::vector<std::string>{"/abs/share"});
  EXPECT_EQ(x.configDirs, std::vector<std::string>{"/etc/xdg"});
  // The names are lowered because they become file prefixes, as in gnome-mimeapps.list.
  EXPECT_EQ(x.desktops, (std::vector<std::string>{"ubuntu", "gnome"}));
}

struct EditCase {
  const char* name;
  const char* before;
  const char* afterSet;  // audio/midi=tunewright.desktop set
};

class MimeAppsEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(MimeAppsEdit, SetKeepsOtherBytesAndRemoveGivesThemBack) {
  const EditCase& c = GetParam();
  MimeAppsFile f;
  f.LoadText(c.before);
  f.Set(kDefaultAppsGroup, "audio/midi", kMainEntryId);
  EXPECT_EQ(f.Text(), c.afterSet);
  EXPECT_EQ(f.Get(kDefaultAppsGroup, "audio/midi"), std::optional<std::string>(kMainEntryId));
  // Remove can restore the old text only where Set added a line. Where the type is already named
  // somewhere in the text, this half is skipped. In the Empty case Remove must also take away the
  // group header that Set had to create.
  if (std::string_view(c.before).find("audio/midi") == std::string_view::npos) {
    EXPECT_TRUE(f.Remove(kDefaultAppsGroup, "audio/midi"));
    EXPECT_EQ(f.Text(), c.before);
  }
}

// A changed or added line takes the file's own line ending, \r\n or \n, and drops the spaces
// around = and the closing semicolon of the value it replaces. Where the last line had no ending,
// the new last line has none either.
INSTANTIATE_TEST_SUITE_P(
    Files, MimeAppsEdit,
    ::testing::Values(
        EditCase{"Empty", "", "[Default Applications]\naudio/midi=tunewright.desktop\n"},
        EditCase{"ReplacedInPlace",
                 "# mine\r\n[Default Applications]\r\naudio/midi = other.desktop;\r\nx/y=z.desktop\r\n",
                 "# mine\r\n[Default Applications]\r\naudio/midi=tunewright.desktop\r\nx/y=z.desktop\r\n"},
        EditCase{"AddedBeforeTheBlankBeforeTheNextGroup",
                 "[Default Applications]\r\nx/y=z.desktop\r\n\r\n[Added "
                 "Associations]\r\naudio/midi=a.desktop;\r\n",
                 "[Default Applications]\r\nx/y=z.desktop\r\naudio/midi=tunewright.desktop\r\n\r\n"
                 "[Added Associations]\r\naudio/midi=a.desktop;\r\n"},
        EditCase{"LastLineWithoutEnding", "[Default Applications]\nx/y=z.desktop",
                 "[Default Applications]\nx/y=z.desktop\naudio/midi=tunewright.desktop"},
        EditCase{"GroupAddedAfterOthers", "[Added Associations]\naudio/midi=a.desktop;\n",
                 "[Added Associations]\naudio/midi=a.desktop;\n[Default "
                 "Applications]\naudio/midi=tunewright.desktop\n"},
        // The desktop reads the last copy of a repeated group (and of a repeated key): all change.
        EditCase{"EveryCopyOfARepeatedGroup",
                 "[Default Applications]\naudio/midi=a.desktop\n[Default Applications]\naudio/midi=b.desktop\n"
                 "audio/midi=c.desktop\n",
                 "[Default Applications]\naudio/midi=tunewright.desktop\n[Default Applications]\n"
                 "audio/midi=tunewright.desktop\naudio/midi=tunewright.desktop\n"},
        EditCase{"AddedToTheLastCopy",
                 "[Default Applications]\nx/y=z.desktop\n[Default Applications]\nu/v=w.desktop\n",
                 "[Default Applications]\nx/y=z.desktop\n[Default Applications]\nu/v=w.desktop\n"
                 "audio/midi=tunewright.desktop\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MimeAppsFile, RemoveTakesTheKeyFromEveryCopy) {
  MimeAppsFile f;
  f.LoadText("[Default Applications]\naudio/midi=tunewright.desktop\n[Added Associations]\nx/y=z.desktop;\n"
             "[Default Applications]\nx/y=z.desktop\naudio/midi=tunewright.desktop\n");
  // The first copy of the group held nothing else, so its header goes as well; the second still
  // has x/y and stays.
  EXPECT_TRUE(f.Remove(kDefaultAppsGroup, "audio/midi"));
  EXPECT_EQ(f.Text(), "[Added Associations]\nx/y=z.desktop;\n[Default Applications]\nx/y=z.desktop\n");
  EXPECT_EQ(f.Get(kDefaultAppsGroup, "audio/midi"), std::nullopt);
  // The result says whether anything was removed, so a second call gives false.
  EXPECT_FALSE(f.Remove(kDefaultAppsGroup, "audio/midi"));
}

// Our verbs follow the user's own ids in each line of the type, and leave each line as it was.
TEST(MimeAppsFile, OurAssociationsFollowTheUsersAndComeOutOfEachLine) {
  // The order in which our ids are added when a line has none of them. In the repeated group the
  // second line already names the mail entry, so it stays where it is and only the other two are
  // appended after it.
  const std::string v = "tunewright.desktop;tunewright-mail.desktop;tunewright-zip.desktop;";
  const struct {
    const char* name;
    std::string before, added, removed;
  } cases[] = {
      {"None", "", "[Added Associations]\naudio/midi=" + v + "\n", ""},
      {"AfterTheUsers", "[Added Associations]\r\naudio/midi=a.desktop;\r\nx/y=z.desktop;\r\n",
       "[Added Associations]\r\naudio/midi=a.desktop;" + v + "\r\nx/y=z.desktop;\r\n",
       "[Added Associations]\r\naudio/midi=a.desktop;\r\nx/y=z.desktop;\r\n"},
      {"EachLineOfARepeatedGroup",
       "[Added Associations]\naudio/midi=a.desktop;\n[Default Applications]\nx/y=z.desktop\n"
       "[Added Associations]\naudio/midi=b.desktop;tunewright-mail.desktop;\n",
       "[Added Associations]\naudio/midi=a.desktop;" + v + "\n[Default Applications]\nx/y=z.desktop\n"
       "[Added Associations]\naudio/midi=b.desktop;tunewright-mail.desktop;tunewright.desktop;"
       "tunewright-zip.desktop;\n",
       "[Added Associations]\naudio/midi=a.desktop;\n[Default Applications]\nx/y=z.desktop\n"
       "[Added Associations]\naudio/midi=b.desktop;\n"},
      {"ListWithoutEnding", "[Added Associations]\naudio/midi=a.desktop\n",
       "[Added Associations]\naudio/midi=a.desktop;" + v + "\n",
       "[Added Associations]\naudio/midi=a.desktop;\n"},
  };
  for (const auto& c : cases) {
    MimeAppsFile f;
    f.LoadText(c.before);
    AddOwnAssociations(f, "audio/midi");
    AddOwnAssociations(f, "audio/midi");  // a second time adds nothing
    EXPECT_EQ(f.Text(), c.added) << c.name;
    // Being listed as an association must not make us the default.
    EXPECT_EQ(f.Get(kDefaultAppsGroup, "audio/midi"), std::nullopt) << c.name;
    EXPECT_TRUE(RemoveOwnAssociations(f, "audio/midi")) << c.name;
    // Only our ids come out: a line left empty goes, and with it a group left empty, as the None
    // case shows. The semicolon that was added after a.desktop in the last case stays.
    EXPECT_EQ(f.Text(), c.removed) << c.name;
    EXPECT_FALSE(RemoveOwnAssociations(f, "audio/midi")) << c.name;
  }
}

TEST(MimeAppsFile, RefusesWhatItWouldNotRewrite) {
  testing::TempDir d;
  const std::string folder = d.file("folder");
  ::mkdir(folder.c_str(), 0700);
  const std::string latin1 = d.file("latin1");
  // \xe9 alone is not valid UTF-8, and it counts even inside a comment line.
  WriteBytes(latin1, "[Default Applications]\n# caf\xe9\n");
  const std::string big = d.file("big");
  // One byte over the limit and otherwise just one long comment line, so the size is all there is
  // to refuse.
  WriteBytes(big, std::string(kMaxMimeAppsBytes + 1, '#'));
  for (const std::string& path : {folder, latin1, big}) {
    MimeAppsFile f;
    std::string error;
    EXPECT_FALSE(f.Load(path, &error)) << path;
    // The message has to name the file, so that the user can find it.
    EXPECT_NE(error.find(path), std::string::npos);
  }
  MimeAppsFile missing;
  // A file that does not exist is no error but an empty start, and the caller may leave out the
  // error text.
  EXPECT_TRUE(missing.Load(d.file("none"), nullptr));
  EXPECT_TRUE(missing.empty());
}

// The lookup finds what gio finds, in the same order of files.
TEST(DefaultLookup, FollowsTheDesktopsOrderAsGioDoes) {
  // An empty expected means that no default is found.
  struct World {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path under the world, text
    std::string expected;
  };
  const std::vector<World> worlds = {
      {"OwnConfig",
       {{"config/mimeapps.list", "[Default Applications]\naudio/midi=b.desktop\n"}},
       "b.desktop"},
      {"NotInstalledSkipped",
       {{"config/mimeapps.list", "[Default Applications]\naudio/midi=gone.desktop;b.desktop;\n"}},
       "b.desktop"},
      {"DesktopSpecificFirst",
       {{"config/mimeapps.list", "[Default Applications]\naudio/midi=b.desktop\n"},
        {"config/gnome-mimeapps.list", "[Default Applications]\naudio/midi=a.desktop\n"}},
       "a.desktop"},
      {"ConfigDirsOnly",
       {{"sysconfig/mimeapps.list", "[Default Applications]\naudio/midi=a.desktop\n"}},
       "a.desktop"},
      {"ConfigHomeBeforeDataDirs",
       {{"sysdata/applications/mimeapps.list", "[Default Applications]\naudio/midi=a.desktop\n"},
        {"data/applications/mimeapps.list", "[Default Applications]\naudio/midi=b.desktop\n"}},
       "b.desktop"},
      {"RepeatedGroupLastCopyCounts",
       {{"config/mimeapps.list",
         "[Default Applications]\naudio/midi=a.desktop\n[Default Applications]\naudio/midi=b.desktop\n"}},
       "b.desktop"},
      {"OtherGroupIsNoDefault",
       {{"config/mimeapps.list", "[Added Associations]\naudio/midi=a.desktop;\n"}},
       ""},
  };
  for (const auto& world : worlds) {
    // A fresh world each time, so no list survives from the case before. The desktop name is what
    // makes gnome-mimeapps.list count.
    DesktopWorld w({"gnome"});
    // Both entries are installed, so the id found tells which file or line won. gone.desktop is
    // never installed, so the lookup has to pass over it to the next id in the list.
    w.InstallOther("a.desktop");
    w.InstallOther("b.desktop");
    for (const auto& [path, text] : world.files) w.Put(w.dir.file(path), text);
    DesktopFiles files(w.xdg);
    const auto found = files.DefaultFor("audio/midi");
    EXPECT_EQ(found ? found->id : "", world.expected) << world.name;
    // gio is asked only where a default is expected; for the last case only our own lookup is
    // checked.
    if (!world.expected.empty()) {
      EXPECT_EQ(w.GioDefault("audio/midi"), world.expected) << world.name;
    }
  }
}

// files is built from w.xdg, so w must be declared before it. The tool hook holds this, so an
// InstallWorld must stay where it was built and not be copied.
struct InstallWorld {
  DesktopWorld w;
  DesktopFiles files{w.xdg};
  std::vector<std::vector<std::string>> tools;
  InstallWorld() {
    // Each call is recorded and also carried out, so the caches that a later Install looks at
    // really exist.
    files.runTool = [this](const std::vector<std::string>& argv) {
      tools.push_back(argv);
      w.Run(argv);
    };
  }
};

// Tells a rewritten file from an untouched one even when the bytes are equal: replacing it by a
// rename changes the inode, writing in place changes the time.
struct FileStamp {
  ino_t inode;
  timespec mtime;
  bool operator==(const FileStamp& o) const {
    return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

// The time is taken with its nanoseconds, since two installs in one test can fall within the same
// second.
FileStamp StampOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {st.st_ino, st.st_mtim};
}

TEST(Install, WritesOnceThenNothingUntilTheProgramMoves) {
  InstallWorld iw;
  const std::string exe = iw.w.dir.file("tw bin/tunewright");
  std::string error;
  ASSERT_TRUE(iw.files.Install(exe, "PNG", &error)) << error;
  // One run for the desktop entries and one for the MIME types.
  EXPECT_EQ(iw.tools.size(), 2u);
  EXPECT_EQ(ReadBytes(iw.files.IconPath()), "PNG");
  const std::vector<std::string> paths = {iw.files.EntryPath(kMainEntryId), iw.files.EntryPath(kMailEntryId),
                                          iw.files.EntryPath(kZipEntryId), iw.files.MimePackagePath(),
                                          iw.files.IconPath()};
  std::vector<FileStamp> before;
  for (const auto& p : paths) before.push_back(StampOf(p));
  // Cleared so that the list shows only what the next Install runs.
  iw.tools.clear();
  ASSERT_TRUE(iw.files.Install(exe, "PNG", &error)) << error;
  EXPECT_TRUE(iw.tools.empty());
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(StampOf(paths[i]), before[i]) << paths[i];

  // Only the program's path changes. The entries contain it and the MIME package does not, so the
  // desktop database alone is rebuilt.
  const std::string moved = iw.w.dir.file("elsewhere/tunewright");
  ASSERT_TRUE(iw.files.Install(moved, "PNG", &error)) << error;
  EXPECT_EQ(iw.tools,
            (std::vector<std::vector<std::string>>{{"update-desktop-database", iw.files.ApplicationsDir()}}));
  // A path without special characters is written without quotes.
  EXPECT_NE(ReadBytes(iw.files.EntryPath(kMainEntryId)).find("Exec=" + moved + " P %f\n"), std::string::npos);
}

TEST(Install, AStaleCacheIsRebuilt) {
  InstallWorld iw;
  std::string error;
  ASSERT_TRUE(iw.files.Install("/opt/tw/tunewright", "", &error)) << error;
  ::unlink(JoinPath(iw.files.MimeDir(), "mime.cache").c_str());
  // The second Install has no file of its own to write, yet it must see that the generated cache
  // is gone and run just the tool that makes it.
  iw.tools.clear();
  ASSERT_TRUE(iw.files.Install("/opt/tw/tunewright", "", &error)) << error;
  EXPECT_EQ(iw.tools, (std::vector<std::vector<std::string>>{{"update-mime-database", iw.files.MimeDir()}}));
}

TEST(Install, RiffMidiFilesGetOurTypeByNameAndByContent) {
  InstallWorld iw;
  std::string error;
  ASSERT_TRUE(iw.files.Install("/opt/tw/tunewright", "", &error)) << error;
  // The length is given because the text contains zero bytes and would otherwise end at the first.
  // The sizes agree: 24 bytes less the 8 of the header are 16, or \x10, and the data chunk holds
  // the 4 bytes of MThd.
  const std::string riff = std::string("RIFF\x10\0\0\0RMIDdata\x04\0\0\0MThd", 24);
  const std::string named = iw.w.dir.file("a.rmi");
  // The content is not RIFF, so only the name can give the type; the other file has no extension,
  // so only its content can.
  WriteBytes(named, "not riff at all\x01\x02");
  const std::string bare = iw.w.dir.file("tune");
  WriteBytes(bare, riff);
  for (const auto& file : {named, bare}) {
    std::string out;
    iw.w.Run({"gio", "info", "-a", "standard::content-type", file}, &out);
    EXPECT_NE(out.find("standard::content-type: audio/x-rmid"), std::string::npos) << file << out;
  }
}

TEST(Install, ASystemTypeForRmiTakesThePlaceOfOurs) {
  // As a package only, and as the compiled glob list that update-mime-database makes of it.
  const std::vector<std::pair<std::string, std::string>> forms = {
      {"sysdata/mime/packages/riffmidi.xml",
       "<mime-info><mime-type type=\"audio/x-riff-midi\"><glob pattern=\"*.rmi\"/></mime-type></mime-info>"},
      {"sysdata/mime/globs2", "# generated\n50:audio/x-riff-midi:*.rmi\n50:audio/midi:*.mid\n"}};
  for (const auto& [file, text] : forms) {
    InstallWorld iw;
    std::string error;
    ASSERT_TRUE(iw.files.Install("/opt/tw/tunewright", "", &error)) << error;
    // Our package must be there first, or its absence after the second Install would prove
    // nothing.
    ASSERT_TRUE(FileExists(iw.files.MimePackagePath()));
    iw.w.Put(iw.w.dir.file(file), text);
    // Install looks at the system's types again on each run: once one of them claims *.rmi, our
    // own package is removed and that type is used instead.
    ASSERT_TRUE(iw.files.Install("/opt/tw/tunewright", "", &error)) << error;
    EXPECT_EQ(iw.files.RmiType(), "audio/x-riff-midi") << file;
    EXPECT_FALSE(FileExists(iw.files.MimePackagePath())) << file;
  }
}

// What the uninstall assistant relies on: everything Install and the autostart wrote goes, and our
// defaults leave a linked mimeapps.list (a managed dotfile) a link with its other lines intact.
TEST(Install, UninstallRemovesOurFilesAndDefaults) {
  InstallWorld iw;
  std::string error;
  ASSERT_TRUE(iw.files.Install("/opt/tw/tunewright", "PNG", &error)) << error;
  ASSERT_TRUE(iw.files.WriteAutostart("/opt/tw/tunewright", true, &error)) << error;
  // The real file lies elsewhere and mimeapps.list is only a link to it, so the edit has to go
  // through the link. Replacing the link by a new file would leave the target as it was.
  const std::string target = iw.w.dir.file("dotfiles/mimeapps.list");
  iw.w.Put(target,
           "[Default Applications]\r\naudio/midi=a.desktop\r\n[Default Applications]\r\n"
           "audio/midi=tunewright.desktop\r\ntext/plain=a.desktop\r\naudio/x-rmid=tunewright.desktop\r\n"
           "[Added Associations]\r\naudio/midi=a.desktop;tunewright.desktop;tunewright-mail.desktop;\r\n"
           "audio/x-rmid=tunewright.desktop;tunewright-mail.desktop;tunewright-zip.desktop;\r\n");
  std::filesystem::create_symlink(target, iw.files.MimeAppsPath());
  iw.tools.clear();

  ASSERT_TRUE(iw.files.Uninstall(&error)) << error;
  // A step of its own after Uninstall, which the test does not expect to touch mimeapps.list. It
  // goes by the value and not just the key: of the two audio/midi defaults, the one naming
  // a.desktop stays.
  ASSERT_TRUE(iw.files.RemoveOwnDefaults(&error)) << error;
  for (const auto& path :
       {iw.files.EntryPath(kMainEntryId), iw.files.EntryPath(kMailEntryId), iw.files.EntryPath(kZipEntryId),
        iw.files.MimePackagePath(), iw.files.IconPath(), iw.files.AutostartPath()}) {
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
  EXPECT_EQ(iw.tools.size(), 2u);
  // In the target, the audio/x-rmid association disappears completely because it named only our
  // entries, while the audio/midi one shrinks to a.desktop; the \r\n endings stay.
  EXPECT_TRUE(std::filesystem::is_symlink(iw.files.MimeAppsPath()));
  // Only the lines naming ours: a repeated key's other line stays, and so do the user's own ids.
  EXPECT_EQ(ReadBytes(target), "[Default Applications]\r\naudio/midi=a.desktop\r\n[Default Applications]\r\n"
                               "text/plain=a.desktop\r\n[Added Associations]\r\naudio/midi=a.desktop;\r\n");
  ASSERT_TRUE(iw.files.Uninstall(&error)) << error;  // a second run finds nothing and is content
}

}  // namespace
}  // namespace tw
