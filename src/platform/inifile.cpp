/*
 * Holds an INI file as a list of lines, each tagged with its section, so that comments, blank
 * lines and unknown text survive a load and a save. Parse fills the list and Text joins it again,
 * ending each line with CRLF whatever the input used. Typed reads pass through Value to FindKey,
 * which splits the line texts anew at each lookup. Typed writes end in WriteString, which changes
 * the list in memory; the disk is not touched until Save.
 */
#include "platform/inifile.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <limits>

#include "platform/fileio.h"
#include "platform/text.h"

namespace tw {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view TrimBlanks(std::string_view s) {
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// "[name]" (blanks allowed around and inside); nullopt for any other line.
std::optional<std::string> HeaderName(std::string_view line) {
  const std::string_view t = TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  // Text after the first "]" is ignored, so "[a] ; note" is the header "a", and "[]" is a header
  // with an empty name.
  const size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(TrimBlanks(t.substr(1, close - 1)));
}

bool IsComment(std::string_view line) {
  const std::string_view t = TrimBlanks(line);
  return !t.empty() && t.front() == ';';
}

// Key and value of a "key=value" line; false for comments and lines without "=".
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  if (IsComment(line)) return false;
  // The first "=" splits, so "a=b=c" has the value "b=c". A header such as "[a=b]" would split
  // too, which is why callers test HeaderName first. Key and value are views into the line and
  // last only as long as its text.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimBlanks(line.substr(0, eq));
  value = TrimBlanks(line.substr(eq + 1));
  return true;
}

// A line break inside a value or a name would split it into two lines and could plant a key.
std::string OneLine(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

}  // namespace

// Takes an optional sign, then an optional "$" or "0x" prefix, then digits, so "-$10" is -16. The
// sign is taken off by hand because from_chars reads an unsigned number here and accepts none.
std::optional<int32_t> ParseIniInteger(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t.front() == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
  // The digits must run to the end: "12abc" gives nullopt, not 12, and so does a number too large
  // for 64 bits.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (base == 16) {
    // Hexadecimal covers the full 32 bits ("$FFFFFFFF" is -1), as colour values are written.
    if (magnitude > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    // Negation is done unsigned, where it wraps by definition: "-$1" becomes 0xFFFFFFFF, which is
    // -1.
    const auto bits = static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(magnitude)
                                                     : static_cast<uint32_t>(magnitude));
    return static_cast<int32_t>(bits);
  }
  const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  // The range of v alone is not enough: 18446744073709551615 turns into -1 as int64_t, and only
  // the test on the magnitude refuses it. "-2147483648" passes, "2147483648" does not.
  if (magnitude > uint64_t{1} << 32 || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(v);
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  std::string section;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    // A header line is tagged with the section it opens, which WriteString relies on to find it.
    // Lines before the first header have an empty section.
    if (auto name = HeaderName(line)) section = *name;
    ini.lines_.push_back({std::string(line), section});
    pos = end;
    // CRLF, a lone CR and a lone LF each end one line. A break at the very end adds no empty line,
    // so "a\r\n" comes back from Text unchanged.
    if (pos < text.size() && text[pos] == '\r') {
      ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    } else if (pos < text.size()) {
      ++pos;  // a lone LF
    }
  }
  return ini;
}

bool IniFile::Load(const std::string& path, std::string* error) {
  // Cleared first, so a failed load leaves an empty object and not the previous contents.
  lines_.clear();
  struct stat st;
  // Only ENOENT counts as an empty file; for other errors the read below fails and supplies the
  // reason.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;  // no file yet: all defaults
  std::string text;
  if (!ReadFileCapped(path, kMaxFileSize, text, error)) return false;
  *this = Parse(text);
  return true;
}

std::string IniFile::Text() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.text;
    out += "\r\n";
  }
  return out;
}

bool IniFile::Save(const std::string& path, std::string* error) const {
  // The rename replaces a symbolic link at path, so a caller that wants the link kept resolves it
  // with FollowLinks first.
  return AtomicWriteFile(path, Text(), error);
}

// Returns the index of the first match, so of duplicate keys the upper one counts. Going by the
// tags, it treats a section split over several headers as one. The index holds until lines_
// changes.
int IniFile::FindKey(std::string_view section, std::string_view key) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!EqualsIgnoreAsciiCase(lines_[i].section, section)) continue;
    std::string_view k, v;
    if (HeaderName(lines_[i].text)) continue;
    if (SplitKeyLine(lines_[i].text, k, v) && EqualsIgnoreAsciiCase(k, key)) return static_cast<int>(i);
  }
  return -1;
}

bool IniFile::SectionExists(std::string_view section) const {
  for (const Line& l : lines_) {
    // Headers are tested, not tags: the empty tag of the leading lines does not make a section.
    if (auto name = HeaderName(l.text); name && EqualsIgnoreAsciiCase(*name, section)) return true;
  }
  return false;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const int i = FindKey(section, key);
  if (i < 0) return std::nullopt;
  std::string_view k, v;
  SplitKeyLine(lines_[static_cast<size_t>(i)].text, k, v);
  // One pair of equal quotes is removed, which lets a value keep its outer blanks; a single quote
  // character alone stays.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  auto v = Value(section, key);
  return v ? *v : std::string(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  auto v = Value(section, key);
  if (!v) return def;
  // A value that does not parse gives the default, just like a missing key.
  return ParseIniInteger(*v).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any number but 0 is true; words such as "yes" do not parse and give the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string sect = OneLine(section);
  const std::string name = OneLine(key);
  const std::string val = OneLine(value);
  // The search uses the cleaned names, the same ones that would be written, so a repeated write
  // finds its own line.
  const int found = FindKey(sect, name);
  if (found >= 0) {
    Line& l = lines_[static_cast<size_t>(found)];
    std::string_view k, v;
    SplitKeyLine(l.text, k, v);
    // k points into l.text, so the new text is built in full before it replaces the old one.
    l.text = std::string(k) + "=" + val;  // keeps the key's spelling as the file has it
    return;
  }
  // After the last key line of the section, so blank lines and comments that close it stay last.
  int insertAt = -1;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!EqualsIgnoreAsciiCase(lines_[i].section, sect)) continue;
    std::string_view k, v;
    const bool header = HeaderName(lines_[i].text).has_value();
    if (header && insertAt < 0) insertAt = static_cast<int>(i) + 1;
    if (!header && SplitKeyLine(lines_[i].text, k, v)) insertAt = static_cast<int>(i) + 1;
  }
  if (insertAt < 0) {
    lines_.push_back({"[" + sect + "]", sect});
    insertAt = static_cast<int>(lines_.size());
  }
  // The new line needs its tag, since nothing is parsed again and FindKey compares tags.
  lines_.insert(lines_.begin() + insertAt, Line{name + "=" + val, sect});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  // Digits, because ReadBool reads through the integer parser.
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace tw
