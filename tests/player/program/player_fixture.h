#pragma once
// The player controller over a fake sequencer with a virtual clock and the fakes of player_fakes.h.
#include <gtest/gtest.h>

#include "player_fakes.h"

namespace tw::testing {

// One player with everything it talks to.
class PlayerTest : public ::testing::Test {
 protected:
  PlayerTest() {
    ForceDirectories(paths_.tempTuneDir);
    ForceDirectories(paths_.tempTrashDir);
    auto seq = std::make_unique<FakeSequencer>();
    seq_ = seq.get();
    midi_ = std::make_unique<TMyMidi>(std::move(seq));
    clock_ = std::make_unique<FakeClock>(*seq_);
    NewPlayer();
  }

  // A player as the window makes it, over the same sequencer, store and program fields.
  void NewPlayer() {
    player_ = std::make_unique<PlayController>(*midi_, store_, files_, dialogs_, *clock_, view_, fields_.list,
                                               fields_.index, fields_.active, paths_);
    player_->ShuttingDown = [this] { return clock_->shuttingDown; };
    player_->SeedShuffle(7);
  }

  // Tunes 1..n of about lengthMs each.
  void AddTunes(std::initializer_list<int32_t> keys, int lengthMs = 3000) {
    for (int32_t k : keys) store_.Add(k, SongOfMs(lengthMs));
  }
  void SetProgram(std::vector<std::string> entries, int index, bool active = true) {
    fields_.list = std::move(entries);
    fields_.index = index;
    fields_.active = active;
  }
  std::vector<std::string> Entries() const {
    return fields_.list ? *fields_.list : std::vector<std::string>{};
  }
  // Lets the virtual time pass, running the play tick every 250 ms while it is enabled.
  void RunMs(int ms) {
    for (int t = 0; t < ms; t += 250) {
      seq_->Advance(250);
      clock_->nowMs += 250;
      if (clock_->tick) player_->Timer1Timer();
    }
  }
  TMidiPlayState Mode() { return midi_->GetMode(); }

  TempDir dir_;
  PlayerPaths paths_{dir_.slash(), dir_.slash() + "TempTune/", dir_.slash() + "TempTrash/"};
  FakePlayStore store_{dir_};
  FakePlayFiles files_;
  FakeDialogs dialogs_;
  RecordingView view_;
  ProgramFields fields_;
  FakeSequencer* seq_ = nullptr;
  std::unique_ptr<TMyMidi> midi_;
  std::unique_ptr<FakeClock> clock_;
  std::unique_ptr<PlayController> player_;
};

}  // namespace tw::testing
