/*
 * Joins an artist's two names into one "Last, First" text and splits such a text again at its
 * first comma.
 */
#include "store/artistname.h"

#include "platform/text.h"

namespace tw {

std::string JoinArtistName(std::string_view firstName, std::string_view lastName) {
  std::string out = Trim(Trim(lastName) + ", " + Trim(firstName));
  // No first name: "Smith" becomes "Smith," and loses the comma. No last name: ", Bob" keeps it,
  // so SplitArtistName still reads Bob as the first name.
  const size_t comma = out.find(',');
  if (comma != std::string::npos && comma + 1 == out.size()) out.pop_back();
  return out;
}

void SplitArtistName(std::string_view text, std::string& firstName, std::string& lastName) {
  firstName.clear();
  lastName.clear();
  const std::string t = Trim(text);
  if (t.empty() || t == ",") return;
  const size_t comma = t.find(',');
  if (comma == std::string::npos) {
    lastName = t;
    return;
  }
  lastName = t.substr(0, comma);
  firstName = t.substr(comma + 1);
}

}  // namespace tw
