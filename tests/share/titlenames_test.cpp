/*
 * Checks that a title turns into a single usable file name component, and that equal names are
 * numbered apart without regard to ASCII case.
 */
#include "share/titlenames.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(TitleNames, TitlesBecomeOneSafeComponent) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"Air on G", "Air on G"},      {"../Music.dex", ".._Music.dex"}, {"AC/DC", "AC_DC"},
      {"a\\b", "a_b"},               {"x:*?\"<>|y", "x_______y"},      {"tab\there", "tab_here"},
      {"Trailing. . ", "Trailing"}, {"", "_"},                        {"...", "_"},
      {" ", "_"},                    {"Émile", "Émile"},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleToFileName(c.title), c.name) << c.title;
}

TEST(TitleNames, EqualNamesGetNumbersIgnoringAsciiCase) {
  UniqueNames names;
  // The reserved name holds number 2 before "Same" is first asked for, so the second request skips
  // to (3). The .zip name starts unnumbered, since names clash only with their extension included.
  names.Reserve("Same (2).mid");
  EXPECT_EQ(names.Next("Same", ".mid"), "Same.mid");
  EXPECT_EQ(names.Next("SAME", ".mid"), "SAME (3).mid");
  EXPECT_EQ(names.Next("same", ".mid"), "same (4).mid");
  EXPECT_EQ(names.Next("Same", ".zip"), "Same.zip");
  EXPECT_TRUE(names.Taken("same (2).MID"));
}

}  // namespace
}  // namespace tw
