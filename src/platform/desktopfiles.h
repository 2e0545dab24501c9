#pragma once
// The freedesktop side of the shell integration: the desktop entries of the program, its MIME package
// for RIFF MIDI files, its icon, the defaults in mimeapps.list and the autostart entry. The registry
// store holds the same facts in the form other parts of the system read; these files are what
// desktops, file managers and `gio` read. Both the program and the uninstall assistant use this API.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The XDG base folders, from the environment; relative or empty values give the defaults.
struct XdgPaths {
  std::string dataHome;                 // $XDG_DATA_HOME, else ~/.local/share
  std::string configHome;               // $XDG_CONFIG_HOME, else ~/.config
  std::vector<std::string> dataDirs;    // $XDG_DATA_DIRS, else /usr/local/share:/usr/share
  std::vector<std::string> configDirs;  // $XDG_CONFIG_DIRS, else /etc/xdg
  std::vector<std::string> desktops;    // $XDG_CURRENT_DESKTOP, lower case, in order
  static XdgPaths FromEnvironment();
};

inline constexpr const char* kMidiMimeType = "audio/midi";
// The alias of audio/midi: gio resolves it, but xdg-mime and other readers of mimeapps.list take it
// as a type of its own, so a default for MIDI files names both.
inline constexpr const char* kMidiAliasMimeType = "audio/x-midi";
inline constexpr const char* kOwnRmiMimeType = "audio/x-rmid";
inline constexpr const char* kMainEntryId = "tunewright.desktop";
inline constexpr const char* kMailEntryId = "tunewright-mail.desktop";
inline constexpr const char* kZipEntryId = "tunewright-zip.desktop";
inline constexpr const char* kDefaultAppsGroup = "Default Applications";
inline constexpr const char* kAddedAppsGroup = "Added Associations";
// Largest mimeapps.list read; a larger one is never rewritten.
inline constexpr size_t kMaxMimeAppsBytes = 1024 * 1024;

// True when a launcher can carry the path as one Exec argument and the plug-in can read it back out
// of the quoted Open command: absolute, valid UTF-8, no control character, no double quote (it ends
// the quoted path) and no "%" (desktop launchers refuse it, even doubled). Else the reason.
bool PathFitsLauncher(std::string_view path, std::string* reason);
// The path as one Exec argument, as it is stored in the entry file: bare when it holds none of the
// characters an Exec key reserves, else in double quotes with a backslash before '"', '`', '$' and
// '\', then every backslash doubled for the key file's own escaping.
std::string ExecArgument(std::string_view path);
// A key-file string value: backslashes doubled (the value holds no control character).
std::string KeyFileString(std::string_view text);

// A desktop id as a file name: letters, digits, '.', '_', '-', ending in ".desktop", at most 255 bytes.
bool IsDesktopId(std::string_view id);

// mimeapps.list (or any key file) edited without touching its other bytes: line endings, comments,
// other groups and unknown keys stay as they are; a key is replaced on its own line. A group or key
// written more than once is read as the desktop reads it: the last one counts; so Set and Remove
// change every copy.
class MimeAppsFile {
 public:
  // Missing file: empty. Refused (false, error set): not a regular file, unreadable, over
  // kMaxMimeAppsBytes, or not UTF-8.
  bool Load(const std::string& path, std::string* error);
  void LoadText(std::string_view text);
  std::optional<std::string> Get(std::string_view group, std::string_view key) const;
  // Replaces the key's line in place, else adds it at the end of the group, else adds the group.
  void Set(std::string_view group, std::string_view key, std::string_view value);
  // Removes the key's line; a group left without any line goes too. False when there was none.
  bool Remove(std::string_view group, std::string_view key);
  // The value of each of the key's lines, in file order (more than one when the group or the key
  // is repeated; Get gives the last).
  std::vector<std::string> GetAll(std::string_view group, std::string_view key) const;
  // Gives each of the key's lines, as GetAll lists them, its own value; nullopt removes that line
  // (and a copy of the group left without any line). False, and nothing changed, when the count
  // differs from GetAll's.
  bool SetEach(std::string_view group, std::string_view key,
               const std::vector<std::optional<std::string>>& values);
  std::string Text() const;
  bool empty() const { return lines_.empty(); }

 private:
  struct Line {
    std::string text;  // without its ending
    std::string eol;   // "\n", "\r\n" or "" (the last line without ending)
  };
  // [begin, end) of the lines after each header of the group, in file order.
  std::vector<std::pair<size_t, size_t>> GroupRanges(std::string_view group) const;
  // The key's lines in every copy of the group, in file order.
  std::vector<size_t> KeyLines(std::string_view group, std::string_view key) const;
  // Erases these lines of the group's copies, and each copy they leave without any line.
  void EraseKeyLines(std::string_view group, std::vector<size_t> gone);
  std::string Eol() const;
  std::vector<Line> lines_;
};

// Our entries offered for a type (Open With) without being its default: each of the type's lines in
// [Added Associations] gets those of the Play, mail and zip entries it lacks, after the ids it holds,
// so the user's own come first; a line is added when there is none.
void AddOwnAssociations(MimeAppsFile& apps, std::string_view type);
// Takes our entries out of each of the type's lines; a line left without any id goes. False when
// none held one (nothing changed).
bool RemoveOwnAssociations(MimeAppsFile& apps, std::string_view type);

// Where a default came from: the desktop id and the mimeapps.list that named it.
struct DefaultApp {
  std::string id;
  std::string file;
};

enum class FileSync { Unchanged, Written, Failed };

class DesktopFiles {
 public:
  explicit DesktopFiles(XdgPaths xdg);
  const XdgPaths& xdg() const { return xdg_; }

  std::string ApplicationsDir() const;  // $XDG_DATA_HOME/applications
  std::string EntryPath(std::string_view id) const;
  std::string MimeDir() const;          // $XDG_DATA_HOME/mime
  std::string MimePackagePath() const;  // $XDG_DATA_HOME/mime/packages/tunewright.xml
  std::string IconPath() const;         // $XDG_DATA_HOME/icons/hicolor/256x256/apps/tunewright.png
  std::string AutostartPath() const;    // $XDG_CONFIG_HOME/autostart/tunewright.desktop
  std::string MimeAppsPath() const;     // $XDG_CONFIG_HOME/mimeapps.list

  // The type that the MIME database of a folder of $XDG_DATA_DIRS gives "*.rmi" (its compiled glob
  // list, else its packages); "" when none does.
  std::string SystemRmiType() const;
  // Our type for .rmi when the system has none, else the system's (as Install found it, once it ran).
  std::string RmiType() const;

  // The texts of the three entries (main, mail, zip) for an executable and icon. They name no MIME
  // type: an entry that did would be offered for MIDI files, and could become their default, before
  // the user made us the default player; mimeapps.list offers them from then on.
  static std::string EntryText(std::string_view id, std::string_view exePath, std::string_view iconPath);
  static std::string MimePackageText();
  static std::string AutostartText(std::string_view exePath, bool minimized, std::string_view iconPath);

  // Writes the icon, the three entries and the MIME package (or removes ours when the system has a
  // .rmi type), each only when its bytes differ, and updates the caches of the folders that changed
  // (or whose cache is missing or older) through runTool, without waiting. False with error when a
  // file could not be written; what could be written is.
  bool Install(std::string_view exePath, std::string_view iconPng, std::string* error);
  // Why the three entries are not all as the last Install wanted them (the first that could not be
  // written, with the reason); empty when they are.
  const std::string& EntryError() const { return entryError_; }
  // Our entries in ApplicationsDir that name a MIDI type in their MimeType key: an earlier version
  // wrote them so, and the desktop offers them for MIDI files as long as they stand.
  std::vector<std::string> EntriesClaimingMidi() const;
  // Removes what Install wrote and the autostart entry (the uninstall assistant); the defaults in
  // mimeapps.list are RemoveOwnDefaults' to remove.
  bool Uninstall(std::string* error);

  // $XDG_CONFIG_HOME/mimeapps.list, refused as MimeAppsFile::Load refuses it.
  bool LoadMimeApps(MimeAppsFile& apps, std::string* error) const;
  // Saves it atomically (a symbolic link keeps pointing at the file it names); a file left without
  // any line is removed, as it held only what we had added.
  bool SaveMimeApps(const MimeAppsFile& apps, std::string* error) const;
  // Removes the MIDI defaults that name our entry (each line that does; another line of a repeated
  // key stays) and our entries from the MIDI types' added associations. True also when there was none.
  bool RemoveOwnDefaults(std::string* error);
  // True when mimeapps.list names one of our entries for a MIDI type, as its default or among its
  // added associations (lines RemoveOwnDefaults and a restore take out).
  bool HoldsOwnMidiLines() const;
  // The types a MIDI default or association of ours may stand on: audio/midi, its alias, the .rmi
  // type, and our own .rmi type when the system has another (it may have gained one since).
  std::vector<std::string> MidiTypes() const;

  // The first installed desktop id that a [Default Applications] entry names for the type, in the
  // lookup order: $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications,
  // $XDG_DATA_DIRS/applications, in each folder "<desktop>-mimeapps.list" before "mimeapps.list".
  std::optional<DefaultApp> DefaultFor(std::string_view mimeType) const;
  bool IsInstalled(std::string_view id) const;

  // The autostart entry: written (minimized or normal) or removed.
  bool WriteAutostart(std::string_view exePath, bool minimized, std::string* error);
  bool RemoveAutostart(std::string* error);

  // Starts a cache tool with an argument list; the default starts it as a child and does not wait.
  std::function<void(const std::vector<std::string>& argv)> runTool;

  // Writes the file when its bytes differ (parents made as needed), replacing it by rename. Durable:
  // flushed to disk first; files made again from the program at every start need not be.
  static FileSync WriteIfChanged(const std::string& path, std::string_view bytes, std::string* error,
                                 bool durable = true);

 private:
  std::vector<std::string> MimeAppsLookupFiles() const;
  XdgPaths xdg_;
  std::optional<std::string> systemRmiType_;  // found by Install
  std::string entryError_;
};

// Cache tools started by DesktopFiles and not yet ended: waits up to timeoutMs for them (shut-down).
void WaitForDesktopTools(int timeoutMs);
// Starts argv[0] (looked up in PATH) with stdin, stdout and stderr on /dev/null, from a thread of
// its own so that the caller does not wait; a tool that cannot be started is skipped.
void StartDesktopTool(const std::vector<std::string>& argv);

}  // namespace tw
