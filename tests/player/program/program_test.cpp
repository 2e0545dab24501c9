// The program list, its saved form, the shuffle, the play pop-up rule, what the play-list window
// shows, and the transport buttons' truth table.
#include "player/program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "player/programview.h"
#include "player/transport.h"

namespace tw {
namespace {

using Keys = std::vector<std::string>;

// RemoveFromProgram deletes every entry whose trimmed key matches and lowers the index by the
// number of deleted entries at or before it. With "12", " 7", "12", index 2 and key 12, two such
// entries go and the index drops to 0. Because the index moves back when the current title goes,
// the next forward step lands on the title that followed it.
TEST(ProgramList, RemoveKeepsThePositionOnTheSameTitle) {
  struct Case {
    Keys entries;
    int index;
    int32_t key;
    Keys left;
    int indexAfter;
  };
  const Case cases[] = {
      {{"1", "2", "3"}, 1, 2, {"1", "3"}, 0},  // the current title: the one before; next is 3
      {{"1", "2", "3"}, 1, 1, {"2", "3"}, 0},  // a title before: still on 2
      {{"1", "2", "3"}, 1, 3, {"1", "2"}, 1},  // a title after: nothing moves
      {{"12", " 7", "12"}, 2, 12, {" 7"}, 0},  // every occurrence, trimmed keys
      {{"1", "2"}, 0, 1, {"2"}, -1},           // the first title: before the start
      {{"1", "2"}, 0, 9, {"1", "2"}, 0},       // not in the program
  };
  for (const Case& c : cases) {
    ProgramFields f{c.entries, c.index, true};
    TProgram p(f);
    p.RemoveFromProgram(c.key);
    EXPECT_EQ(*f.list, c.left) << c.key;
    EXPECT_EQ(f.index, c.indexAfter) << c.key;
  }
  // Fields without a list are not the same as fields with an empty one: the removal returns 0 and
  // must not create the list.
  ProgramFields none;
  EXPECT_EQ(TProgram(none).RemoveFromProgram(1), 0);
  EXPECT_FALSE(none.list.has_value());
}

TEST(ProgramList, InsertAtTopKeepsOrderAndAppendJoinsTheEnd) {
  // The fields start without a list, so the first insertion has to create it. Each insertion or
  // append returns the new number of entries: 2, then 4, then 5.
  ProgramFields f;
  TProgram p(f);
  EXPECT_EQ(p.InsertAtProgramTop({"5", "6"}), 2);
  // The new block goes in front as a whole and keeps its own order, giving 1, 2, 5, 6 and not 2,
  // 1, 5, 6.
  EXPECT_EQ(p.InsertAtProgramTop({"1", "2"}), 4);
  EXPECT_EQ(p.AppendToProgram({"9"}), 5);
  EXPECT_EQ(*f.list, (Keys{"1", "2", "5", "6", "9"}));
  f.index = 3;
  f.active = true;
  // Erase leaves an empty list in place instead of taking the list away, and it switches the
  // program off.
  p.Erase();
  EXPECT_TRUE(f.list->empty());
  EXPECT_FALSE(f.active);
  EXPECT_EQ(f.index, 3);  // erasing leaves the index where it was
}

// Step returns true only when a forward step runs past the last title with looping off; the index
// still wraps to 0 then. A backward step from the first title wraps to the last and is never
// reported as an end.
TEST(ProgramList, StepAtBothEndsWithAndWithoutLooping) {
  struct Case {
    int index;
    bool forward, looping;
    int after;
    bool endReached;
  };
  // An index outside the list is legal input. From -1 a forward step gives 0, so a fresh program
  // starts at its first title. In a list of three, 7 forward acts like the last title and gives 0,
  // and 9 backward gives 2.
  const Case cases[] = {
      {-1, true, false, 0, false}, {0, true, false, 1, false},  {2, true, false, 0, true},
      {2, true, true, 0, false},   {7, true, false, 0, true},   {0, false, false, 2, false},
      {0, false, true, 2, false},  {2, false, false, 1, false}, {9, false, false, 2, false},
  };
  for (const Case& c : cases) {
    ProgramFields f{Keys{"1", "2", "3"}, c.index, true};
    EXPECT_EQ(TProgram(f).Step(c.forward, c.looping), c.endReached) << c.index << c.forward << c.looping;
    EXPECT_EQ(f.index, c.after) << c.index << c.forward << c.looping;
  }
}

// Forty seeds stand in for chance here, as the rule about the first title must hold for every
// order the generator can produce.
TEST(ProgramList, SeededShuffleNeverLeavesTheFirstTitleFirst) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    std::mt19937 random(seed);
    // With two titles only one order does not begin with "1", so the result is the same for every
    // seed.
    ProgramFields two{Keys{"1", "2"}, 0, true};
    TProgram(two).Shuffle(random);
    EXPECT_EQ(*two.list, (Keys{"2", "1"})) << seed;

    ProgramFields five{Keys{"1", "2", "3", "4", "5"}, 0, true};
    TProgram(five).Shuffle(random);
    EXPECT_NE(five.list->front(), "1") << seed;
    // Sorting the shuffled keys back shows that the shuffle only reorders and neither loses nor
    // doubles a title.
    Keys sorted = *five.list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Keys{"1", "2", "3", "4", "5"})) << seed;

    // With the first key twice, it stays first only when both copies come out first and second.
    ProgramFields twice{Keys{"12", "7", "12"}, 0, true};
    TProgram(twice).Shuffle(random);
    if (twice.list->front() == "12") {
      EXPECT_EQ((*twice.list)[1], "12") << seed;
    }
  }
  // Two separate generators with equal seeds must lead to equal orders. Tests that seed the
  // player's shuffle depend on this to be repeatable.
  std::mt19937 a(3), b(3);
  ProgramFields x{Keys{"1", "2", "3", "4", "5", "6"}, 0, true}, y = x;
  TProgram(x).Shuffle(a);
  TProgram(y).Shuffle(b);
  EXPECT_EQ(*x.list, *y.list);  // the same seed, the same order
}

TEST(ProgramFile, WritesCrLfLinesAndReadsOnlyKeysOfExistingTunes) {
  EXPECT_EQ(FormatProgramFile({"12", "7", "12"}), "12\r\n7\r\n12\r\n");
  // With an empty existence check every number is accepted, and the repeated 12 survives because a
  // program may hold a tune twice.
  EXPECT_EQ(ParseProgramFile("12\r\n7\r\n12\r\n", {}), (Keys{"12", "7", "12"}));
  const auto exists = [](int32_t key) { return key != 99; };
  // "abc", the blank line, "8x" and "-" are not whole numbers, and 99 is refused by the check. " 7
  // " is trimmed to "7" although its line ends in a bare LF, and the last 12 counts without any
  // line end.
  EXPECT_EQ(ParseProgramFile("12\r\nabc\r\n\r\n 7 \n99\r\n8x\r\n-\r\n12", exists), (Keys{"12", "7", "12"}));
  EXPECT_TRUE(ParseProgramFile("", exists).empty());
}

// The caption and the two extra entries follow the active flag alone. Playing at once needs both
// flags off, since otherwise the menu has a choice to offer.
TEST(PlayPopup, PlaysAtOnceOnlyWithoutProgramAndWithoutTitleCommands) {
  struct Case {
    bool active, titleCommands;
    const char* caption;
    bool extraEntries, atOnce;
  };
  const Case cases[] = {
      {false, false, "&PLAY", false, true},
      {false, true, "&PLAY", false, false},
      {true, false, "PLAY: &Top of program", true, false},
      {true, true, "PLAY: &Top of program", true, false},
  };
  for (const Case& c : cases) {
    const PlayPopupPlan plan = PlanPlayPopup(c.active, c.titleCommands);
    EXPECT_EQ(plan.playTCaption, c.caption);
    EXPECT_EQ(plan.playBVisible, c.extraEntries);
    EXPECT_EQ(plan.playRVisible, c.extraEntries);
    EXPECT_EQ(plan.playAtOnce, c.atOnce) << c.active << c.titleCommands;
  }
}

TEST(ProgramView, RowsSummaryAndStateWord) {
  // This reader plays the store: it knows keys 1 to 3 and returns false for others. Key 3 has 0
  // seconds and "?" as its duration, the case of a tune of unknown length.
  const auto read = [](int32_t key, TTuneRec& rec) {
    const int seconds[] = {0, 120, 95, 0};
    if (key < 1 || key > 3) return false;
    rec.Title = "T" + std::to_string(key);
    rec.FirstName = "Ann";
    rec.LastName = "Lee";
    rec.Seconds = seconds[key];
    rec.DurationText = key == 3 ? "?" : "x";
    return true;
  };
  ProgramViewModel m = BuildProgramView({"1", "2", "3"}, 1, mpsPaused, read);
  // The total adds 120, 95 and 0 seconds, which is 215 seconds or 3:35.
  EXPECT_EQ(m.summary, "3 title(s)  ---  3:35");
  ASSERT_EQ(m.rows.size(), 3u);
  EXPECT_EQ(m.rows[0].order, "1");
  // The order column holds the row number counted from 1, except on the current row, where the
  // state word replaces it.
  EXPECT_EQ(m.rows[1].order, "Paused");
  EXPECT_EQ(m.rows[2].order, "3");
  EXPECT_EQ(m.rows[1].artist, "Ann Lee");
  // The index given was 1, but currentRow counts rows from 1 and so is 2.
  EXPECT_EQ(m.currentRow, 2);
  EXPECT_TRUE(m.shuffleEnabled);

  // When the lengths add up to 0, the time part is left out instead of showing 0:00.
  EXPECT_EQ(BuildProgramView({"3", "3"}, 0, mpsPlaying, read).summary, "2 title(s)");
  m = BuildProgramView({"1", "44"}, 0, mpsClosed, read);  // a key the store no longer holds
  // A key that cannot be read keeps its row with a blank title, so rows and program positions stay
  // in step. It adds nothing to the total, which is the 120 seconds of key 1.
  EXPECT_EQ(m.rows[1].title, "");
  EXPECT_EQ(m.rows[0].order, "Current");
  EXPECT_EQ(m.summary, "2 title(s)  ---  2:00");

  m = BuildProgramView({}, -1, mpsPlaying, read);
  EXPECT_EQ(m.summary, "Empty");
  // An empty program still gives one row, which carries the message, so a row count of 1 does not
  // prove that there is a title.
  ASSERT_EQ(m.rows.size(), 1u);
  EXPECT_EQ(m.rows[0].title, "No titles in program");
  EXPECT_FALSE(m.clearEnabled);
  // Shuffling needs at least two titles.
  EXPECT_FALSE(BuildProgramView({"1"}, 0, mpsPlaying, read).shuffleEnabled);

  EXPECT_EQ(ProgramStateWord(mpsPlaying), "Playing");
  EXPECT_EQ(ProgramStateWord(mpsStopped), "Stopped");
  // States without a word of their own, such as seeking and closed, fall back to "Current".
  EXPECT_EQ(ProgramStateWord(mpsSeeking), "Current");
}

TEST(TransportButtons, TruthTable) {
  struct Case {
    TMidiPlayState state;
    bool stopRequested, active;
    int count;
    // music1, back/next, repeat, pause, oneStop, allStop, musicClear, shuffle, progView
    bool expect[9];
  };
  // Back, next and shuffle need two titles or more, as the second row shows with its count of 1.
  // Pause goes off once the user has stopped the title, even while the state still says playing.
  // In the row with a closed player, the last four buttons are on because of the count alone.
  const Case cases[] = {
      {mpsPlaying, false, true, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {mpsPlaying, false, true, 1, {1, 0, 1, 1, 1, 1, 1, 0, 1}},
      {mpsPaused, false, false, 0, {0, 0, 0, 1, 1, 1, 0, 0, 0}},  // a single title, no program
      {mpsPlaying, true, true, 2, {1, 1, 1, 0, 1, 1, 1, 1, 1}},   // stopped by the user
      {mpsStopped, false, false, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {mpsClosed, false, false, 2, {0, 0, 0, 0, 0, 1, 1, 1, 1}},  // erased program refilled
      {mpsSeeking, false, false, 0, {0, 0, 0, 1, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const TransportButtons b = UpdateTransport({c.state, c.stopRequested, c.active, false, c.count}, {});
    const bool got[9] = {b.music1,  b.back && b.playNext, b.repeat,  b.pause,   b.oneStop,
                         b.allStop, b.musicClear,         b.shuffle, b.progView};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], c.expect[i]) << "case state " << c.state << " column " << i;
  }
}

// UpdateTransport takes the previous faces and returns the new ones, so these calls form a chain
// and their order matters: a face that one call leaves alone carries over from the call before.
TEST(TransportButtons, GlyphsFollowTheStateAndErasingMakesTheNextClickAStop) {
  TransportFaces faces;
  faces = UpdateTransport({mpsPaused, false, true, false, 2}, faces).faces;
  EXPECT_EQ(faces.pauseGlyph, Glyph::Play);
  EXPECT_EQ(faces.pauseTag, 1);
  faces = UpdateTransport({mpsPlaying, false, true, false, 2}, faces).faces;
  EXPECT_EQ(faces.pauseGlyph, Glyph::Pause);
  EXPECT_EQ(faces.oneStopGlyph, Glyph::Stop);
  faces = UpdateTransport({mpsStopped, true, true, false, 2}, faces).faces;  // stopped: restart offered
  EXPECT_EQ(faces.oneStopGlyph, Glyph::Play);
  EXPECT_EQ(faces.oneStopTag, 1);
  EXPECT_EQ(faces.oneStopHint, kHintPlayRestart);
  // The Play glyph is left over from the stopped state before, while the tag returns to 0 and the
  // hint to stopping. Glyph and tag therefore do not always agree, and the tag cannot be derived
  // from the glyph.
  faces = UpdateTransport({mpsClosed, true, false, true, 0}, faces).faces;  // erased: glyph stays
  EXPECT_EQ(faces.oneStopGlyph, Glyph::Play);
  EXPECT_EQ(faces.oneStopTag, 0);
  EXPECT_EQ(faces.oneStopHint, kHintStopCurrent);
}

}  // namespace
}  // namespace tw
