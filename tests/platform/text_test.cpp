#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(ShortString, WriteCutsAtCharacterBoundaryAndZeroesTheRest) {
  uint8_t field[6];
  std::memset(field, 0xAA, sizeof field);
  // "abcd" + e-acute (2 bytes) is 6 bytes; N = 5 must not split the e-acute.
  WriteShortString(field, 5, "abcd\xC3\xA9");
  EXPECT_EQ(field[0], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 1), 4), "abcd");
  EXPECT_EQ(field[5], 0);

  uint8_t cat[41];
  const std::string name41(41, 'x');
  WriteShortString(cat, 40, name41);
  EXPECT_EQ(ReadShortString(cat, 40), std::string(40, 'x'));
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
