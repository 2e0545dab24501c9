// What the player panel and the port dialog show, without widgets.
#include "player/panelstate.h"

#include <gtest/gtest.h>

#include "fake_sequencer.h"
#include "songs.h"
#include "temp_dir.h"

namespace tw {
namespace {

// Checks the functions and small state objects behind the panel's texts, flashing and port
// choices, mostly by running tables of inputs against expected results. The status word test
// instead drives a real TMyMidi over a fake sequencer through open, play, pause, resume and a
// failing mode query, so its steps depend on their order.
TEST(FormatSeconds, MinutesUnderAnHourThenHours) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "0:00"},     {9, "0:09"},       {10, "0:10"},       {59, "0:59"},         {60, "1:00"},  {61, "1:01"},
      {3599, "59:59"}, {3600, "1:00:00"}, {3661, "1:01:01"}, {36000, "10:00:00"}, {-5, "0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatSeconds(seconds), text) << seconds;
}

TEST(FlashCycle, AlternatesForItsBudgetAndEndsOnTheOnColour) {
  // A run takes duration / 300 + 1 ticks: 4000 gives 13 + 1 and 3000 gives 10 + 1. The parity
  // differs on purpose here: 13 changes leave the on colour hidden, so the last tick must restore
  // it, while 10 already end on it.
  for (const auto& [duration, ticks] : std::vector<std::pair<int, int>>{{4000, 14}, {3000, 11}}) {
    FlashCycle flash;
    flash.Start(duration, 300);
    EXPECT_TRUE(flash.ShowsOnColor());
    int count = 0;
    bool lastColour = true;
    while (flash.Tick()) {
      ++count;
      EXPECT_NE(flash.ShowsOnColor(), lastColour) << "changes colour on every tick";
      lastColour = flash.ShowsOnColor();
    }
    EXPECT_EQ(count + 1, ticks) << duration;
    EXPECT_TRUE(flash.ShowsOnColor());
    EXPECT_FALSE(flash.Flashing());
  }
  FlashCycle flash;
  flash.Start(900, 300);
  flash.Tick();
  flash.Tick();
  flash.Start(900, 300);  // a new change restarts the count
  int count = 0;
  while (flash.Tick()) ++count;
  EXPECT_EQ(count + 1, 4);
}

TEST(FitCaption, CutsTooLongTextsAtACharacter) {
  // Seven pixels per character; a multi-byte character counts once.
  auto measure = [](const std::string& s) {
    int chars = 0;
    // UTF-8 continuation bytes (10xxxxxx) add no width, so a two-byte letter measures 7 pixels.
    for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
    return 7 * chars;
  };
  struct Case {
    std::string text;
    int width;
    std::string caption;
  };
  // An exact fit stays whole (5 * 7 = 35). At 20 pixels even the three dots are too wide at 21,
  // yet they are still returned. At 63, three letters plus six dots fit, and the caption keeps one
  // letter more, with both its bytes.
  const std::vector<Case> cases = {
      {"Short", 35, "Short"},
      {"Moonlight Sonata", 77, "Moonli..."},  // "Moonl" + six dots is 77 wide and fits; "Moonli" + six is not
      {"Moonlight Sonata", 200, "Moonlight Sonata"},
      {"Tiny", 20, "..."},
      {"Gr\xC3\xBC\xC3\x9F" "e aus Wien", 63, "Gr\xC3\xBC\xC3\x9F..."},
  };
  for (const Case& c : cases) EXPECT_EQ(FitCaption(c.text, c.width, measure), c.caption) << c.text << " " << c.width;
}

TEST(PanelStatusWord, FollowsThePlayer) {
  EXPECT_EQ(PanelStatusWord(nullptr, "Playing"), "Idle");
  auto owned = std::make_unique<testing::FakeSequencer>();
  testing::FakeSequencer* fake = owned.get();
  TMyMidi midi(std::move(owned));
  EXPECT_EQ(PanelStatusWord(&midi, "Stopped"), "Idle");
  testing::TempDir dir;
  midi.MidiFile = dir.file("a.mid");
  testing::WriteBytes(midi.MidiFile, testing::DensePulseSong());
  ASSERT_EQ(midi.Open(), 0);
  EXPECT_EQ(PanelStatusWord(&midi, ""), "Stopped");
  midi.PlayFromStart();
  EXPECT_EQ(PanelStatusWord(&midi, ""), "Playing");
  midi.Pause();
  EXPECT_EQ(PanelStatusWord(&midi, ""), "Paused");
  std::string meanwhile;
  // Asks for the word from inside the sequencer's play call, while Resume is still running;
  // without that call, meanwhile would stay empty.
  fake->onPlay = [&] { meanwhile = PanelStatusWord(&midi, "Paused"); };
  midi.Resume();
  EXPECT_EQ(meanwhile, "Paused") << "a busy player keeps the word shown";
  fake->failures["Mode"] = kSeqPlayFailed;
  EXPECT_EQ(PanelStatusWord(&midi, "Playing"), "MIDI Error");
}

TEST(PortDialogChoices, OffersTheBuiltInSynthesizerFirst) {
  EXPECT_EQ(PortChoices({}), std::vector<std::string>{kBuiltInSynthesizer});
  // Only the first comma ends the port number; later ones belong to the name.
  EXPECT_EQ(PortChoices({"0,Midi Through Port-0", "1,Synth, port 2"}),
            (std::vector<std::string>{kBuiltInSynthesizer, "Midi Through Port-0", "Synth, port 2"}));
}

TEST(PortDialogChoices, SwitchGroupOpensOnlyForAChangeWhileATitleRuns) {
  struct Case {
    bool changed, doRestart, restartPos;
    TMidiPlayState mode;
    bool restart, position, enabled;
  };
  // The group is enabled by a change while playing or paused. With both flags set, restartPos
  // wins. Without a change doRestart ticks nothing (first row), whereas restartPos still ticks its
  // choice (sixth row).
  const std::vector<Case> cases = {
      {false, true, false, mpsPlaying, false, false, false},
      {true, true, false, mpsPlaying, true, false, true},
      {true, true, false, mpsPaused, true, false, true},
      {true, true, false, mpsStopped, true, false, false},
      {true, false, true, mpsPlaying, false, true, true},
      {false, false, true, mpsClosed, false, true, false},
      {true, true, true, mpsPlaying, false, true, true},
  };
  for (const Case& c : cases) {
    const PortSwitchState s = SwitchGroupFor(c.changed, c.doRestart, c.restartPos, c.mode);
    EXPECT_EQ(s.restartChecked, c.restart);
    EXPECT_EQ(s.positionChecked, c.position);
    EXPECT_EQ(s.enabled, c.enabled);
    EXPECT_EQ(s.caption, c.enabled ? " When to use new MIDI output port? " : "");
  }
}

}  // namespace
}  // namespace tw
