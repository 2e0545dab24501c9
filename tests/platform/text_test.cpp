#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tw {
namespace {

TEST(ShortString, ReadsOnlyItsLengthAndNeverPastTheField) {
  struct Case {
    std::string field;  // length byte + bytes, N = field size - 1
    std::string expected;
  };
  const Case cases[] = {
      {std::string("\x03" "abcXYZ", 7), "abc"},         // bytes after L are ignored
      {std::string("\x00" "abcdef", 7), ""},
      {std::string("\xFF" "abcdef", 7), "abcdef"},      // length above N reads N bytes
      {std::string("\x02" "\xE9" "t", 3), "\xC3\xA9t"}, // Windows-1252 e-acute
      {std::string("\x01" "\x80", 2), "\xE2\x82\xAC"},  // Windows-1252 euro sign
      {std::string("\x02" "\xC3\xA9", 3), "\xC3\xA9"},  // valid UTF-8 kept
  };
  for (const auto& c : cases) {
    const auto* p = reinterpret_cast<const uint8_t*>(c.field.data());
    EXPECT_EQ(ReadShortString(p, c.field.size() - 1), c.expected) << c.expected;
  }
}

TEST(ShortString, WritesWindows1252WhereItHoldsTheTextAndUtf8Otherwise) {
  struct Case {
    const char* name;
    std::string text;
    size_t n;
    std::string field;  // length byte + bytes
    std::string back;   // what reading the field gives
    bool cut;
  };
  const std::string e = "\xC3\xA9";  // e-acute
  const Case cases[] = {
      {"ascii", "abc", 5, "\x03" "abc", "abc", false},
      {"ascii cut", std::string(41, 'x'), 40, "\x28" + std::string(40, 'x'), std::string(40, 'x'), true},
      {"accents keep a byte each", "abcd" + e, 5, "\x05" "abcd\xE9", "abcd" + e, false},
      {"accents cut by characters", e + e + e + e + e + e, 5, "\x05" + std::string(5, '\xE9'),
       e + e + e + e + e, true},
      {"euro sign", "\xE2\x82\xAC" "uro", 4, "\x04" "\x80" "uro", "\xE2\x82\xAC" "uro", false},
      {"Greek has no place: UTF-8 cut at a boundary", "\xCE\xB1\xCE\xB2\xCE\xB3", 5,
       "\x04" "\xCE\xB1\xCE\xB2", "\xCE\xB1\xCE\xB2", true},
      {"one character without a place makes it all UTF-8", e + "\xCE\xB1", 5, "\x04" "\xC3\xA9\xCE\xB1",
       e + "\xCE\xB1", false},
      // "A-tilde, copyright" as Windows-1252 is C3 A9, which reads as UTF-8 "e-acute".
      {"Windows-1252 that reads as UTF-8 is stored as UTF-8", "\xC3\x83\xC2\xA9", 5,
       "\x04" "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9", false},
      {"and cut as UTF-8", "\xC3\x83\xC2\xA9\xC3\xBC", 2, "\x01" "\xC3", "\xC3\x83", true},
      {"C1 controls have no place", "\xC2\x81", 5, "\x02" "\xC2\x81", "\xC2\x81", false},
      {"nor the replacement character", "\xEF\xBF\xBD", 5, "\x03" "\xEF\xBF\xBD", "\xEF\xBF\xBD", false},
      // Cut as UTF-8 for the alpha, what is left is stored as it will be when written again.
      {"a cut text has one stored form", e + e + e + "\xCE\xB1", 5, "\x02" "\xE9\xE9", e + e, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> field(c.n + 1, 0xAA);
    WriteShortString(field.data(), c.n, c.text);
    EXPECT_EQ(std::string(field.begin(), field.begin() + static_cast<long>(c.field.size())), c.field);
    for (size_t i = c.field.size(); i < field.size(); ++i) EXPECT_EQ(field[i], 0) << i;
    EXPECT_EQ(ReadShortString(field.data(), c.n), c.back);
    std::vector<uint8_t> again(c.n + 1);
    WriteShortString(again.data(), c.n, c.back);
    EXPECT_EQ(again, field);
    // Comparisons with stored values see exactly what is read back, and a stored value is its own.
    EXPECT_EQ(StoredForm(c.text, c.n), c.back);
    EXPECT_EQ(StoredForm(c.back, c.n), c.back);
    EXPECT_EQ(CutWhenStored(c.text, c.n), c.cut);
    EXPECT_LE(c.back.size(), StoredFormMaxBytes(c.n));
  }
}

TEST(Text, CaseFoldingTouchesAsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoreAsciiCase("Rock", "rOCK"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase("\xC3\x89MILE", "\xC3\xA9mile"));  // E-acute vs e-acute
  EXPECT_LT(CompareIgnoreAsciiCase("beta", "Gamma"), 0);
  // Letters fold to upper case: "Zeta" < "_x" < "Etude" with E-acute < "etude" with e-acute.
  EXPECT_LT(CompareIgnoreAsciiCase("Zeta", "_x"), 0);
  EXPECT_LT(CompareIgnoreAsciiCase("_x", "\xC3\x89tude"), 0);
  EXPECT_LT(CompareIgnoreAsciiCase("\xC3\x89tude", "\xC3\xA9tude"), 0);
}

TEST(Text, Utf8Validation) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xE2\x82\xAC"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));      // cut short
  EXPECT_EQ(Trim("  a b \t"), "a b");
}

}  // namespace
}  // namespace tw
