/*
 * Writes, reads and removes the per-user files by which a desktop learns of the program: desktop
 * entries, an icon, a MIME package, an autostart entry and lines in mimeapps.list. XdgPaths
 * settles the folders, and DesktopFiles builds its paths from them. Install compares the wanted
 * bytes with those on disk, replaces what differs and starts a cache tool for a changed folder;
 * Uninstall goes the other way. mimeapps.list is instead loaded into a MimeAppsFile, edited line
 * by line and saved whole, and a failed load must end that sequence. Cache tools run as child
 * processes, whose starts and pids stay in globals under one mutex until WaitForDesktopTools
 * collects them.
 */
#include "platform/desktopfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/fileio.h"
#include "platform/text.h"

extern char** environ;

namespace tw {

namespace {

// HOME counts only when it is absolute; an empty or relative one gives way to the password
// database, and "/" is the last resort.
std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// An absolute folder from the environment, else the fallback.
std::string XdgDir(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : fallback;
}

// Empty pieces are dropped: "a::b:" gives {"a", "b"}, and an empty text gives no piece at all.
// Callers lean on this when they call front() on a piece without a check.
std::vector<std::string> SplitList(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t pos = 0;
  // "<=" lets pos stand at the very end of the text; the step to end + 1 then carries it past the
  // end, which stops the loop.
  while (pos <= text.size()) {
    size_t end = text.find(sep, pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) out.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// Relative folders are dropped one by one, and the fallback steps in only when none is left:
// "share:/opt/share" gives just "/opt/share".
std::vector<std::string> XdgDirList(const char* name, std::vector<std::string> fallback) {
  const char* v = std::getenv(name);
  std::vector<std::string> out;
  if (v) {
    for (auto& d : SplitList(v, ':')) {
      if (d.front() == '/') out.push_back(std::move(d));
    }
  }
  return out.empty() ? fallback : out;
}

bool StatOf(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return StatOf(path, st) && S_ISREG(st.st_mode);
}

// Modification time in nanoseconds; -1 when the file is missing.
long long MTimeNs(const std::string& path) {
  struct stat st {};
  if (!StatOf(path, st)) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Wants a '/' that is neither first nor last, so "audio/" and "/midi" fail, as does an empty text.
// Types read from the system's files pass through here before they become keys in mimeapps.list.
bool IsMimeTypeName(std::string_view t) {
  const size_t slash = t.find('/');
  if (slash == 0 || slash == std::string_view::npos || slash + 1 == t.size() || t.size() > 127) return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '+' || c == '-' || c == '_' || c == '/';
  });
}

// The type of the <mime-type> element around the first "*.rmi" glob of a package, "" when none.
std::string RmiTypeInPackage(std::string_view xml) {
  // For each quoting style only the first hit is looked at; when a check on it fails, the search
  // goes on with the other style, not with a later glob.
  for (const char* pattern : {"\"*.rmi\"", "'*.rmi'"}) {
    const size_t at = xml.find(pattern);
    if (at == std::string_view::npos) continue;
    // The nearest opening tag before the glob is taken as its element. In <mime-type
    // type="audio/x"> with open at 0, "type=" is found at 11, the quote at 16 and the value at 17
    // up to the closing quote at 24, 7 characters.
    const size_t open = xml.rfind("<mime-type", at);
    if (open == std::string_view::npos) continue;
    const size_t attr = xml.find("type=", open + 10);
    // An attribute found beyond the glob belongs to some later element. The check also keeps attr
    // + 5 inside the text, as the glob still follows.
    if (attr == std::string_view::npos || attr > at) continue;
    const char quote = xml[attr + 5];
    if (quote != '"' && quote != '\'') continue;
    const size_t end = xml.find(quote, attr + 6);
    if (end == std::string_view::npos || end > at) continue;
    const std::string_view type = xml.substr(attr + 6, end - attr - 6);
    if (IsMimeTypeName(type)) return std::string(type);
  }
  return {};
}

// A new file in the same folder renamed over the old one: readers see the old or the new bytes.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
  // mkstemp overwrites the six X in place, so temp holds the real name afterwards. Being in the
  // same folder keeps the rename within one file system.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    if (error) *error = ErrnoText(errno);
    return false;
  }
  // mkstemp makes the file readable by its owner alone; the mode is widened before the rename, so
  // the final name never shows up with the narrow one.
  bool ok = ::fchmod(fd, 0644) == 0;
  // A write may take only part of the bytes, so done moves on by what was taken. An interrupted
  // call is repeated; a result of 0 counts as a failure, which keeps the loop from spinning.
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close stands first in the expression so that the descriptor is given back even after a failed
  // write.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    if (error) *error = ErrnoText(errno);
    ::unlink(temp.c_str());
  }
  return ok;
}

// Guards gSpawning and gTools; gToolsChanged is signalled under it when a start has finished,
// whether it worked or not.
std::mutex gToolsMutex;
std::condition_variable gToolsChanged;
int gSpawning = 0;          // tools whose start is under way
std::vector<pid_t> gTools;  // tools started and not yet seen ending

constexpr size_t kMaxPackageBytes = 64 * 1024 * 1024;

}  // namespace

XdgPaths XdgPaths::FromEnvironment() {
  XdgPaths x;
  const std::string home = HomeDir();
  x.dataHome = XdgDir("XDG_DATA_HOME", JoinPath(home, ".local/share"));
  x.configHome = XdgDir("XDG_CONFIG_HOME", JoinPath(home, ".config"));
  x.dataDirs = XdgDirList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
  x.configDirs = XdgDirList("XDG_CONFIG_DIRS", {"/etc/xdg"});
  // "ubuntu:GNOME" gives {"ubuntu", "gnome"}; MimeAppsLookupFiles puts these names in front of
  // "-mimeapps.list", in this order.
  if (const char* d = std::getenv("XDG_CURRENT_DESKTOP")) {
    for (const auto& name : SplitList(d, ':')) x.desktops.push_back(AsciiLowerCopy(name));
  }
  return x;
}

// The checks run in order and the first that fails gives the reason; a null reason is accepted.
bool PathFitsLauncher(std::string_view path, std::string* reason) {
  const auto refuse = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (path.empty() || path.front() != '/') return refuse("the program's path is not absolute");
  if (!IsValidUtf8(path)) return refuse("the program's path is not valid UTF-8");
  // The bytes are compared as unsigned: with a signed char, the bytes of non-ASCII letters would
  // be negative and fall under 0x20.
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f) return refuse("the program's path holds a control character");
    if (c == '"') return refuse("the program's path holds a double quote");
    if (c == '%') return refuse("the program's path holds a percent sign");
  }
  return true;
}

std::string ExecArgument(std::string_view path) {
  // A path without reserved characters stays bare: xdg-mime takes the Exec key's first word as it
  // stands to check that the program exists, and would not find a quoted one.
  if (path.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string_view::npos) return std::string(path);
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // Two layers of escaping, in this order: first for the quoted argument, then for the key file.
  // /opt/a $b/tw becomes "/opt/a \$b/tw" and is stored as "/opt/a \\$b/tw"; one backslash in the
  // path ends up as four.
  return KeyFileString(quoted);
}

std::string KeyFileString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The bare suffix ".desktop" is refused, as something must stand before it. With no '/' among the
// accepted characters, an id read from a list stays a plain file name when IsInstalled joins it to
// a folder.
bool IsDesktopId(std::string_view id) {
  constexpr std::string_view kSuffix = ".desktop";
  if (id.size() <= kSuffix.size() || id.size() > 255 || id.substr(id.size() - kSuffix.size()) != kSuffix) {
    return false;
  }
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

// ---- MimeAppsFile ----

bool MimeAppsFile::Load(const std::string& path, std::string* error) {
  // Cleared before any check, so a refused file leaves the object empty, just as a missing one
  // does. SaveMimeApps takes an empty object as an order to delete the file, so a caller must stop
  // when this returns false.
  lines_.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    if (error) *error = path + ": " + ErrnoText(errno);
    return false;
  }
  // stat follows a symbolic link, so a link to a regular file passes. The test comes before the
  // read because opening something like a named pipe could block.
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = path + ": not a regular file";
    return false;
  }
  std::string text;
  if (!ReadFileCapped(path, kMaxMimeAppsBytes, text, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  if (!IsValidUtf8(text)) {
    if (error) *error = path + ": not UTF-8 text";
    return false;
  }
  LoadText(text);
  return true;
}

// Splits so that Text() joins the same bytes again: "a\r\nb" becomes {"a", "\r\n"} and {"b", ""}.
// A text that ends in a newline gets no extra empty line after it.
void MimeAppsFile::LoadText(std::string_view text) {
  lines_.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    // Only the last line may have an empty ending. Set and EraseKeyLines keep that rule; an empty
    // ending further up would join two lines in Text().
    if (nl == std::string_view::npos) {
      lines_.push_back({std::string(text.substr(pos)), ""});
      break;
    }
    std::string_view body = text.substr(pos, nl - pos);
    const bool cr = !body.empty() && body.back() == '\r';
    if (cr) body.remove_suffix(1);
    lines_.push_back({std::string(body), cr ? "\r\n" : "\n"});
    pos = nl + 1;
  }
}

std::string MimeAppsFile::Text() const {
  std::string out;
  for (const auto& l : lines_) out += l.text + l.eol;
  return out;
}

// The first line's ending decides for lines that are added, also in a file that mixes both kinds;
// an empty file gets "\n".
std::string MimeAppsFile::Eol() const {
  return !lines_.empty() && lines_.front().eol == "\r\n" ? "\r\n" : "\n";
}

// A range is opened up to the end of the file and cut short at the next header. For [A], x=1, [B],
// [A], y=2 the group A gives {1,2} and {4,5}. The header is the line at begin - 1, so begin is at
// least 1.
std::vector<std::pair<size_t, size_t>> MimeAppsFile::GroupRanges(std::string_view group) const {
  const std::string header = "[" + std::string(group) + "]";
  std::vector<std::pair<size_t, size_t>> ranges;
  bool inside = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string t = Trim(lines_[i].text);
    // A line that starts with '[' ends the group before it, even when it is not a well-formed
    // header.
    if (t.empty() || t.front() != '[') continue;
    if (inside) ranges.back().second = i;
    inside = t == header;
    if (inside) ranges.push_back({i + 1, lines_.size()});
  }
  return ranges;
}

// Keys are compared whole and with their case. The indices come out in ascending order, and each
// line found holds a '=', which Get and GetAll count on when they cut the value without a check.
// They go stale as soon as a line is added or erased.
std::vector<size_t> MimeAppsFile::KeyLines(std::string_view group, std::string_view key) const {
  std::vector<size_t> found;
  for (const auto& [begin, end] : GroupRanges(group)) {
    for (size_t i = begin; i < end; ++i) {
      const std::string& t = lines_[i].text;
      const size_t eq = t.find('=');
      if (eq != std::string::npos && Trim(std::string_view(t).substr(0, eq)) == key) found.push_back(i);
    }
  }
  return found;
}

std::optional<std::string> MimeAppsFile::Get(std::string_view group, std::string_view key) const {
  const std::vector<size_t> found = KeyLines(group, key);
  if (found.empty()) return std::nullopt;
  const std::string& t = lines_[found.back()].text;
  // The cut is at the first '=', so a value with further ones stays whole: "k=a=b" gives "a=b".
  return Trim(std::string_view(t).substr(t.find('=') + 1));
}

void MimeAppsFile::Set(std::string_view group, std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=" + std::string(value);
  const std::vector<size_t> found = KeyLines(group, key);
  // Only the text is replaced; each line keeps its own ending.
  for (size_t i : found) lines_[i].text = text;
  if (!found.empty()) return;
  const std::string eol = Eol();
  const auto ranges = GroupRanges(group);
  if (ranges.empty()) {
    // Without this ending the new header would be glued to the file's last line and not be read as
    // a header.
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol;
    lines_.push_back({"[" + std::string(group) + "]", eol});
    lines_.push_back({std::move(text), eol});
    return;
  }
  // Into the group's last copy, which is the one readers take, after its last line that is not
  // blank, so a blank line before the next group stays there.
  const auto [begin, end] = ranges.back();
  // In a group that is empty or all blank, at comes down to begin, and lines_[at - 1] is then the
  // header itself.
  size_t at = end;
  while (at > begin && Trim(lines_[at - 1].text).empty()) --at;
  Line line{std::move(text), eol};
  // The group ends the file without a newline, so the new line takes over the missing ending:
  // "[G]\na=1" with b=2 added becomes "[G]\na=1\nb=2".
  if (lines_[at - 1].eol.empty()) {
    lines_[at - 1].eol = eol;
    line.eol.clear();
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

bool MimeAppsFile::Remove(std::string_view group, std::string_view key) {
  std::vector<size_t> gone = KeyLines(group, key);
  if (gone.empty()) return false;
  EraseKeyLines(group, std::move(gone));
  return true;
}

std::vector<std::string> MimeAppsFile::GetAll(std::string_view group, std::string_view key) const {
  std::vector<std::string> values;
  for (size_t i : KeyLines(group, key)) {
    const std::string& t = lines_[i].text;
    values.push_back(Trim(std::string_view(t).substr(t.find('=') + 1)));
  }
  return values;
}

// Values are matched to lines by position, so this key must not be edited between GetAll and this
// call. The count check notices only a different number of lines, not a different order.
bool MimeAppsFile::SetEach(std::string_view group, std::string_view key,
                           const std::vector<std::optional<std::string>>& values) {
  const std::vector<size_t> found = KeyLines(group, key);
  if (values.size() != found.size()) return false;
  std::vector<size_t> gone;
  for (size_t n = 0; n < found.size(); ++n) {
    if (values[n]) {
      lines_[found[n]].text = std::string(key) + "=" + *values[n];
    } else {
      gone.push_back(found[n]);
    }
  }
  // Erased last, in one go: taking a line out inside the loop would shift the indices still to
  // come in found.
  if (!gone.empty()) EraseKeyLines(group, std::move(gone));
  return true;
}

// The indices must be distinct lines inside the group's ranges, as KeyLines gives them; the count
// for each copy below rests on that.
void MimeAppsFile::EraseKeyLines(std::string_view group, std::vector<size_t> gone) {
  const auto eraseLine = [this](size_t i) {
    // When the file's unterminated last line goes, the line before it becomes the last and loses
    // its ending in turn: "[G]\na=1\nb=2" without b is "[G]\na=1".
    const bool lastWithoutEnding = lines_[i].eol.empty();
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    if (lastWithoutEnding && i > 0 && i == lines_.size()) lines_[i - 1].eol.clear();
  };
  // A copy of the group that held nothing but these lines goes with them.
  for (const auto& [begin, end] : GroupRanges(group)) {
    // With [G] at 4, k=1 at 5 and [H] at 6, the range is {5,6}; one line held out of one sends
    // header 4 along. A comment or blank line in the copy keeps the header. Headers added here do
    // not upset later counts, as a header lies outside the ranges.
    const auto held = std::count_if(gone.begin(), gone.end(), [&](size_t i) { return i >= begin && i < end; });
    if (held > 0 && static_cast<size_t>(held) == end - begin) gone.push_back(begin - 1);
  }
  // From the back, so the lines still to go keep their places.
  std::sort(gone.rbegin(), gone.rend());
  for (size_t i : gone) eraseLine(i);
}

// ---- our added associations ----

namespace {

// The order here is the order in which missing ids are appended, hence the order of our entries in
// the list.
constexpr const char* kOwnEntryIds[] = {kMainEntryId, kMailEntryId, kZipEntryId};

bool IsOwnEntryId(std::string_view id) {
  return std::find(std::begin(kOwnEntryIds), std::end(kOwnEntryIds), id) != std::end(kOwnEntryIds);
}

// The ids of a list value ("a.desktop;b.desktop;"), trimmed, without empty ones.
std::vector<std::string> ListIds(std::string_view value) {
  std::vector<std::string> ids;
  for (const auto& part : SplitList(value, ';')) {
    std::string id = Trim(part);
    if (!id.empty()) ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace

void AddOwnAssociations(MimeAppsFile& apps, std::string_view type) {
  const std::vector<std::string> lines = apps.GetAll(kAddedAppsGroup, type);
  // No line for the type yet: one new line names all three entries, each id closed by ';'.
  if (lines.empty()) {
    std::string value;
    for (const char* id : kOwnEntryIds) value += std::string(id) + ";";
    apps.Set(kAddedAppsGroup, type, value);
    return;
  }
  std::vector<std::optional<std::string>> values;
  for (const std::string& line : lines) {
    const std::vector<std::string> held = ListIds(line);
    // Starts from the line as it is and appends what it lacks, with a ';' first if the last id has
    // none: "a.desktop" becomes
    // "a.desktop;tunewright.desktop;tunewright-mail.desktop;tunewright-zip.desktop;". A second run
    // finds the ids held and adds nothing.
    std::string value = line;
    for (const char* id : kOwnEntryIds) {
      if (std::find(held.begin(), held.end(), id) != held.end()) continue;
      if (!value.empty() && value.back() != ';') value += ';';
      value += std::string(id) + ";";
    }
    values.emplace_back(std::move(value));
  }
  apps.SetEach(kAddedAppsGroup, type, values);
}

bool RemoveOwnAssociations(MimeAppsFile& apps, std::string_view type) {
  bool changed = false;
  std::vector<std::optional<std::string>> values;
  for (const std::string& line : apps.GetAll(kAddedAppsGroup, type)) {
    const std::vector<std::string> held = ListIds(line);
    // A line without our ids still gets its place in values, because SetEach wants one value for
    // each line in the order of GetAll.
    if (std::none_of(held.begin(), held.end(), IsOwnEntryId)) {
      values.emplace_back(line);  // as it stands, byte for byte
      continue;
    }
    changed = true;
    // Rebuilt from the foreign ids alone: "tunewright.desktop;a.desktop" becomes "a.desktop;".
    // When none is left, nullopt has SetEach erase the line.
    std::string value;
    for (const std::string& id : held) {
      if (!IsOwnEntryId(id)) value += id + ";";
    }
    values.push_back(value.empty() ? std::nullopt : std::optional<std::string>(value));
  }
  if (changed) apps.SetEach(kAddedAppsGroup, type, values);
  return changed;
}

// ---- DesktopFiles ----

DesktopFiles::DesktopFiles(XdgPaths xdg)
    : runTool([](const std::vector<std::string>& argv) { StartDesktopTool(argv); }), xdg_(std::move(xdg)) {}

std::string DesktopFiles::ApplicationsDir() const {
  return JoinPath(xdg_.dataHome, "applications");
}
// The id is joined as it comes; IsInstalled tests foreign ids with IsDesktopId before it gets
// here.
std::string DesktopFiles::EntryPath(std::string_view id) const {
  return JoinPath(ApplicationsDir(), id);
}
std::string DesktopFiles::MimeDir() const {
  return JoinPath(xdg_.dataHome, "mime");
}
std::string DesktopFiles::MimePackagePath() const {
  return JoinPath(MimeDir(), "packages/tunewright.xml");
}
std::string DesktopFiles::IconPath() const {
  return JoinPath(xdg_.dataHome, "icons/hicolor/256x256/apps/tunewright.png");
}
std::string DesktopFiles::AutostartPath() const {
  return JoinPath(xdg_.configHome, "autostart/tunewright.desktop");
}
std::string DesktopFiles::MimeAppsPath() const {
  return JoinPath(xdg_.configHome, "mimeapps.list");
}

// The type of a "*.rmi" line ("weight:type:glob[:flags]") of a compiled glob list, "" when none.
std::string RmiTypeInGlobs(std::string_view globs) {
  size_t pos = 0;
  while (pos < globs.size()) {
    size_t end = globs.find('\n', pos);
    if (end == std::string_view::npos) end = globs.size();
    const std::string_view line = globs.substr(pos, end - pos);
    pos = end + 1;
    // In "50:audio/x-rmid:*.rmi" a is 2 and b is 15, so the type is the 12 characters between them
    // and the glob starts at 16.
    const size_t a = line.find(':');
    const size_t b = a == std::string_view::npos ? a : line.find(':', a + 1);
    if (b == std::string_view::npos || line.front() == '#') continue;
    // Without a flags field the inner find gives npos; the length is then still far beyond the
    // line, and substr stops at its end.
    const std::string_view glob = line.substr(b + 1, line.find(':', b + 1) - b - 1);
    const std::string_view type = line.substr(a + 1, b - a - 1);
    if (EqualsIgnoreAsciiCase(glob, "*.rmi") && IsMimeTypeName(type)) return std::string(type);
  }
  return {};
}

std::string DesktopFiles::SystemRmiType() const {
  // Only the system's folders are searched, not dataHome, where Install puts our own package; the
  // program's own answer is thus not taken for the system's.
  for (const auto& dir : xdg_.dataDirs) {
    // The compiled list holds every package of the folder and is a fraction of their size.
    std::string globs;
    if (ReadFileCapped(JoinPath(dir, "mime/globs2"), kMaxPackageBytes, globs)) {
      // A glob list that could be read settles the folder, even when it names no type for *.rmi;
      // the packages are a substitute for a list that could not be read.
      std::string type = RmiTypeInGlobs(globs);
      if (!type.empty()) return type;
      continue;
    }
    const std::string packages = JoinPath(dir, "mime/packages");
    DIR* d = ::opendir(packages.c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) names.push_back(name);
    }
    ::closedir(d);
    // readdir gives names in no set order; sorting makes the same package win on each run when
    // several name the glob.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      std::string xml;
      if (!ReadFileCapped(JoinPath(packages, name), kMaxPackageBytes, xml)) continue;
      std::string type = RmiTypeInPackage(xml);
      if (!type.empty()) return type;
    }
  }
  return {};
}

std::string DesktopFiles::RmiType() const {
  // An empty string in systemRmiType_ means that Install looked and found none, while nullopt
  // means it has not run. Until then each call searches the folders again.
  std::string system = systemRmiType_ ? *systemRmiType_ : SystemRmiType();
  return system.empty() ? std::string(kOwnRmiMimeType) : system;
}

// An id other than the mail or zip one gets the main entry's text. The result has to depend on the
// arguments alone: Install compares it with the file byte by byte, and a changing part would force
// a rewrite and a cache run each time.
std::string DesktopFiles::EntryText(std::string_view id, std::string_view exePath,
                                    std::string_view iconPath) {
  std::string name = "Tunewright";
  std::string letter = "P";
  bool hidden = false;
  if (id == kMailEntryId) {
    name = "Tunewright: send as email";
    letter = "M";
    hidden = true;
  } else if (id == kZipEntryId) {
    name = "Tunewright: zip into database";
    letter = "Z";
    hidden = true;
  }
  std::string t = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + name + "\n";
  t += "GenericName=MIDI player\nComment=Play and collect MIDI music\n";
  // The letter is the program's first argument and the file its second, as in
  // "Exec=/opt/tunewright P %f" for the main entry.
  t += "Exec=" + ExecArgument(exePath) + " " + letter + " %f\n";
  t += "Icon=" + KeyFileString(iconPath) + "\n";
  t += "Terminal=false\n";
  t += "Categories=AudioVideo;Audio;Player;\n";
  // The mail and zip entries stay out of the menus but can still be named in associations.
  if (hidden) t += "NoDisplay=true\n";
  return t;
}

// The two matches are nested, so both must hold: "RIFF" at offset 0 and "RMID" at offset 8. Other
// RIFF files, which share the first four bytes, do not match.
std::string DesktopFiles::MimePackageText() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"audio/x-rmid\">\n"
         "    <comment>RIFF MIDI music</comment>\n"
         "    <sub-class-of type=\"application/x-riff\"/>\n"
         "    <magic priority=\"60\">\n"
         "      <match type=\"string\" offset=\"0\" value=\"RIFF\">\n"
         "        <match type=\"string\" offset=\"8\" value=\"RMID\"/>\n"
         "      </match>\n"
         "    </magic>\n"
         "    <glob pattern=\"*.rmi\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string DesktopFiles::AutostartText(std::string_view exePath, bool minimized, std::string_view iconPath) {
  std::string t = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tunewright\n";
  t += "Exec=" + ExecArgument(exePath) + (minimized ? " X\n" : "\n");
  t += "Icon=" + KeyFileString(iconPath) + "\n";
  t += "Terminal=false\n";
  return t;
}

FileSync DesktopFiles::WriteIfChanged(const std::string& path, std::string_view bytes, std::string* error,
                                      bool durable) {
  std::string old;
  // The new size serves as the cap for the read, since a longer old file cannot be equal anyway. A
  // failed read just leads to a rewrite.
  if (IsRegularFile(path) && ReadFileCapped(path, bytes.size(), old) && old == bytes)
    return FileSync::Unchanged;
  const std::string folder = ExtractFilePath(path);
  if (!ForceDirectories(folder)) {
    if (error) *error = path + ": " + ErrnoText(errno);
    return FileSync::Failed;
  }
  std::string why;
  if (durable ? !AtomicWriteFile(path, bytes, &why) : !ReplaceFile(path, bytes, &why)) {
    if (error) *error = path + ": " + why;
    return FileSync::Failed;
  }
  return FileSync::Written;
}

// Goes on after a failure so that one unwritable file does not hold up the others; error keeps the
// first reason, and the result is false if a write failed.
bool DesktopFiles::Install(std::string_view exePath, std::string_view iconPng, std::string* error) {
  bool ok = true;
  const auto sync = [&](const std::string& path, std::string_view bytes) {
    std::string why;
    // Made again from the program whenever they differ, so a crash costs nothing: no flush needed.
    const FileSync r = WriteIfChanged(path, bytes, &why, false);
    if (r == FileSync::Failed) {
      if (ok && error) *error = why;
      ok = false;
    }
    return r;
  };
  const std::string icon = IconPath();
  // Without icon bytes the step is skipped and an icon already on disk stays; the entries name its
  // path either way.
  if (!iconPng.empty()) sync(icon, iconPng);

  // Searched afresh on each Install, so a type the system has gained or lost since is noticed;
  // RmiType and MidiTypes use this result from here on.
  systemRmiType_ = SystemRmiType();
  const std::string& system = *systemRmiType_;
  bool appsChanged = false;
  long long newestEntry = -1;
  entryError_.clear();
  for (const char* id : {kMainEntryId, kMailEntryId, kZipEntryId}) {
    const std::string path = EntryPath(id);
    std::string why;
    const FileSync r = WriteIfChanged(path, EntryText(id, exePath, icon), &why, false);
    if (r == FileSync::Failed) {
      if (entryError_.empty()) entryError_ = why;
      if (ok && error) *error = why;
      ok = false;
    }
    appsChanged |= r == FileSync::Written;
    // A missing file counts as -1. A missing cache is therefore older than any entry that exists,
    // while with no entry at all -1 < -1 is false and no tool is started.
    newestEntry = std::max(newestEntry, MTimeNs(path));
  }
  // A cache older than the entries (a tool killed half-way) is brought up to date as well.
  if (appsChanged || MTimeNs(JoinPath(ApplicationsDir(), "mimeinfo.cache")) < newestEntry) {
    runTool({"update-desktop-database", ApplicationsDir()});
  }

  const std::string package = MimePackagePath();
  bool mimeChanged = false;
  if (system.empty()) {
    mimeChanged = sync(package, MimePackageText()) == FileSync::Written;
    mimeChanged |= MTimeNs(JoinPath(MimeDir(), "mime.cache")) < MTimeNs(package);
  } else if (::unlink(package.c_str()) == 0) {
    mimeChanged = true;
  }
  if (mimeChanged) runTool({"update-mime-database", MimeDir()});
  return ok;
}

bool DesktopFiles::Uninstall(std::string* error) {
  bool ok = true;
  // True only when a file was really deleted, which is what calls for a cache update. A file
  // already absent is no error but gives false.
  const auto remove = [&](const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    if (errno != ENOENT) {
      if (ok && error) *error = path + ": " + ErrnoText(errno);
      ok = false;
    }
    return false;
  };
  bool apps = false;
  // "|=" calls remove for each of the three ids; a short-circuiting "||" would stop after the
  // first one deleted.
  for (const char* id : {kMainEntryId, kMailEntryId, kZipEntryId}) apps |= remove(EntryPath(id));
  if (apps) runTool({"update-desktop-database", ApplicationsDir()});
  if (remove(MimePackagePath())) runTool({"update-mime-database", MimeDir()});
  remove(IconPath());
  std::string why;
  if (!RemoveAutostart(&why)) {
    if (ok && error) *error = why;
    ok = false;
  }
  return ok;
}

bool DesktopFiles::LoadMimeApps(MimeAppsFile& apps, std::string* error) const {
  return apps.Load(MimeAppsPath(), error);
}

bool DesktopFiles::SaveMimeApps(const MimeAppsFile& apps, std::string* error) const {
  std::string path = MimeAppsPath();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    // Saving ends in a rename, which would put a plain file in the link's place; with the resolved
    // name it is the link's target that gets replaced.
    if (::realpath(path.c_str(), buf)) path = buf;
  }
  if (apps.empty()) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (error) *error = path + ": " + ErrnoText(errno);
    return false;
  }
  if (!ForceDirectories(ExtractFilePath(path))) {
    if (error) *error = path + ": " + ErrnoText(errno);
    return false;
  }
  std::string why;
  if (AtomicWriteFile(path, apps.Text(), &why)) return true;
  if (error) *error = path + ": " + why;
  return false;
}

std::vector<std::string> DesktopFiles::MidiTypes() const {
  std::vector<std::string> types = {kMidiMimeType, kMidiAliasMimeType, RmiType()};
  // Compares contents, not pointers. With no system type RmiType has already given our own, and
  // the list stays at three. A system that files .rmi under audio/midi makes that type appear
  // twice, which is harmless to RemoveOwnDefaults: its second pass finds nothing of ours left.
  if (types.back() != kOwnRmiMimeType) types.push_back(kOwnRmiMimeType);
  return types;
}

bool DesktopFiles::HoldsOwnMidiLines() const {
  MimeAppsFile apps;
  // A file that cannot be loaded also gives false, so false does not prove that our lines are
  // absent.
  if (!LoadMimeApps(apps, nullptr)) return false;
  for (const std::string& type : MidiTypes()) {
    for (const std::string& v : apps.GetAll(kDefaultAppsGroup, type)) {
      if (Trim(v) == kMainEntryId) return true;
    }
    for (const std::string& line : apps.GetAll(kAddedAppsGroup, type)) {
      const std::vector<std::string> ids = ListIds(line);
      if (std::any_of(ids.begin(), ids.end(), IsOwnEntryId)) return true;
    }
  }
  return false;
}

// Returns the full paths of the entry files, not their ids. An entry that is missing or cannot be
// loaded is passed over.
std::vector<std::string> DesktopFiles::EntriesClaimingMidi() const {
  const std::vector<std::string> types = MidiTypes();
  std::vector<std::string> claiming;
  for (const char* id : {kMainEntryId, kMailEntryId, kZipEntryId}) {
    const std::string path = EntryPath(id);
    MimeAppsFile entry;  // a desktop entry is a key file as mimeapps.list is
    if (!IsRegularFile(path) || !entry.Load(path, nullptr)) continue;
    const auto value = entry.Get("Desktop Entry", "MimeType");
    if (!value) continue;
    const std::vector<std::string> named = SplitList(*value, ';');
    if (std::any_of(named.begin(), named.end(), [&](const std::string& t) {
          return std::find(types.begin(), types.end(), Trim(t)) != types.end();
        })) {
      claiming.push_back(path);
    }
  }
  return claiming;
}

bool DesktopFiles::RemoveOwnDefaults(std::string* error) {
  MimeAppsFile apps;
  // Must return here: apps is empty after a refused load, and saving it would delete the user's
  // file.
  if (!LoadMimeApps(apps, error)) return false;
  bool changed = false;
  for (const std::string& type : MidiTypes()) {
    std::vector<std::optional<std::string>> values;
    bool ours = false;
    for (const std::string& v : apps.GetAll(kDefaultAppsGroup, type)) {
      ours |= v == kMainEntryId;
      // Foreign values are passed back in their places, so of a repeated key only the lines that
      // name our entry are erased.
      values.push_back(v == kMainEntryId ? std::nullopt : std::optional<std::string>(v));
    }
    if (ours) changed |= apps.SetEach(kDefaultAppsGroup, type, values);
    changed |= RemoveOwnAssociations(apps, type);
  }
  // Without a change nothing is saved, so the file is not rewritten and a missing one is not
  // created.
  return !changed || SaveMimeApps(apps, error);
}

std::vector<std::string> DesktopFiles::MimeAppsLookupFiles() const {
  std::vector<std::string> folders{xdg_.configHome};
  folders.insert(folders.end(), xdg_.configDirs.begin(), xdg_.configDirs.end());
  folders.push_back(ApplicationsDir());
  for (const auto& d : xdg_.dataDirs) folders.push_back(JoinPath(d, "applications"));
  std::vector<std::string> files;
  // With the desktop "gnome" and the config folder /home/u/.config, the list starts with
  // /home/u/.config/gnome-mimeapps.list, then /home/u/.config/mimeapps.list, then the same pair
  // for the next folder.
  for (const auto& folder : folders) {
    for (const auto& desktop : xdg_.desktops) files.push_back(JoinPath(folder, desktop + "-mimeapps.list"));
    files.push_back(JoinPath(folder, "mimeapps.list"));
  }
  return files;
}

bool DesktopFiles::IsInstalled(std::string_view id) const {
  if (!IsDesktopId(id)) return false;
  if (IsRegularFile(EntryPath(id))) return true;
  for (const auto& d : xdg_.dataDirs) {
    if (IsRegularFile(JoinPath(JoinPath(d, "applications"), id))) return true;
  }
  return false;
}

std::optional<DefaultApp> DesktopFiles::DefaultFor(std::string_view mimeType) const {
  for (const auto& file : MimeAppsLookupFiles()) {
    if (!IsRegularFile(file)) continue;
    MimeAppsFile apps;
    if (!apps.Load(file, nullptr)) continue;
    const auto value = apps.Get(kDefaultAppsGroup, mimeType);
    if (!value) continue;
    // An id that is not installed does not end the search: the next id of the value is tried, then
    // the next file. A leftover default of a removed program is passed over this way.
    for (const auto& id : SplitList(*value, ';')) {
      const std::string trimmed = Trim(id);
      if (IsInstalled(trimmed)) return DefaultApp{trimmed, file};
    }
  }
  return std::nullopt;
}

bool DesktopFiles::WriteAutostart(std::string_view exePath, bool minimized, std::string* error) {
  // Uses the durable write by default, unlike the files of Install, which does not make this one
  // again.
  return WriteIfChanged(AutostartPath(), AutostartText(exePath, minimized, IconPath()), error) !=
         FileSync::Failed;
}

bool DesktopFiles::RemoveAutostart(std::string* error) {
  const std::string path = AutostartPath();
  // ENOTDIR: "autostart" is no folder, so there is no entry in it either.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return true;
  if (error) *error = path + ": " + ErrnoText(errno);
  return false;
}

// ---- cache tools ----

void StartDesktopTool(const std::vector<std::string>& argv) {
  if (argv.empty()) return;
  std::vector<std::string> env;
  // Copied in the caller's thread, so the new thread does not read the environment while another
  // part of the program changes it.
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  {
    std::lock_guard<std::mutex> lock(gToolsMutex);
    // Counted before the thread exists; otherwise a WaitForDesktopTools called right after could
    // find nothing under way and return too early.
    ++gSpawning;
  }
  // The start of a process waits for its exec, which a busy machine makes slow; the window does not
  // wait for it.
  std::thread([argv, env = std::move(env)]() mutable {
    // posix_spawnp wants null-terminated arrays of writable char pointers. These point into args
    // and env, so both must be complete before the pointers are taken and must outlive the call.
    std::vector<std::string> args = argv;
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    std::vector<char*> e;
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    pid_t pid = -1;
    // The result is itself the error number, 0 on success; only then does pid name a child to wait
    // for.
    const int rc = ::posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    std::lock_guard<std::mutex> lock(gToolsMutex);
    // The pid is stored and the count lowered under the same lock, so a waiter sees the tool
    // either as starting or as running, never as neither.
    if (rc == 0) gTools.push_back(pid);
    --gSpawning;
    gToolsChanged.notify_all();
  }).detach();
}

void WaitForDesktopTools(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lock(gToolsMutex);
  // Waits for the starts first, since a pid is known only after its start. On timeout the code
  // still goes on and collects the tools that have already ended.
  gToolsChanged.wait_until(lock, deadline, [] { return gSpawning == 0; });
  for (;;) {
    // WNOHANG gives 0 while the child runs. Its pid means it has ended and is now collected, and
    // -1 that there is no such child to wait for; both take it off the list.
    std::erase_if(gTools, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
    if (gTools.empty() || std::chrono::steady_clock::now() >= deadline) return;
    // Unlocked during the 5 ms pause so that a thread still starting a tool can record its pid;
    // the next sweep then includes it.
    lock.unlock();
    ::usleep(5000);
    lock.lock();
  }
}

}  // namespace tw
