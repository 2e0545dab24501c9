/*
 * Turns a key's values into the text of a small backup file, reads such a file back with checks,
 * and writes the kept values over the current ones in a MimeAppsFile. The text starts with the
 * last value, the one in effect, and lists all of them after it when there were several. Reading
 * accepts those further lines only if they agree with the first, and PutBackDefault matches them
 * to the present lines by position.
 */
#include "platform/keptdefaults.h"

#include <algorithm>

#include "platform/desktopfiles.h"
#include "platform/fileio.h"

namespace tw {

bool IsBackupLine(std::string_view line) {
  if (line.size() > 255) return false;
  if (line.empty()) return true;
  // One trailing ";" is dropped, so "a;" checks just "a", while "a;;" still hands an empty piece
  // to IsDesktopId.
  if (line.back() == ';') line.remove_suffix(1);
  size_t pos = 0;
  for (;;) {
    const size_t end = line.find(';', pos);
    if (!IsDesktopId(line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos))) {
      return false;
    }
    if (end == std::string_view::npos) return true;
    pos = end + 1;
  }
}

std::string KeptDefaultText(const std::vector<std::string>& values) {
  std::string text = (values.empty() ? std::string() : values.back()) + "\r\n";
  if (values.size() > 1) {
    for (const auto& v : values) text += v + "\r\n";
  }
  return text;
}

std::optional<KeptDefault> ReadKeptDefault(const std::string& path) {
  constexpr size_t kMaxBackupBytes = 64 * 1024;
  if (!FileExists(path)) return std::nullopt;
  std::string text;
  if (!ReadFileCapped(path, kMaxBackupBytes, text)) return std::nullopt;
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  if (lines.empty()) lines.emplace_back();
  if (!IsBackupLine(lines.front())) return std::nullopt;
  KeptDefault kept{lines.front(), {}};
  // Values A and B are kept as B, A, B, so three lines are the least and the last must repeat the
  // first. Otherwise the first line alone counts.
  if (lines.size() >= 3 && lines.back() == lines.front() &&
      std::all_of(lines.begin() + 1, lines.end(), [](const std::string& l) { return IsBackupLine(l); })) {
    kept.lines.assign(lines.begin() + 1, lines.end());
  }
  return kept;
}

bool PutBackDefault(MimeAppsFile& apps, std::string_view type, const KeptDefault& kept, bool onlyOurs) {
  const std::vector<std::string> now = apps.GetAll(kDefaultAppsGroup, type);
  if (now.empty()) {
    if (onlyOurs || kept.value.empty()) return false;
    apps.Set(kDefaultAppsGroup, type, kept.value);
    return true;
  }
  // Positions mean something only when the counts agree. With two lines kept and three standing, a
  // line that changes gets kept.value, or nullopt when that is empty.
  const bool eachLine = kept.lines.size() == now.size();
  std::vector<std::optional<std::string>> values(now.begin(), now.end());
  bool changed = false;
  for (size_t n = 0; n < now.size(); ++n) {
    if (now[n] != kMainEntryId && (onlyOurs || (!eachLine && kept.value.empty()))) continue;
    std::optional<std::string> back;
    if (eachLine) {
      back = kept.lines[n];
    } else if (!kept.value.empty()) {
      back = kept.value;
    }
    if (back != values[n]) {
      values[n] = std::move(back);
      changed = true;
    }
  }
  if (changed) apps.SetEach(kDefaultAppsGroup, type, values);
  return changed;
}

}  // namespace tw
