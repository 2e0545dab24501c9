#include "platform/keptdefaults.h"

#include "platform/desktopfiles.h"
#include "platform/fileio.h"

namespace tw {

bool IsBackupLine(std::string_view line) {
  if (line.size() > 255) return false;
  if (line.empty()) return true;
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

std::optional<std::string> ReadKeptDefault(const std::string& path) {
  constexpr size_t kMaxBackupBytes = 4096;
  if (!FileExists(path)) return std::nullopt;
  std::string text;
  if (!ReadFileCapped(path, kMaxBackupBytes, text)) return std::nullopt;
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!IsBackupLine(line)) return std::nullopt;
  return line;
}

}  // namespace tw
