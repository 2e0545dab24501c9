// Playing stored titles through the controller: moving through the program, what each failure says
// and leaves behind, the reset files, and the play tick.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "player_fixture.h"

namespace tw {
namespace {

using Keys = std::vector<std::string>;
using testing::PlayerTest;
using testing::ReadBytes;

class Advance : public PlayerTest {};

TEST_F(Advance, TableOfMovesThroughTheProgram) {
  // Keys 1, 2, 3 stand for A, B, C; key 2 is broken in the cases that say so.
  struct Case {
    const char* name;
    // Position before the move, counted from zero. indexAfter is counted in the program that is
    // left once broken titles are taken out.
    int index;
    bool forward, looping, brokenB;
    Keys entries;
    int32_t plays;
    int indexAfter;
    TMidiPlayState state;
    Keys left;
  };
  // A broken title is removed and the move goes on in the same direction. From index 0 over broken
  // key 2, the list shrinks to 1, 3 and key 3 is now at index 1. Going back from index 1 over a
  // broken first entry leaves 1, 3 and wraps to the last, again index 1. Going back from the first
  // wraps even without looping, while going forward past the end without looping loads the first
  // title paused.
  const Case cases[] = {
      {"next", 0, true, false, false, {"1", "2", "3"}, 2, 1, mpsPlaying, {"1", "2", "3"}},
      {"end without looping", 2, true, false, false, {"1", "2", "3"}, 1, 0, mpsPaused, {"1", "2", "3"}},
      {"end with looping", 2, true, true, false, {"1", "2", "3"}, 1, 0, mpsPlaying, {"1", "2", "3"}},
      {"back from the first", 0, false, false, false, {"1", "2", "3"}, 3, 2, mpsPlaying, {"1", "2", "3"}},
      {"back from the first, looping",
       0,
       false,
       true,
       false,
       {"1", "2", "3"},
       3,
       2,
       mpsPlaying,
       {"1", "2", "3"}},
      {"one title without looping", 0, true, false, false, {"1"}, 1, 0, mpsPaused, {"1"}},
      {"A over broken B to C", 0, true, true, true, {"1", "2", "3"}, 3, 1, mpsPlaying, {"1", "3"}},
      {"C back over broken B to A", 2, false, true, true, {"1", "2", "3"}, 1, 0, mpsPlaying, {"1", "3"}},
      {"back over broken first to last", 1, false, true, true, {"2", "1", "3"}, 3, 1, mpsPlaying, {"1", "3"}},
  };
  for (const Case& c : cases) {
    // Each row builds its own store, so a broken key 2 cannot carry over into a row that needs it
    // playable.
    store_.tunes.clear();
    AddTunes({1, 3});
    if (c.brokenB) {
      // The text begins like a MIDI file, so it passes the first check and fails only when the
      // sequencer opens it.
      store_.Add(2, "MThd garbage");
    } else {
      AddTunes({2});
    }
    midi_->Close();
    SetProgram(c.entries, c.index);
    player_->looping = c.looping;
    player_->AdvanceProgram(c.forward);
    EXPECT_EQ(player_->PlayingKey(), c.plays) << c.name;
    EXPECT_EQ(fields_.index, c.indexAfter) << c.name;
    EXPECT_EQ(Mode(), c.state) << c.name;
    EXPECT_EQ(Entries(), c.left) << c.name;
    EXPECT_TRUE(fields_.active) << c.name;
    // The tick stays on even in the rows that end paused.
    EXPECT_TRUE(clock_->tick) << c.name;
  }
}

TEST_F(Advance, AProgramOfUnplayableTitlesEnds) {
  store_.Add(1, "MThd garbage");
  store_.Add(2, std::string());
  store_.Add(3, "RIFXjunk");
  // Index -1 stands before the first entry, so moving forward begins at key 1. Key 9 is not in the
  // store at all. Each failure shortens the list, which is what lets the search end.
  SetProgram({"1", "2", "3", "9"}, -1);
  player_->AdvanceProgram(true);
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(fields_.active);
  EXPECT_EQ(Mode(), mpsClosed);
}

TEST_F(Advance, DuringShutDownKeepsTheProgramForSaving) {
  AddTunes({1, 2});
  SetProgram({"1", "2"}, 0);
  // From here the fake clock's waits give up as soon as their condition is not met. A title that
  // cannot start for this reason must not count as broken, or the program to be saved would lose
  // its entries.
  clock_->shuttingDown = true;
  player_->AdvanceProgram(true);
  EXPECT_EQ(Entries(), (Keys{"1", "2"}));
  EXPECT_FALSE(fields_.active);
  EXPECT_FALSE(clock_->tick);
}

TEST_F(Advance, SavedProgramDropsKeysOfMissingTunesAndPlaysTheFirst) {
  AddTunes({12, 7});
  // 99 has no tune and junk is no number, so both go. The key with a leading space is kept as 7,
  // and the repeated 12 stays because a program may hold a tune twice. The saved index 4 is not
  // used: play begins at 0.
  SetProgram({"99", "12", "junk", " 7", "12"}, 4, false);
  player_->StartLoadedProgram([this](int32_t key) { return store_.tunes.count(key) > 0; });
  EXPECT_EQ(Entries(), (Keys{"12", "7", "12"}));
  EXPECT_EQ(player_->PlayingKey(), 12);
  EXPECT_EQ(fields_.index, 0);
  EXPECT_EQ(Mode(), mpsPlaying);
}

TEST_F(Advance, TheEndOfATitleAdvancesAndAPausedLastSecondDoesNot) {
  AddTunes({1, 2}, 2600);
  SetProgram({"1", "2"}, -1);
  player_->AdvanceProgram(true);
  // The title lasts 2600 ms, which is 2 whole seconds. At 2000 ms a comparison of whole seconds
  // alone would already call it finished, although 600 ms are still to play.
  RunMs(2000);
  player_->PauseClick();  // paused inside the last whole second
  RunMs(1500);
  EXPECT_EQ(player_->PlayingKey(), 1);
  EXPECT_EQ(Mode(), mpsPaused);
  player_->PauseClick();
  RunMs(750);  // the title stops at its true end; the next tick starts the next one
  EXPECT_EQ(player_->PlayingKey(), 2);
  EXPECT_EQ(Mode(), mpsPlaying);
}

// A command given while the next title is being started (its reset file playing, or the advance
// waiting for the title to start) is the last one the user gave. A play command is the one that
// plays, and the title it replaced does not start once the reset file has played. Stop, Pause and
// "Erase and stop play" leave the player as they leave it when they come just after the title
// started, so that the user's next command (Play, Resume, a new title) works; Repeat starts nothing
// of its own while the title starts from its beginning anyway.
TEST_F(Advance, ACommandGivenWhileATitleStartsWins) {
  using Command = std::function<void(PlayController&)>;
  struct Case {
    const char* name;
    ResetChoice resets;
    Command command;
    Keys entries;
    int indexAfter;
    int32_t key;  // the current title afterwards
    // Keys reported to the view in order. A title replaced while its reset file was playing does
    // not appear; without resets it has already started, hence 2 and then 3 in that row.
    std::vector<int32_t> started;
    TMidiPlayState state = mpsPlaying;
    Command then = {};  // the user's next command, which plays the current title
  };
  // OneStopClick works both ways: it stops a title that is starting and starts one that is
  // stopped. The same lambda therefore serves as the command and as the user's next one.
  const auto stop = [](PlayController& p) { p.OneStopClick(); };
  // When the command arrives, index 1 (key 2) is being started, and that is where moves count
  // from: Next lands on index 2 and Back on index 0. Play-list rows count from one, so row 3 is
  // index 2. Add + play puts its keys in front, which makes the new title index 0 of four.
  const Case cases[] = {
      {"replace program",
       ResetChoice::GMOnly,
       [](PlayController& p) { p.PlayRClick({"3"}); },
       {"3"},
       0,
       3,
       {3}},
      {"add + play",
       ResetChoice::GMThenGS,
       [](PlayController& p) { p.PlayReplaceDragDrop({"3"}); },
       {"3", "1", "2", "3"},
       0,
       3,
       {3}},
      {"next", ResetChoice::GMOnly, [](PlayController& p) { p.PlayNextClick(); }, {"1", "2", "3"}, 2, 3, {3}},
      {"back", ResetChoice::GSOnly, [](PlayController& p) { p.BackClick(); }, {"1", "2", "3"}, 0, 1, {1}},
      {"play-list row",
       ResetChoice::GMOnly,
       [](PlayController& p) { p.PlayFromRow(3); },
       {"1", "2", "3"},
       2,
       3,
       {3}},
      // Without resets the title starts at once; the command comes while the advance waits on it.
      {"next, no resets",
       ResetChoice::None,
       [](PlayController& p) { p.PlayNextClick(); },
       {"1", "2", "3"},
       2,
       3,
       {2, 3}},
      {"stop", ResetChoice::GMOnly, stop, {"1", "2", "3"}, 1, 2, {}, mpsStopped, stop},
      {"stop, then restart",
       ResetChoice::GMThenGS,
       [](PlayController& p) {
         // Both clicks fall into the same wait. The second takes back the first, and title 2 must
         // start once, not twice.
         p.OneStopClick();
         p.OneStopClick();
       },
       {"1", "2", "3"},
       1,
       2,
       {2}},
      {"next, then stop",
       ResetChoice::GMOnly,
       [](PlayController& p) {
         // Next makes key 3 current before the stop, so key 3 stays the stopped title without ever
         // having started, and the following click plays it.
         p.PlayNextClick();
         p.OneStopClick();
       },
       {"1", "2", "3"},
       2,
       3,
       {},
       mpsStopped,
       stop},
      {"pause",
       ResetChoice::GSOnly,
       [](PlayController& p) { p.PauseClick(); },
       {"1", "2", "3"},
       1,
       2,
       {2},
       mpsPaused,
       [](PlayController& p) { p.PauseClick(); }},
      {"erase and stop play",
       ResetChoice::GMOnly,
       [](PlayController& p) { p.AllStopClick(); },
       {},
       1,
       2,
       {},
       mpsClosed,
       [](PlayController& p) { p.PlayRClick({"3"}); }},
      {"erase and stop play, then replace program",
       ResetChoice::GMOnly,
       [](PlayController& p) {
         // The erase must not outlast the play command that follows it, or the new program would
         // be emptied or left silent.
         p.AllStopClick();
         p.PlayRClick({"3"});
       },
       {"3"},
       0,
       3,
       {3}},
      {"repeat",
       ResetChoice::GMThenGS,
       [](PlayController& p) { p.RepeatSBClick(); },
       {"1", "2", "3"},
       1,
       2,
       {2}},
  };
  for (const Case& c : cases) {
    AddTunes({1, 2, 3});
    midi_->Close();
    SetProgram({"1", "2", "3"}, 0);
    // A new controller keeps a command or a pending start of one row from reaching the next. The
    // reset choice belongs to the controller, so it is set afterwards.
    NewPlayer();
    player_->resetChoice = c.resets;
    dialogs_.answers = {mrYes};  // "Erase and stop play" is confirmed
    view_.started.clear();
    const int64_t before = clock_->nowMs;
    // The clock takes the callback out before it calls it, so waits that the command itself causes
    // do not give the command again.
    clock_->onWait = [&] { c.command(*player_); };
    player_->Timer1Timer();  // the end of title 1: title 2 is being started
    // An empty callback proves that a wait happened and the command was given. Otherwise the row
    // would pass or fail on the plain advance alone.
    EXPECT_FALSE(clock_->onWait) << c.name;
    EXPECT_EQ(view_.started, c.started) << c.name;
    EXPECT_EQ(player_->PlayingKey(), c.key) << c.name;
    EXPECT_EQ(Entries(), c.entries) << c.name;
    EXPECT_EQ(fields_.index, c.indexAfter) << c.name;
    EXPECT_EQ(Mode(), c.state) << c.name;
    // The program counts as active as long as it has entries, even when its title is stopped or
    // paused.
    const bool active = !c.entries.empty();
    EXPECT_EQ(fields_.active, active) << c.name;
    EXPECT_TRUE(clock_->tick) << c.name;
    // No start waited on another (the waits give up after kPlayerWaitMs).
    EXPECT_LT(clock_->nowMs - before, kPlayerWaitMs) << c.name;
    // The panel and the buttons show what the command left.
    EXPECT_EQ(player_->TitleText, active ? "Title " + std::to_string(c.key) : "None") << c.name;
    const TransportButtons& b = view_.buttons;
    const bool running = c.state == mpsPlaying || c.state == mpsPaused;
    EXPECT_EQ(b.music1, active) << c.name;
    EXPECT_EQ(b.pause, running) << c.name;
    // The button stays usable for a stopped title in a program, because the next click restarts
    // it. Only an erased program with nothing playing disables it.
    EXPECT_EQ(b.oneStop, running || active) << c.name;
    // The faces show what the next click does. When the player is closed, they fall back to Stop
    // and Pause.
    EXPECT_EQ(b.faces.oneStopGlyph, c.state == mpsStopped ? Glyph::Play : Glyph::Stop) << c.name;
    EXPECT_EQ(b.faces.pauseGlyph, c.state == mpsPaused ? Glyph::Play : Glyph::Pause) << c.name;
    EXPECT_EQ(b.faces.oneStopHint, c.state == mpsStopped ? kHintPlayRestart : kHintStopCurrent) << c.name;
    RunMs(500);  // the ticks after it leave it so
    EXPECT_EQ(Mode(), c.state) << c.name;
    EXPECT_EQ(player_->PlayingKey(), c.key) << c.name;
    // Rows that leave the title playing have no follow-up command.
    if (!c.then) continue;
    view_.started.clear();
    c.then(*player_);
    EXPECT_EQ(Mode(), mpsPlaying) << c.name << ", then";
    EXPECT_TRUE(fields_.active) << c.name << ", then";
    // One more stretch of ticks, in case a leftover of the earlier command stops the title again.
    RunMs(250);
    EXPECT_EQ(Mode(), mpsPlaying) << c.name << ", then";
  }
}

class PlayTitle : public PlayerTest {
 protected:
  // Plays one key directly, without the advance, so a failure does not move on to another title.
  // Key 50 is never played: it keeps the list from being empty after a drop, so that
  // Entries().front() can tell whether the title was kept.
  PlayOutcome PlayOnly(int32_t key) {
    SetProgram({std::to_string(key), "50"}, 0);
    return player_->PlayFromMasterKey(key);
  }
};

TEST_F(PlayTitle, FailureTextsAndWhatEachLeaves) {
  const std::string extracted = paths_.tempTuneDir + "AAATune.TTT";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    PlayOutcome outcome;
    // Only the beginning of the first message, since the unzip error goes on with text that is not
    // fixed here.
    std::string firstBox;
    bool offersDelete, keptInProgram;
  };
  // Dropped means the fault lies with the title, so it leaves the program. Halted means the title
  // may be fine but nothing can be played at present, so it stays. Deleting the tune is offered
  // only when the sequencer rejects the file itself.
  const Case cases[] = {
      {"store fails", [&] { store_.tunes[1].extractError = "short data file"; }, PlayOutcome::Dropped,
       "Error extract music data:\r\n\r\nshort data file", false, false},
      {"blob is no zip", [&] { store_.tunes[1].badZip = true; }, PlayOutcome::Dropped,
       "Error unzipping in play:\r\n\r\n", false, false},
      {"empty file", [&] { store_.tunes[1].bytes.clear(); }, PlayOutcome::Dropped,
       "Cannot play: " + extracted + " is empty !", false, false},
      {"not MIDI", [&] { store_.tunes[1].bytes = "hello world"; }, PlayOutcome::Dropped,
       "Cannot play: " + extracted + " is NOT A VALID MIDI FILE !", false, false},
      {"sequencer rejects the file",
       [&] {
         // The first answer closes the error message and the second says yes to the delete
         // question. In the other order the tune would not be deleted.
         store_.tunes[1].bytes = "MThd garbage";
         dialogs_.answers = {mrCancel, mrYes};
       },
       PlayOutcome::Dropped, "MIDI Open/Close error = The file is not a MIDI file that can be played", true,
       false},
      {"sequencer cannot parse the file", [&] {
         // The stored tune is a good one here; the injected error alone makes the sequencer's
         // verdict count against the file.
         seq_->failures["Play"] = kSeqBadFile;
         dialogs_.answers = {mrCancel, mrYes};
       },
       PlayOutcome::Dropped, "MIDI Play exception:\r\n\r\n" + SequencerErrorText(kSeqBadFile), true, false},
      {"no synthesizer or player", [&] { seq_->failures["Play"] = kSeqPlayFailed; }, PlayOutcome::Halted,
       "MIDI Play exception:\r\n\r\n" + SequencerErrorText(kSeqPlayFailed), false, true},
      {"no SoundFont", [&] { seq_->failures["Play"] = kSeqNoSoundFont; }, PlayOutcome::Halted,
       "MIDI Play exception:\r\n\r\n" + SequencerErrorText(kSeqNoSoundFont), false, true},
      {"no audio", [&] { seq_->failures["Play"] = kSeqNoAudio; }, PlayOutcome::Halted,
       "MIDI Play exception:\r\n\r\n" + SequencerErrorText(kSeqNoAudio), false, true},
      {"played copy held",
       [&] {
         // With both names held there is no third to fall back on, so the message names the second
         // one.
         files_.locked = {"AInternal.MID", "AInternal2.MID"};
       },
       PlayOutcome::Halted, "Could not delete InternalMIDIFile " + paths_.appDir + "AInternal2.MID", false,
       true},
  };
  for (const Case& c : cases) {
    store_.tunes.clear();
    AddTunes({1});
    seq_->failures.clear();
    files_.locked.clear();
    // Old copies lie at both names, so each row has something to clear away before it can play.
    testing::WriteBytes(paths_.appDir + "AInternal.MID", "old");
    testing::WriteBytes(paths_.appDir + "AInternal2.MID", "old");
    dialogs_.boxes.clear();
    dialogs_.answers.clear();
    store_.deleted.clear();
    // Runs after all the resets, which would otherwise wipe out the failure it sets up.
    c.arrange();
    EXPECT_EQ(PlayOnly(1), c.outcome) << c.name;
    ASSERT_FALSE(dialogs_.boxes.empty()) << c.name;
    EXPECT_EQ(dialogs_.boxes[0].substr(0, c.firstBox.size()), c.firstBox) << c.name;
    const bool offered = std::find(dialogs_.boxes.begin(), dialogs_.boxes.end(),
                                   "File may be corrupted: Delete from database?") != dialogs_.boxes.end();
    EXPECT_EQ(offered, c.offersDelete) << c.name;
    EXPECT_EQ(store_.deleted, c.offersDelete ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << c.name;
    EXPECT_EQ(Entries().front() == "1", c.keptInProgram) << c.name;
  }
}

TEST_F(PlayTitle, ABusyDeviceErasesTheProgramAndNamesNoTitle) {
  AddTunes({1, 2});
  // A busy device would refuse the following titles as well, so the whole program is erased
  // instead of being tried one by one. No tune is to blame, which is why no box appears and
  // nothing is deleted.
  seq_->failures["Play"] = kSeqDeviceBusy;
  SetProgram({"1", "2"}, -1);
  player_->AdvanceProgram(true);
  EXPECT_TRUE(dialogs_.boxes.empty());
  EXPECT_EQ(dialogs_.busyNotices, 1);
  EXPECT_EQ(view_.panelMessages, (Keys{"MIDI device unavailable"}));
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(fields_.active);
  EXPECT_TRUE(store_.deleted.empty());
  EXPECT_EQ(player_->TitleText, "None");
  // The tick redraws the panel and must not bring the title back.
  RunMs(250);
  EXPECT_EQ(view_.panel.title, "None");
  EXPECT_EQ(view_.panel.programMessage, "No program");
}

// Whatever stands at the first name and cannot be removed sends the title to the second name.
TEST_F(PlayTitle, PlaysFromTheSecondCopyWhenTheFirstNameCannotBeUsed) {
  namespace fs = std::filesystem;
  AddTunes({1});
  const std::string first = paths_.appDir + "AInternal.MID";
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* playedFrom;
  } cases[] = {
      {"held copy",
       [&] {
         testing::WriteBytes(first, "held");
         files_.locked = {"AInternal.MID"};
       },
       "AInternal2.MID"},
      {"folder with a file in it",
       [&] {
         // A folder with content cannot be removed by a plain delete, so the second name is used.
         // An empty folder can be, and so can a link without a target, even though a check for
         // existence that follows links would not see it. Both of those leave the first name free.
         fs::create_directory(first);
         testing::WriteBytes(first + "/inside", "x");
       },
       "AInternal2.MID"},
      {"empty folder", [&] { fs::create_directory(first); }, "AInternal.MID"},
      {"link that leads nowhere", [&] { fs::create_symlink(paths_.appDir + "nowhere", first); },
       "AInternal.MID"},
  };
  for (const auto& c : cases) {
    files_.locked.clear();
    // An earlier row can leave a folder with a file in it, which takes a recursive removal. For a
    // link, only the link itself goes.
    fs::remove_all(first);
    fs::remove_all(paths_.appDir + "AInternal2.MID");
    dialogs_.boxes.clear();
    c.arrange();
    EXPECT_EQ(PlayOnly(1), PlayOutcome::Started) << c.name;
    EXPECT_TRUE(dialogs_.boxes.empty()) << c.name << ": " << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0]);
    // The controller and the MIDI device have to agree on the file, or a later cleanup would look
    // at the wrong copy.
    EXPECT_EQ(player_->InternalMIDIFile(), paths_.appDir + c.playedFrom) << c.name;
    EXPECT_EQ(midi_->MidiFile, paths_.appDir + c.playedFrom) << c.name;
    EXPECT_EQ(Mode(), mpsPlaying) << c.name;
  }
}

TEST_F(PlayTitle, RiffTuneStoresItsMeasuredLengthAndSetsTheSlider) {
  store_.Add(1, testing::RiffMidi(testing::SongOfMs(183400)), "Riff title");
  EXPECT_EQ(PlayOnly(1), PlayOutcome::Started);
  // The copy that plays keeps its RIFF wrapper; it is not unpacked to plain MIDI first.
  EXPECT_EQ(ReadBytes(player_->InternalMIDIFile()).substr(0, 4), "RIFF");
  EXPECT_EQ(player_->SliderMax(), 183);
  // The length is cut to whole seconds, 183400 ms giving 183. The pair is the key and then the
  // seconds, the reverse of SetTuneTime's parameters.
  EXPECT_EQ(store_.timesSet, (std::vector<std::pair<int32_t, int32_t>>{{1, 183}}));
  EXPECT_EQ(player_->TitleText, "Riff title");
  EXPECT_EQ(player_->ArtistText, "First Last1");
  // A title under a second measures 0 whole seconds: the stored duration is left alone.
  store_.Add(2, testing::SongOfMs(600));
  EXPECT_EQ(PlayOnly(2), PlayOutcome::Started);
  EXPECT_EQ(store_.timesSet.size(), 1u);
  // A slider that refuses the maximum gets 4000.
  view_.sliderLimit = 100;
  // The measured 183 is above the limit of 100, so the view refuses it.
  EXPECT_EQ(PlayOnly(1), PlayOutcome::Started);
  EXPECT_EQ(player_->SliderMax(), 4000);
}

TEST_F(PlayTitle, ResetFilesPlayInTheChosenOrderAndAreGoneOnceTheTitleStarts) {
  AddTunes({1});
  const std::string trash = paths_.tempTrashDir;
  struct Case {
    ResetChoice choice;
    Keys played;
  };
  const Case cases[] = {
      {ResetChoice::GMThenGS, {"M.dat", "S.dat", "AInternal.MID"}},
      {ResetChoice::GSThenGM, {"S.dat", "M.dat", "AInternal.MID"}},
      {ResetChoice::GMOnly, {"M.dat", "AInternal.MID"}},
      {ResetChoice::GSOnly, {"S.dat", "AInternal.MID"}},
      {ResetChoice::None, {"AInternal.MID"}},
  };
  for (const Case& c : cases) {
    Keys played;
    // The files are read at the moment they play, because the reset files are gone by the time
    // PlayOnly returns.
    seq_->onPlay = [&] {
      const std::string name = ExtractFileName(midi_->MidiFile);
      const std::string bytes = ReadBytes(midi_->MidiFile);
      if (name == "M.dat") {
        EXPECT_EQ(bytes, GMResetBytes());
      }
      if (name == "S.dat") {
        EXPECT_EQ(bytes, GSResetBytes());
      }
      played.push_back(name);
    };
    files_.written.clear();
    player_->resetChoice = c.choice;
    EXPECT_EQ(PlayOnly(1), PlayOutcome::Started);
    EXPECT_EQ(played, c.played) << static_cast<int>(c.choice);
    EXPECT_FALSE(FileExists(trash + "M.dat"));
    EXPECT_FALSE(FileExists(trash + "S.dat"));
    // Without resets, no file at all may have been written through Write, not even one that is
    // removed again.
    if (c.choice == ResetChoice::None) {
      EXPECT_TRUE(files_.written.empty());
    }
  }
  EXPECT_EQ(GMResetBytes().size(), 49u);
  EXPECT_EQ(GSResetBytes().size(), 82u);
}

class Tick : public PlayerTest {};

TEST_F(Tick, ReportsPerMilleUnlessDraggingAndFillsThePanel) {
  AddTunes({1}, 180500);
  SetProgram({"1"}, -1);
  player_->AdvanceProgram(true);
  // Reports from the start of the title are dropped, so the check below sees only those of the
  // run.
  view_.reported.clear();
  RunMs(45000);
  EXPECT_EQ(player_->SliderMax(), 180);
  ASSERT_FALSE(view_.reported.empty());
  EXPECT_EQ(view_.slider, 45);
  // 45 of 180 seconds is a quarter, which is 250 per mille.
  EXPECT_EQ(view_.reported.back(), 250);
  EXPECT_EQ(view_.panel, (PanelInfo{"Cat", "First Last1", "Title 1", "", 1, 1, 45, 180}));

  // From here the slider is held by the user. Reports stop, so that the play position does not
  // work against the drag.
  player_->SliderTrack(90);
  const size_t sent = view_.reported.size();
  RunMs(500);
  EXPECT_EQ(view_.reported.size(), sent);
  EXPECT_EQ(view_.panel.elapsedSec, 90);  // the dragged second is shown as elapsed
}

// Each refresh shows the times of the title it names, also at the tick that starts the next title,
// and also when the next title is the same tune again.
TEST_F(Tick, ThePanelsTimesChangeWithItsTitle) {
  store_.Add(1, testing::SongOfMs(2600), "Short");
  store_.Add(2, testing::SongOfMs(7400), "Long");
  SetProgram({"1", "2", "2"}, -1);
  player_->AdvanceProgram(true);
  // The time covers both titles and 3 seconds of the third entry, which is key 2 again. Only the
  // position in the program tells the two runs of that tune apart.
  RunMs(2600 + 7400 + 3000);
  ASSERT_EQ(player_->PlayingKey(), 2);
  std::vector<std::string> titles;
  for (const PanelInfo& p : view_.panels) {
    const std::string entry = p.title + std::to_string(p.n);
    // Repeated refreshes of one entry are folded into one, leaving the order in which entries
    // appeared.
    if (titles.empty() || titles.back() != entry) titles.push_back(entry);
    SCOPED_TRACE(p.title + " " + std::to_string(p.n) + " at " + std::to_string(p.elapsedSec));
    // 2600 ms and 7400 ms show as 2 and 7. A length taken from the previous title would fail at
    // the change from Short to Long.
    EXPECT_EQ(p.lengthSec, p.title == "Short" ? 2 : 7);
    EXPECT_LE(p.elapsedSec, p.lengthSec);
  }
  EXPECT_EQ(titles, (Keys{"Short1", "Long2", "Long3"}));
  // The first refresh of each title starts at its beginning.
  for (size_t i = 1; i < view_.panels.size(); ++i) {
    // A new position marks the first refresh of an entry. It must show 0 and not the last second
    // of the title before, which the equal lengths of entries 2 and 3 would otherwise hide.
    if (view_.panels[i].n != view_.panels[i - 1].n) {
      EXPECT_EQ(view_.panels[i].elapsedSec, 0) << i;
    }
  }
}

TEST_F(Tick, ALoneTitleEndsTheProgramLine) {
  AddTunes({1}, 1500);
  SetProgram({"1"}, -1);
  player_->AdvanceProgram(true);
  // The list is emptied behind the controller's back, so the playing title is not stopped as it
  // would be by a command.
  fields_.list->clear();  // the program erased while the title goes on
  fields_.active = false;
  RunMs(250);
  EXPECT_EQ(view_.panel.programMessage, "Ending play with this title");
  RunMs(1500);
  // After 1750 ms the 1500 ms title is over and nothing follows. The names go back to None, while
  // the times keep their last state, 1 of 1 second.
  EXPECT_EQ(view_.panel, (PanelInfo{"None", "None", "None", "No program", 1, 0, 1, 1}));
  EXPECT_EQ(view_.slider, 0);
}

}  // namespace
}  // namespace tw
