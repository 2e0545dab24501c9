/*
 * Cleans a title into one file-name component and numbers names that would clash, comparing them
 * by their lower-cased copies.
 */
#include "share/titlenames.h"

#include <algorithm>

#include "platform/text.h"

namespace tw {

std::string TitleToFileName(std::string_view title) {
  std::string name;
  name.reserve(title.size());
  for (char c : title) {
    // Bytes from 0x80 up must not look negative, or the control-character test would replace UTF-8
    // letters where char is signed.
    const auto u = static_cast<unsigned char>(c);
    const bool bad = u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                     c == '"' || c == '<' || c == '>' || c == '|';
    name += bad ? '_' : c;
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty() || std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) return "_";
  return name;
}

void UniqueNames::Reserve(std::string_view name) {
  if (!Taken(name)) taken_.push_back(AsciiLowerCopy(name));
}

bool UniqueNames::Taken(std::string_view name) const {
  const std::string folded = AsciiLowerCopy(name);
  return std::find(taken_.begin(), taken_.end(), folded) != taken_.end();
}

std::string UniqueNames::Next(std::string_view base, std::string_view extension) {
  std::string candidate = std::string(base) + std::string(extension);
  // The plain name counts as the first, so numbering starts at 2; with "A.mid" and "a (2).mid"
  // taken, base "A" gives "A (3).mid".
  for (int n = 2; Taken(candidate); ++n) {
    candidate = std::string(base) + " (" + std::to_string(n) + ")" + std::string(extension);
  }
  // Recorded at once, so the same base asked for again gets the next number.
  taken_.push_back(AsciiLowerCopy(candidate));
  return candidate;
}

}  // namespace tw
