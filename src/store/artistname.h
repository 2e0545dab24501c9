#pragma once
// The one way the program writes an artist as a single text, "Last, First", and reads such a text
// back into its two names. The artist list keeps the names apart; only dialogs and lists join them.
#include <string>
#include <string_view>

namespace tw {

// Trim(Trim(last) + ", " + Trim(first)); a comma that would end the text is dropped, but only when it
// is the text's first comma (a last name "Smith, Jr" with no first name keeps "Smith, Jr,").
std::string JoinArtistName(std::string_view firstName, std::string_view lastName);
// Splits at the first comma; the parts are not trimmed. A blank text or a lone comma gives two empty
// names, a text without a comma a last name only.
void SplitArtistName(std::string_view text, std::string& firstName, std::string& lastName);

}  // namespace tw
