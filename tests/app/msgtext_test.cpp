/*
 * Checks that the two-character sequence \n becomes a line break only in a message's own text,
 * never in quoted text, and that copying strings replaces the destination.
 */
#include "app/msgtext.h"

#include <gtest/gtest.h>

#include "app/stringlist.h"

namespace tw {
namespace {

TEST(MsgText, LineBreaksOnlyInTheProgramsOwnWording) {
  // The path holds that sequence twice, in \new and \notes, so converting the joined message would
  // split it.
  const MsgText t = MsgText::Own("Cannot read\\n").quote("C:\\new\\notes.mid").own("\\nTry again.");
  EXPECT_EQ(t.str(), "Cannot read\nC:\\new\\notes.mid\nTry again.");
  EXPECT_EQ(MsgText::Own("a\\").str(), "a\\");  // a lone backslash at the end stays
  EXPECT_EQ(MsgText::Quote("x\\ny").str(), "x\\ny");
}

TEST(CopyStrings, ReplacesAndCounts) {
  std::vector<std::string> dest{"9", "8"};
  EXPECT_EQ(CopyStrings({"1", "2", "3"}, dest), 3);
  EXPECT_EQ(dest, (std::vector<std::string>{"1", "2", "3"}));
  // An empty source still clears the three strings left from before.
  EXPECT_EQ(CopyStrings({}, dest), 0);
  EXPECT_TRUE(dest.empty());
}

}  // namespace
}  // namespace tw
