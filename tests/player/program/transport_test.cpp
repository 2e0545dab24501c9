// The transport commands and the program commands of the main window and the play-list window.
#include <gtest/gtest.h>

#include <functional>

#include "player_fixture.h"

namespace tw {
namespace {

using Keys = std::vector<std::string>;

class Transport : public testing::PlayerTest {
 protected:
  // Starts at index -1 so that the forward step lands on the first entry. The entries must be
  // numbers, as std::stoi throws otherwise, and they are read for the store before the move
  // empties them. The default of 60 seconds keeps a title from ending during a test; tests that
  // want the end pass 1000. A failed assertion here leaves only this helper, not the calling test.
  void StartProgram(Keys entries, int lengthMs = 60000) {
    for (const auto& e : entries) store_.Add(std::stoi(e), testing::SongOfMs(lengthMs));
    SetProgram(std::move(entries), -1);
    player_->AdvanceProgram(true);
    ASSERT_EQ(Mode(), mpsPlaying);
  }
};

// The Stop button works as a toggle: the first click stops and rewinds, and the second plays from
// the start. StopRequested records which of the two comes next.
TEST_F(Transport, StopRewindsAndTheNextClickPlaysFromTheStart) {
  StartProgram({"1", "2"});
  RunMs(5000);
  player_->OneStopClick();
  EXPECT_EQ(Mode(), mpsStopped);
  EXPECT_TRUE(player_->StopRequested());
  EXPECT_EQ(player_->Faces().oneStopGlyph, Glyph::Play);
  // A title stopped by the user and one that has run out both have the mode mpsStopped, so the
  // mode alone must not make the player move on.
  RunMs(1000);  // a stopped title does not advance the program
  EXPECT_EQ(player_->PlayingKey(), 1);
  player_->OneStopClick();
  EXPECT_EQ(Mode(), mpsPlaying);
  EXPECT_FALSE(player_->StopRequested());
  // Five seconds had been played, so a position under 100 ms shows a restart and not a resume.
  EXPECT_LT(midi_->GetPosition(), 100);
}

TEST_F(Transport, StopWithoutProgramClosesThePlayer) {
  StartProgram({"1"});
  // The list is emptied directly while the active flag stays true. With no entries left there is
  // nothing to restart, so the click closes the player and clears the flag.
  fields_.list->clear();
  player_->OneStopClick();
  EXPECT_EQ(Mode(), mpsClosed);
  EXPECT_FALSE(fields_.active);
  EXPECT_FALSE(view_.buttons.oneStop);
  EXPECT_EQ(player_->TitleText, "None");
}

TEST_F(Transport, StopAndEraseAsksFirst) {
  StartProgram({"1", "2"});
  // The answer No must leave playback, entries and the active flag all as they were.
  dialogs_.answers = {mrNo};
  player_->AllStopClick();
  EXPECT_EQ(Mode(), mpsPlaying);
  EXPECT_EQ(Entries(), (Keys{"1", "2"}));
  EXPECT_TRUE(fields_.active);

  dialogs_.answers = {mrYes};
  player_->AllStopClick();
  EXPECT_EQ(dialogs_.boxes.back(), "Are you sure you want stop play and erase your music program?");
  EXPECT_EQ(Mode(), mpsClosed);
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(fields_.active);
  EXPECT_TRUE(player_->ProgramErased());
  // After erasing, the button offers stopping again and not the restart that a plain stop would
  // offer.
  EXPECT_EQ(player_->Faces().oneStopHint, kHintStopCurrent);
  EXPECT_TRUE(view_.buttons.allStop == false && view_.buttons.musicClear == false);
}

TEST_F(Transport, PauseTwiceResumesWhereItStopped) {
  StartProgram({"1"});
  RunMs(3000);
  player_->PauseClick();
  EXPECT_EQ(Mode(), mpsPaused);
  EXPECT_EQ(player_->Faces().pauseGlyph, Glyph::Play);
  const int at = midi_->GetPosition();
  // Two seconds pass during the pause. If they counted, the position would end near 5000 instead
  // of staying within 100 ms of where it was.
  RunMs(2000);
  player_->PauseClick();
  EXPECT_EQ(Mode(), mpsPlaying);
  EXPECT_EQ(player_->Faces().pauseGlyph, Glyph::Pause);
  EXPECT_GE(midi_->GetPosition(), at);
  EXPECT_LT(midi_->GetPosition(), at + 100);
}

TEST_F(Transport, SliderSeeksOnlyWhilePlaying) {
  StartProgram({"1"});
  RunMs(2000);
  player_->PauseClick();
  // Slider values are seconds and player positions are milliseconds, so 30 stands for 30000.
  player_->SliderTrack(30);
  player_->SliderTrackEnd();
  // Letting go ends the drag even when no seek follows; a drag that stayed open would outlive the
  // user's gesture.
  EXPECT_FALSE(player_->SliderDragging());
  EXPECT_LT(midi_->GetPosition(), 3000);  // no seek while paused
  // One step of 250 ms runs one tick, which sets the thumb from the true position of 2000 ms.
  RunMs(250);
  EXPECT_EQ(view_.slider, 2);  // the tick puts the thumb back
  player_->PauseClick();
  player_->SliderTrack(30);
  player_->SliderTrackEnd();
  EXPECT_EQ(midi_->GetPosition(), 30000);
}

TEST_F(Transport, PortChangeRestartsAtThePositionReached) {
  StartProgram({"1"});
  RunMs(7000);
  // The old port has to be saved first, because the new one is written to OutPort before
  // AfterPortChange is told which port was in use.
  const int oldPort = midi_->OutPort;
  seq_->ports = {"Port A"};
  midi_->OutPort = 0;
  player_->AfterPortChange(oldPort, false, true);
  EXPECT_EQ(seq_->openedPort, 0);
  EXPECT_EQ(Mode(), mpsPlaying);
  EXPECT_GE(midi_->GetPosition(), 7000);
  EXPECT_LT(midi_->GetPosition(), 7100);
  // The tick must still run after the reopening, or the program would not move on when this title
  // ends.
  EXPECT_TRUE(clock_->tick);
}

TEST_F(Transport, DropsAndPopupCommandsFillTheProgram) {
  AddTunes({1, 2, 3, 4});
  player_->PlayDragDrop({"1", "2"});  // no program yet: it starts
  EXPECT_EQ(player_->PlayingKey(), 1);
  player_->PlayDragDrop({"3"});  // an active program only grows
  EXPECT_EQ(Entries(), (Keys{"1", "2", "3"}));
  EXPECT_EQ(player_->PlayingKey(), 1);
  // The dropped block keeps its order in front of the old entries. The 3 already in the program
  // stays, so it is now there twice.
  player_->PlayReplaceDragDrop({"4", "3"});  // to the top, and the first of them plays
  EXPECT_EQ(Entries(), (Keys{"4", "3", "1", "2", "3"}));
  EXPECT_EQ(player_->PlayingKey(), 4);
  // Unlike the drop before, this command replaces the whole program.
  player_->PlayRClick({"2"});
  EXPECT_EQ(Entries(), (Keys{"2"}));
  EXPECT_EQ(player_->PlayingKey(), 2);
  // An empty drop changes nothing.
  player_->PlayDragDrop({});
  EXPECT_EQ(Entries(), (Keys{"2"}));
}

TEST_F(Transport, DeletingRowsOfThePlayListWindow) {
  struct Case {
    const char* name;
    Keys entries;
    int current, row;
    bool looping;
    Keys left;
    int32_t plays;
    TMidiPlayState state;
    bool active;
  };
  // DeleteRow counts rows from 1, while current is an index from 0. Deleting row 2 of 4 takes the
  // index from 1 to 0, and the step forward reaches key 3. Deleting the last row steps past the
  // end, so with looping off key 1 is loaded but paused. Deleting an earlier row only shifts the
  // index, and key 3 plays on. Deleting the only row ends the program but not the sounding title.
  const Case cases[] = {
      {"current row 2 of 4", {"1", "2", "3", "4"}, 1, 2, true, {"1", "3", "4"}, 3, mpsPlaying, true},
      {"current last row wraps", {"1", "2", "3"}, 2, 3, false, {"1", "2"}, 1, mpsPaused, true},
      {"row before the current", {"1", "2", "3"}, 2, 1, true, {"2", "3"}, 3, mpsPlaying, true},
      {"the only row erases", {"1"}, 0, 1, true, {}, 1, mpsPlaying, false},
  };
  AddTunes({1, 2, 3, 4});
  for (const Case& c : cases) {
    // The index is set one before the wanted title because AdvanceProgram steps forward first; for
    // the first title this gives -1.
    SetProgram(c.entries, c.current - 1);
    player_->looping = true;
    player_->AdvanceProgram(true);
    ASSERT_EQ(player_->PlayingKey(), std::stoi(c.entries[static_cast<size_t>(c.current)])) << c.name;
    player_->looping = c.looping;
    player_->DeleteRow(c.row);
    EXPECT_EQ(Entries(), c.left) << c.name;
    EXPECT_EQ(player_->PlayingKey(), c.plays) << c.name;
    EXPECT_EQ(Mode(), c.state) << c.name;
    EXPECT_EQ(fields_.active, c.active) << c.name;
    if (!c.left.empty()) {
      EXPECT_EQ(player_->Program().KeyAt(fields_.index), c.plays) << c.name;
    }
  }
}

TEST_F(Transport, PlayFromRowAndShuffleFromTheWindow) {
  AddTunes({1, 2, 3, 4, 5});
  SetProgram({"1", "2", "3", "4", "5"}, -1);
  player_->PlayFromRow(3);
  EXPECT_EQ(player_->PlayingKey(), 3);
  EXPECT_EQ(fields_.index, 2);
  player_->ShuffleFromWindow();
  EXPECT_EQ(fields_.index, 0);
  // The rule concerns the entry that stood first, not the title being played, so key 3 may come
  // first and be played again.
  EXPECT_NE(Entries().front(), "1");
  EXPECT_EQ(player_->PlayingKey(), *ProgramKey(Entries().front()));
  // Clearing empties the program but leaves the player alone.
  player_->ClearFromWindow();
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(fields_.active);
  EXPECT_EQ(Mode(), mpsPlaying);  // the title goes on
}

TEST_F(Transport, TitlesStartedFromThePlayListWindowGetPauseAndStop) {
  // The buttons start from a stopped title, whose Stop button shows Play and whose Pause is greyed.
  struct Case {
    const char* name;
    std::function<void(PlayController&)> start;
  };
  const Case cases[] = {
      {"row", [](PlayController& p) { p.PlayFromRow(3); }},
      {"window's Shuffle", [](PlayController& p) { p.ShuffleFromWindow(); }},
      {"main window's Shuffle", [](PlayController& p) { p.Shuffle2Click(); }},
  };
  for (const Case& c : cases) {
    // Each round adds the same keys again, so the store is emptied first.
    store_.tunes.clear();
    StartProgram({"1", "2", "3"}, 1000);
    player_->OneStopClick();
    ASSERT_FALSE(view_.buttons.pause) << c.name;
    c.start(*player_);
    ASSERT_EQ(Mode(), mpsPlaying) << c.name;
    EXPECT_TRUE(view_.buttons.pause) << c.name;
    EXPECT_TRUE(view_.buttons.oneStop) << c.name;
    EXPECT_EQ(view_.buttons.faces.oneStopGlyph, Glyph::Stop) << c.name;
    const int32_t first = player_->PlayingKey();
    // 1500 ms outlasts the title of 1000 ms, so the buttons are also checked after a change made
    // by the tick. For the row case this means stepping past the last entry.
    RunMs(1500);  // the title ends and the tick plays the next one
    EXPECT_NE(player_->PlayingKey(), first) << c.name;
    EXPECT_TRUE(view_.buttons.pause) << c.name;
    EXPECT_EQ(view_.buttons.faces.oneStopGlyph, Glyph::Stop) << c.name;
  }
}

TEST_F(Transport, RemoveFromProgramKeepsTheNextTitle) {
  StartProgram({"1", "2", "3"}, 1000);
  player_->PlayNextClick();
  EXPECT_EQ(player_->PlayingKey(), 2);
  // Title 2 is playing at index 1. Its removal lowers the index to 0 without stopping it, so the
  // next step reaches index 1, which now holds key 3.
  player_->RemoveFromProgram(2);
  EXPECT_EQ(fields_.index, 0);
  RunMs(1500);  // the title ends: the one after the removed title plays
  EXPECT_EQ(player_->PlayingKey(), 3);
}

}  // namespace
}  // namespace tw
