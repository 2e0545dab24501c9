// The artist text in both directions, and the name dialog's rule.
#include <gtest/gtest.h>

#include "store/artistname.h"
#include "app/library/renamer.h"

namespace tw {
namespace {

// Table-driven checks of two small text rules. The first test joins a first and last name into
// "Last, First", then splits such texts back, in separate tables because the two are not exact
// inverses: joining trims both parts, while splitting keeps the blank after the comma, as in "
// The". The second test feeds the rename rule a text and whether it was entered, and compares the
// outcome.
TEST(ArtistName, JoinAndSplit) {
  struct Join {
    const char *first, *last, *text;
  };
  for (const Join& c : std::initializer_list<Join>{
           {"Johann S.", "Bach", "Bach, Johann S."},
           {"", "Bach", "Bach"},
           {"Johann S.", "", ", Johann S."},
           {"", "", ""},
           {"  The ", " Beatles ", "Beatles, The"},
           {"", "Smith, Jr", "Smith, Jr,"},  // only a first comma at the very end goes
       }) {
    EXPECT_EQ(JoinArtistName(c.first, c.last), c.text) << c.first << "|" << c.last;
  }

  struct Split {
    const char *text, *first, *last;
  };
  for (const Split& c : std::initializer_list<Split>{
           {"Beatles, The", " The", "Beatles"},
           {"Mozart", "", "Mozart"},
           {",", "", ""},
           {"  ,  ", "", ""},
           {"", "", ""},
           {"Bach, Johann, S.", " Johann, S.", "Bach"},
           {"Bach,", "", "Bach"},
           {", Johann S.", " Johann S.", ""},
       }) {
    // Filled beforehand so that a split that leaves an output untouched fails in the rows that
    // expect an empty part.
    std::string first = "x", last = "y";
    SplitArtistName(c.text, first, last);
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
  }
}

TEST(RenamerRule, RefusesAmpersandsAndBlanksTakesTrimmedNames) {
  struct Case {
    const char* text;
    // An ampersand is refused even when this is false, while a good name such as "Jazz" is then
    // left waiting.
    bool entered;
    RenamerOutcome outcome;
    const char* name;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Rock & Roll", true, RenamerOutcome::Refused, ""},
           {"&", false, RenamerOutcome::Refused, ""},
           {"  Jazz  ", true, RenamerOutcome::Accepted, "Jazz"},
           {"   ", true, RenamerOutcome::StayOpen, ""},
           {"", true, RenamerOutcome::StayOpen, ""},
           {"Jazz", false, RenamerOutcome::StayOpen, ""},
       }) {
    const RenamerCheck check = CheckRenamerName(c.text, c.entered);
    EXPECT_EQ(check.outcome, c.outcome) << c.text;
    // The name is compared for accepted rows only, so the empty names in the other rows are
    // placeholders.
    if (c.outcome == RenamerOutcome::Accepted) {
      EXPECT_EQ(check.name, c.name);
    }
  }
}

}  // namespace
}  // namespace tw
