/*
 * Joins tune keys into newline-ended text and parses such text back, all or nothing: one bad line
 * empties the result.
 */
#include "grid/dragkeys.h"

#include <charconv>
#include <cstdint>

#include "grid/mygrid.h"

namespace tw {

std::string EncodeDragKeys(const TMyStringGrid& grid) {
  std::vector<std::string> keys;
  grid.GetSelectedKeys(keys);
  return EncodeDragKeys(keys);
}

std::string EncodeDragKeys(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) {
    out += k;
    out += '\n';
  }
  return out;
}

bool DecodeDragKeys(std::string_view payload, std::vector<std::string>& keys) {
  keys.clear();
  if (payload.size() > kMaxDragKeysBytes) return false;
  while (!payload.empty()) {
    const size_t end = payload.find('\n');
    const std::string_view line = payload.substr(0, end);
    // A last line without newline still counts: "5\n7" and "5\n7\n" both give 5 and 7.
    payload = end == std::string_view::npos ? std::string_view() : payload.substr(end + 1);
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    // from_chars stops quietly at the first unfit character, so the ptr test is what refuses
    // "12x".
    if (line.empty() || ec != std::errc() || ptr != line.data() + line.size()) {
      keys.clear();
      return false;
    }
    // Writing the number anew gives each key one spelling: "007" becomes "7".
    keys.push_back(std::to_string(value));
  }
  return true;
}

}  // namespace tw
