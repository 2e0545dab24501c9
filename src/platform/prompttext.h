#pragma once
// A box may show a prompt as its own edit text ("<Select or enter a category>"). The prompt is no
// name, and neither is a text into which the user typed without removing it.
#include <string_view>

namespace tw {

// True when text still holds every character of prompt in order: the prompt itself, or the prompt
// with typed letters among it ("<Select or enter a Scannedcategory>").
inline bool HoldsPrompt(std::string_view text, std::string_view prompt) {
  if (prompt.empty()) return false;
  size_t matched = 0;
  for (const char c : text) {
    if (c == prompt[matched] && ++matched == prompt.size()) return true;
  }
  return false;
}

}  // namespace tw
