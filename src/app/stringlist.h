#pragma once
// Key lists travel between the views and the commands as lists of decimal key texts.
#include <string>
#include <vector>

namespace tw {

// Replaces the lines of dest by those of source; returns dest's new line count (0 for an empty source).
inline int CopyStrings(const std::vector<std::string>& source, std::vector<std::string>& dest) {
  dest = source;
  return static_cast<int>(dest.size());
}

}  // namespace tw
