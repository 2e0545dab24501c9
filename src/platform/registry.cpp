/*
 * Stores a tree of registry keys and their values in one text file and keeps nothing in memory
 * between calls. Reading and changing both start by bringing the key to its canonical form, then
 * take a lock on a companion file and parse the whole data file into a sorted map. A change then
 * edits the map, turns it back into text and replaces the file, all under the same exclusive lock,
 * so that two programs writing at once do not lose each other's values. Readers take the lock
 * shared.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/fileio.h"
#include "platform/text.h"

namespace tw {

namespace {

// Serialise writes this line and Parse demands it to the letter, so altering it makes existing
// files count as damaged.
constexpr std::string_view kHeader = "TWREG 1";

struct LessIgnoreCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return CompareIgnoreAsciiCase(a, b) < 0;
  }
};

// The tree is held flat: the map is indexed by full key path, and a parent is known only from the
// path's text.
struct Key {
  std::map<std::string, RegValue, LessIgnoreCase> values;
};
using Data = std::map<std::string, Key, LessIgnoreCase>;

// Leaves no raw tab or line break in a field, so Parse and SplitTabs can cut the text before
// anything is unescaped. A key A\B is stored with its backslash doubled.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Refuses a lone backslash at the end and an unknown letter after one; out then holds only the
// part read so far.
bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Empty fields are kept, since ParseLine counts them: a string value with empty name and text
// still gives five parts. The views point into line and live no longer than its text.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  for (;;) {
    const size_t tab = line.find('\t', pos);
    parts.push_back(line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
    if (tab == std::string_view::npos) return parts;
    pos = tab + 1;
  }
}

// Takes "K, key" or "V, key, name, S or D, text", separated by tabs. A V line creates its key if
// no K line came before it, and a repeated value replaces the earlier one.
bool ParseLine(std::string_view line, Data& data) {
  const auto parts = SplitTabs(line);
  std::string key;
  if (parts.size() < 2 || !Unescape(parts[1], key)) return false;
  if (parts[0] == "K" && parts.size() == 2) {
    data[key];
    return true;
  }
  std::string name, text;
  if (parts[0] != "V" || parts.size() != 5 || !Unescape(parts[2], name) || !Unescape(parts[4], text))
    return false;
  RegValue v;
  if (parts[3] == "S") {
    v.text = text;
  } else if (parts[3] == "D") {
    char* end = nullptr;
    // strtoul reports overflow through errno and does not clear it on success. The separate limit
    // is needed where unsigned long is 64 bits wide: 4294967295 passes, 4294967296 does not.
    errno = 0;
    const unsigned long n = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || n > 0xFFFFFFFFul) return false;
    v.type = RegValue::Type::DWord;
    v.number = static_cast<uint32_t>(n);
  } else {
    return false;
  }
  data[key].values[name] = v;
  return true;
}

// One bad line rejects the whole text, though data may be partly filled by then. Text of no length
// passes as a registry without keys, and the last line may lack its line break.
bool Parse(const std::string& text, Data& data) {
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (first) {
      if (line != kHeader) return false;
      first = false;
    } else if (!line.empty() && !ParseLine(line, data)) {
      return false;
    }
  }
  return true;
}

std::string Serialise(const Data& data) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& [key, k] : data) {
    out += "K\t" + Escape(key) + '\n';
    for (const auto& [name, v] : k.values) {
      const bool dword = v.type == RegValue::Type::DWord;
      out += "V\t" + Escape(key) + '\t' + Escape(name) + (dword ? "\tD\t" : "\tS\t") +
             (dword ? std::to_string(v.number) : Escape(v.text)) + '\n';
    }
  }
  return out;
}

// Holds the file lock for one operation.
class FileLock {
 public:
  // Waits as long as another holder keeps the lock. Since flock belongs to the opened file, a
  // second FileLock on the same path in this process waits too: code holding an exclusive one must
  // not call another Registry method on that path.
  FileLock(const std::string& path, bool exclusive) {
    ForceDirectories(ExtractFilePath(path));
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      // A signal can interrupt the wait, which is then taken up again.
      while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool Load(const std::string& path, Data& data, std::string* error) {
  data.clear();
  // A file that does not exist yet is an empty registry, so the first write can create it.
  if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return true;
  std::string text;
  if (!ReadFileCapped(path, Registry::kMaxFileSize, text, error)) return false;
  if (!Parse(text, data)) {
    if (error) *error = "The registry file " + path + " is damaged";
    return false;
  }
  return true;
}

// Runs change on the loaded data under the exclusive lock and saves the result.
template <typename F>
bool Change(const std::string& path, std::string_view key, std::string* error, F change) {
  // Checked before the lock, so a bad key touches nothing on disk.
  auto canon = CanonicalRegistryKey(key);
  if (!canon) {
    if (error) *error = "Not a registry key: " + std::string(key);
    return false;
  }
  FileLock lock(path, true);
  if (!lock.ok()) {
    if (error) *error = "Cannot lock " + path + ".lock: " + ErrnoText(errno);
    return false;
  }
  Data data;
  // A damaged file ends the change here and is not overwritten with an emptier one.
  if (!Load(path, data, error)) return false;
  if (!change(data, *canon)) return true;  // nothing changed
  return AtomicWriteFile(path, Serialise(data), error);
}

// For A\B\C this adds A, A\B and A\B\C; those already present keep their values. SubKeys depends
// on the parents being there: without A\B it would not list B under A.
void CreateWithParents(Data& data, const std::string& key) {
  for (size_t pos = key.find('\\'); pos != std::string::npos; pos = key.find('\\', pos + 1)) {
    data[key.substr(0, pos)];
  }
  data[key];
}

// The backslash test keeps AB\C from counting as under A, and the length test, made first, keeps
// the index in range.
bool IsUnder(std::string_view key, std::string_view parent) {
  return key.size() > parent.size() + 1 && key[parent.size()] == '\\' &&
         EqualsIgnoreAsciiCase(key.substr(0, parent.size()), parent);
}

}  // namespace

std::optional<std::string> CanonicalRegistryKey(std::string_view key) {
  std::string out;
  size_t pos = 0;
  while (pos < key.size()) {
    size_t end = key.find('\\', pos);
    if (end == std::string_view::npos) end = key.size();
    if (end > pos) {
      if (!out.empty()) out += '\\';
      out.append(key.substr(pos, end - pos));
    }
    pos = end + 1;
  }
  const std::string root = out.substr(0, out.find('\\'));
  for (const char* r : {kHKCR, kHKCU, kHKLM}) {
    if (EqualsIgnoreAsciiCase(root, r)) return std::string(r) + out.substr(root.size());
  }
  return std::nullopt;
}

std::string Registry::DefaultPath() {
  // An override set to nothing counts as unset, and a relative XDG_CONFIG_HOME is passed over.
  if (const char* p = std::getenv("TUNEWRIGHT_REGISTRY"); p && *p) return p;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = JoinPath(home ? home : "/", ".config");
  }
  return JoinPath(JoinPath(base, "tunewright"), "registry");
}

// A bad key, an absent key and an absent value all give nullopt; a damaged file does too, but says
// so in error.
std::optional<RegValue> Registry::Read(std::string_view key, std::string_view name,
                                       std::string* error) const {
  auto canon = CanonicalRegistryKey(key);
  if (!canon) return std::nullopt;
  FileLock lock(path_, false);
  Data data;
  if (!Load(path_, data, error)) return std::nullopt;
  auto k = data.find(*canon);
  if (k == data.end()) return std::nullopt;
  auto v = k->second.values.find(std::string(name));
  if (v == k->second.values.end()) return std::nullopt;
  return v->second;
}

// A number is not converted: a DWord under this name gives nullopt.
std::optional<std::string> Registry::ReadString(std::string_view key, std::string_view name) const {
  auto v = Read(key, name);
  if (!v || v->type != RegValue::Type::String) return std::nullopt;
  return v->text;
}

bool Registry::KeyExists(std::string_view key) const {
  auto canon = CanonicalRegistryKey(key);
  if (!canon) return false;
  FileLock lock(path_, false);
  Data data;
  return Load(path_, data, nullptr) && data.count(*canon) > 0;
}

std::vector<std::string> Registry::ValueNames(std::string_view key) const {
  std::vector<std::string> names;
  auto canon = CanonicalRegistryKey(key);
  FileLock lock(path_, false);
  Data data;
  if (!canon || !Load(path_, data, nullptr)) return names;
  if (auto k = data.find(*canon); k != data.end()) {
    for (const auto& [name, v] : k->second.values) names.push_back(name);
  }
  return names;
}

std::vector<std::string> Registry::SubKeys(std::string_view key) const {
  std::vector<std::string> names;
  auto canon = CanonicalRegistryKey(key);
  FileLock lock(path_, false);
  Data data;
  if (!canon || !Load(path_, data, nullptr)) return names;
  for (const auto& [k, v] : data) {
    // The search starts past the separator, so only direct children remain: for A, the key A\B
    // gives B, while A\B\C has a further backslash and is skipped.
    if (IsUnder(k, *canon) && k.find('\\', canon->size() + 1) == std::string::npos) {
      names.push_back(k.substr(canon->size() + 1));
    }
  }
  return names;
}

bool Registry::CreateKey(std::string_view key, std::string* error) {
  return Change(path_, key, error, [](Data& d, const std::string& k) {
    // An existing key counts as success, without a write.
    if (d.count(k)) return false;
    CreateWithParents(d, k);
    return true;
  });
}

bool Registry::WriteString(std::string_view key, std::string_view name, std::string_view value,
                           std::string* error) {
  return Change(path_, key, error, [&](Data& d, const std::string& k) {
    CreateWithParents(d, k);
    RegValue v;
    v.text = std::string(value);
    // Replaces type and content together, so a former DWord becomes a string. The name keeps the
    // spelling it was first stored with.
    d[k].values[std::string(name)] = v;
    return true;
  });
}

// Handles the batch under one lock with at most one write. The keys are all checked first, so one
// bad key leaves the file as it was.
bool Registry::EnsureStrings(const std::vector<StringValue>& values, std::string* error) {
  std::vector<std::string> keys;
  for (const auto& v : values) {
    auto canon = CanonicalRegistryKey(v.key);
    if (!canon) {
      if (error) *error = "Not a registry key: " + v.key;
      return false;
    }
    keys.push_back(std::move(*canon));
  }
  FileLock lock(path_, true);
  if (!lock.ok()) {
    if (error) *error = "Cannot lock " + path_ + ".lock: " + ErrnoText(errno);
    return false;
  }
  Data data;
  if (!Load(path_, data, error)) return false;
  bool changed = false;
  for (size_t i = 0; i < values.size(); ++i) {
    const auto k = data.find(keys[i]);
    if (k != data.end()) {
      const auto v = k->second.values.find(values[i].name);
      // Only a string with exactly this text, case included, is left alone; a DWord or another
      // text is overwritten.
      if (v != k->second.values.end() && v->second.type == RegValue::Type::String &&
          v->second.text == values[i].value) {
        continue;
      }
    }
    CreateWithParents(data, keys[i]);
    RegValue v;
    v.text = values[i].value;
    data[keys[i]].values[values[i].name] = v;
    changed = true;
  }
  return !changed || AtomicWriteFile(path_, Serialise(data), error);
}

bool Registry::WriteDWord(std::string_view key, std::string_view name, uint32_t value, std::string* error) {
  return Change(path_, key, error, [&](Data& d, const std::string& k) {
    CreateWithParents(d, k);
    RegValue v;
    v.type = RegValue::Type::DWord;
    v.number = value;
    d[k].values[std::string(name)] = v;
    return true;
  });
}

bool Registry::DeleteValue(std::string_view key, std::string_view name, std::string* error) {
  return Change(path_, key, error, [&](Data& d, const std::string& k) {
    auto it = d.find(k);
    // An absent value means no write and still success. The key stays, even with no values left.
    return it != d.end() && it->second.values.erase(std::string(name)) > 0;
  });
}

bool Registry::DeleteKey(std::string_view key, std::string* error) {
  return Change(path_, key, error, [&](Data& d, const std::string& k) {
    bool any = false;
    // Walks the whole map, so it does not matter where subkeys sort. Deleting A\B takes A\B\C
    // along but leaves A and A\BC.
    for (auto it = d.begin(); it != d.end();) {
      if (EqualsIgnoreAsciiCase(it->first, k) || IsUnder(it->first, k)) {
        it = d.erase(it);
        any = true;
      } else {
        ++it;
      }
    }
    return any;
  });
}

}  // namespace tw
