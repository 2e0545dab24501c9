#pragma once
// Text rules of the library files: UTF-8 in memory and on disk, short strings cut at a character
// boundary, bytes that are not UTF-8 (files of the Windows version) read as Windows-1252, and case
// folding of the ASCII letters only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes as UTF-8; the five unassigned bytes map to U+FFFD.
std::string Cp1252ToUtf8(std::string_view bytes);

// Stored bytes as UTF-8: kept when they are valid UTF-8, else read as Windows-1252.
std::string DecodeStoredText(std::string_view bytes);

// The longest prefix of text that has at most maxBytes bytes and ends on a character boundary.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

// A short string of N characters: a length byte and N bytes, N + 1 in all.
// Reading takes min(length byte, N) bytes, never running into the next field.
std::string ReadShortString(const uint8_t* field, size_t n);
// Writing cuts the text to N bytes at a character boundary and zeroes every byte after it.
void WriteShortString(uint8_t* field, size_t n, std::string_view text);
// The form in which a value is stored in a field of N bytes, for comparing a candidate with stored
// values (cut at a character boundary; trimming is the caller's rule).
std::string StoredForm(std::string_view text, size_t n);

char AsciiLower(char c);
char AsciiUpper(char c);
std::string AsciiLowerCopy(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// <0, 0, >0 as byte order after folding a-z to A-Z (so "Zeta" < "_x"), the order the stored lists were sorted in; other
// bytes compare by their unsigned value.
int CompareIgnoreAsciiCase(std::string_view a, std::string_view b);
std::string AsciiUpperCopy(std::string_view text);

// Trims blanks and control characters (bytes up to 0x20) from both ends, so texts typed or stored with stray blanks compare as the user reads them.
std::string Trim(std::string_view text);

}  // namespace tw
