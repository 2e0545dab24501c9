#pragma once
// Text rules of the library files: UTF-8 in memory; a short string on disk holds Windows-1252 (one
// byte a character, as the files of the Windows version do) where its text has a place there and
// those bytes cannot be read as UTF-8, else UTF-8 cut at a character boundary; bytes that are not
// UTF-8 read as Windows-1252; case folding of the ASCII letters only.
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
// Writing cuts the text to N bytes of its stored encoding and zeroes every byte after it.
void WriteShortString(uint8_t* field, size_t n, std::string_view text);
// The text a field of N bytes gives back once the value is written to it, for comparing a candidate
// with stored values (trimming is the caller's rule). At most 3 N bytes: a character of Windows-1252
// is at most 3 bytes of UTF-8.
std::string StoredForm(std::string_view text, size_t n);
inline constexpr size_t StoredFormMaxBytes(size_t n) { return 3 * n; }
// True when a field of N bytes cannot hold the whole text, so that its stored form lost characters.
bool CutWhenStored(std::string_view text, size_t n);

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
