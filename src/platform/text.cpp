#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace tw {

namespace {

// Length of the UTF-8 sequence that starts at text[i], or 0 when it is not a valid one; its code
// point in *codePoint.
size_t Utf8SequenceLength(std::string_view text, size_t i, uint32_t* codePoint = nullptr) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    if (codePoint) *codePoint = b0;
    return 1;
  }
  size_t len;
  uint32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  if (codePoint) *codePoint = cp;
  return len;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// The Windows-1252 byte of a character, or -1 when it has none. U+0080 to U+009F have none: those
// bytes read as other characters.
int Cp1252ByteOf(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (size_t i = 0; i < std::size(kCp1252High); ++i) {
    if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The Windows-1252 bytes of the first maxChars characters of text, with the number of text's bytes
// they stand for; nothing when one of those characters has no place there.
std::optional<std::string> AsCp1252(std::string_view text, size_t maxChars, size_t* used) {
  std::string out;
  size_t i = 0;
  while (i < text.size() && out.size() < maxChars) {
    uint32_t cp = 0;
    const size_t len = Utf8SequenceLength(text, i, &cp);
    const int byte = len == 0 ? -1 : Cp1252ByteOf(cp);
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
    i += len;
  }
  *used = i;
  return out;
}

// The bytes a field of n holds for text; *cut tells whether characters were left out. Windows-1252
// keeps one character a byte, as in the files of the Windows version, but only where every stored
// character has a place there and the bytes cannot be taken for UTF-8: the reader tries UTF-8 first.
// Otherwise the field holds UTF-8, cut at a character boundary.
std::string EncodeField(std::string_view text, size_t n, bool* cut) {
  size_t used = 0;
  if (auto cp1252 = AsCp1252(text, n, &used); cp1252 && !IsValidUtf8(*cp1252)) {
    *cut = used < text.size();
    return std::move(*cp1252);
  }
  const std::string_view utf8 = CutUtf8(text, n);
  *cut = utf8.size() < text.size();
  // The cut may have dropped what had no place: the same stored text then takes the same bytes as
  // when it is written again, so a field read and written back does not change.
  if (*cut) {
    if (auto cp1252 = AsCp1252(utf8, n, &used); cp1252 && !IsValidUtf8(*cp1252)) return std::move(*cp1252);
  }
  return std::string(utf8);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = Utf8SequenceLength(bytes, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else if (b < 0xA0) {
      const uint16_t cp = kCp1252High[b - 0x80];
      AppendUtf8(out, cp != 0 ? cp : 0xFFFD);
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string DecodeStoredText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp1252ToUtf8(bytes);
}

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  // Step back over continuation bytes so that no character is split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string ReadShortString(const uint8_t* field, size_t n) {
  const size_t len = std::min<size_t>(field[0], n);
  return DecodeStoredText(std::string_view(reinterpret_cast<const char*>(field + 1), len));
}

void WriteShortString(uint8_t* field, size_t n, std::string_view text) {
  bool cut = false;
  const std::string bytes = EncodeField(text, n, &cut);
  std::memset(field, 0, n + 1);
  field[0] = static_cast<uint8_t>(bytes.size());
  std::memcpy(field + 1, bytes.data(), bytes.size());
}

std::string StoredForm(std::string_view text, size_t n) {
  // Most stored texts are plain ASCII that fits: they are their own stored form.
  if (text.size() <= n && IsAscii(text)) return std::string(text);
  bool cut = false;
  return DecodeStoredText(EncodeField(text, n, &cut));
}

bool CutWhenStored(std::string_view text, size_t n) {
  if (text.size() <= n) return false;  // no encoding takes more bytes than UTF-8
  bool cut = false;
  EncodeField(text, n, &cut);
  return cut;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AsciiUpperCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareIgnoreAsciiCase(a, b) == 0;
}

int CompareIgnoreAsciiCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string Trim(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace tw
