/*
 * Table-driven checks of the text helpers behind the list panels: grouped numbers, kilobyte
 * rounding, the totals line and the parsing of key texts. The panel cases feed records through
 * TuneTotals::Add first, so they cover the summing as well as the wording.
 */
#include "store/listpanel.h"

#include <gtest/gtest.h>

#include "store/listfile.h"

namespace tw {
namespace {

TEST(NumberFormat, GroupsThousandsAndPadsToEight) {
  struct Case {
    int64_t value;
    const char* sep;
    const char* text;
  };
  // Eight is a minimum width, sign and separators included: -1,234 gets two spaces, while
  // 1,234,567 is already nine long and is not cut. The last separator takes several bytes in
  // UTF-8.
  const Case cases[] = {
      {0, ",", "       0"},
      {512, ",", "     512"},
      {1234567, ",", "1,234,567"},
      {1000, ".", "   1.000"},
      {-1234, ",", "  -1,234"},
      {123456789012, ",", "123,456,789,012"},
      {1234567, "\u202f", "1\u202f234\u202f567"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumberN(c.value, c.sep), c.text) << c.value;
}

TEST(NumberFormat, KilobytesRoundHalfAwayFromZero) {
  struct Case {
    int64_t bytes, kb;
  };
  // 2500 tells this rule from rounding half to even, which would give 2.
  const Case cases[] = {{0, 0},    {499, 0},  {500, 1},        {1499, 1},
                        {1500, 2}, {2500, 3}, {1234567, 1235}, {-1500, -2}};
  for (const auto& c : cases) EXPECT_EQ(RoundedKilobytes(c.bytes), c.kb) << c.bytes;
}

TEST(PanelText, CountsDurationAndSize) {
  auto totals = [](std::initializer_list<std::pair<int32_t, int32_t>> tunes) {
    TuneTotals t;
    for (const auto& [seconds, size] : tunes) {
      TTuneRec r;
      r.Seconds = seconds;
      r.FileSize = size;
      t.Add(r);
    }
    return t;
  };
  struct Case {
    TuneTotals totals;
    const char* text;
  };
  // A tune with -1 seconds counts as a title but adds no time: 3000 + 661 is 3661 seconds, shown
  // as 1:01:01. The sizes add up to 1500 bytes, which round to 2kb.
  const Case cases[] = {
      {totals({}), "0 titles  ---  0:00  ---  0kb"},
      {totals({{61, 1234567}}), "1 title  ---  1:01  ---  1,235kb"},
      {totals({{-1, 100}}), "1 title  ---  0:00  ---  0kb"},
      {totals({{3000, 500}, {-1, 0}, {661, 1000}}), "3 titles  ---  1:01:01  ---  2kb"},
      // Three 2 GB files: no 32-bit overflow.
      {totals({{1, 2000000000}, {1, 2000000000}, {1, 2000000000}}), "3 titles  ---  0:03  ---  6,000,000kb"},
  };
  for (const auto& c : cases) EXPECT_EQ(PanelText(c.totals, ","), c.text);
}

TEST(KeyTexts, OnlyPositive32BitDecimalsParse) {
  struct Case {
    const char* text;
    bool ok;
    int32_t key;
  };
  const Case cases[] = {{"12", true, 12},
                        {" 7 ", true, 7},
                        {"", false, 0},
                        {"0", false, 0},
                        {"-3", false, 0},
                        {"1e3", false, 0},
                        {"2147483647", true, 2147483647},
                        {"2147483648", false, 0},
                        {"12abc", false, 0},
                        {"+5", false, 0}};
  for (const auto& c : cases) {
    int32_t key = 0;
    EXPECT_EQ(ParseKeyText(c.text, key), c.ok) << c.text;
    // For refused text the test leaves open what key holds.
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.text;
    }
  }
}

}  // namespace
}  // namespace tw
