// Playing generated songs through the FluidSynth sequencer into a WAV file (TUNEWRIGHT_AUDIO_FILE) at
// the pace of a sound card, and checking what was rendered and what the player reported.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "patience.h"
#include "platform/sequencer/fluidsequencer.h"
#include "player/mymidi.h"
#include "render_support.h"
#include "songs.h"
#include "temp_dir.h"
#include "wav_output.h"

namespace tw {
namespace {

using namespace std::chrono_literals;
using testing::Onsets;
using testing::Peak;
using testing::ReadWav;
using testing::RenderedAudio;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toWav_.emplace(wav_);
    auto sequencer = CreateSystemSequencer();
    fluid_ = dynamic_cast<FluidSequencer*>(sequencer.get());
    ASSERT_NE(fluid_, nullptr);
    ASSERT_EQ(fluid_->WaitReady(), kSeqOk);
    midi_ = std::make_unique<TMyMidi>(std::move(sequencer));
  }
  void TearDown() override { toWav_.reset(); }

  void OpenSong(const std::string& bytes) {
    const std::string path = dir_.file("song.mid");
    testing::WriteBytes(path, bytes);
    midi_->MidiFile = path;
    ASSERT_EQ(midi_->Open(), 0) << midi_->LastError();
  }
  // Polls the mode until the player leaves playing (a hang guard ends the wait).
  void WaitWhilePlaying() {
    testing::WaitUntil([&] { return midi_->GetMode() != mpsPlaying; }, 10000);
  }
  // Ends rendering and reads the file back.
  RenderedAudio Finish() {
    midi_.reset();
    fluid_ = nullptr;
    return ReadWav(wav_);
  }
  double MsBetween(const RenderedAudio& audio, int64_t from, int64_t to) { return audio.Ms(to - from); }
  // Waits until the renderer has made at least ms more of audio. The position follows the rendered
  // audio, not the clock: a renderer starved on a busy machine is behind the clock, never the audio.
  void RenderFor(int ms) {
    const int64_t until = fluid_->RenderedFrames() + int64_t{ms} * FluidSequencer::kSampleRate / 1000;
    EXPECT_TRUE(testing::WaitUntil([&] { return fluid_->RenderedFrames() >= until; }, 30000));
  }
  int64_t RenderedMsSince(int64_t frames) const {
    return (fluid_->RenderedFrames() - frames) * 1000 / FluidSequencer::kSampleRate;
  }
  // A note asked for at once sounds in the next rendered block or one after it; a loaded machine (the
  // sanitizer builds run beside other tests) can let the render thread take one more block between
  // reading the frame count and the call. Blocks are 512 frames, about 12 ms.
  static constexpr double kEarlyMs = 15, kLateMs = 45;
  void ExpectSoundsAfter(double ms, double expected, const char* what) {
    EXPECT_GE(ms, expected - kEarlyMs) << what;
    EXPECT_LE(ms, expected + kLateMs) << what;
  }

  testing::TempDir dir_;
  std::string wav_ = dir_.file("out.wav");
  std::optional<testing::SynthesizerToWav> toWav_;
  FluidSequencer* fluid_ = nullptr;
  std::unique_ptr<TMyMidi> midi_;
};

TEST_F(RenderTest, SongSoundsOnTimeAndStopsAtItsLength) {
  OpenSong(testing::TempoChangeSong());
  EXPECT_EQ(midi_->LengthMs(), 3250);
  const int64_t framesBefore = fluid_->RenderedFrames();
  midi_->PlayFromStart();
  WaitWhilePlaying();
  // Audio made, not time passed: a renderer behind the clock on a busy machine plays no shorter.
  const int64_t playedMs = RenderedMsSince(framesBefore);
  // Stopped once the song's length has passed, not after a tail of silence.
  EXPECT_EQ(midi_->GetMode(), mpsStopped);
  EXPECT_GE(playedMs, 3250 - 30);
  EXPECT_LE(playedMs, 3250 + 250);
  EXPECT_EQ(midi_->GetPosition(), 3250);

  const RenderedAudio audio = Finish();
  const std::vector<int64_t> onsets = Onsets(audio, framesBefore);
  ASSERT_EQ(onsets.size(), 7u);
  EXPECT_LT(MsBetween(audio, framesBefore, onsets[0]), 100.0) << "first audible sample";
  const double expected[] = {0, 500, 1000, 1500, 2000, 2500, 3000};
  for (size_t i = 0; i < onsets.size(); ++i) {
    EXPECT_NEAR(MsBetween(audio, onsets[0], onsets[i]), expected[i], 15.0) << "pulse " << i;
  }
}

// With nothing sounding the output rests (no blocks rendered, nothing written), and the next play
// wakes it: its first note is as prompt as from a running output, over silence (no click), and the
// file holds the rendered audio whole.
TEST_F(RenderTest, TheOutputRestsWhileNothingSoundsAndWakesForTheNextNote) {
  OpenSong(testing::DensePulseSong());
  midi_->PlayFromStart();
  WaitWhilePlaying();
  ASSERT_EQ(midi_->GetMode(), mpsStopped);
  // The last pulse and the reverberation die away; then the quiet time passes.
  ASSERT_TRUE(testing::WaitUntil([&] { return fluid_->OutputResting(); }, 60000));
  const int64_t framesAtRest = fluid_->RenderedFrames();

  midi_->PlayFromStart();
  EXPECT_FALSE(fluid_->OutputResting());
  WaitWhilePlaying();
  const int64_t framesAtEnd = fluid_->RenderedFrames();
  const RenderedAudio audio = Finish();
  // Every rendered frame is in the file, and nothing for the rest: the first pulse of the second play
  // lies where the rendered-audio clock put it.
  EXPECT_GE(int64_t(audio.level.size()), framesAtEnd);
  const std::vector<int64_t> onsets = Onsets(audio, framesAtRest);
  ASSERT_FALSE(onsets.empty());
  ExpectSoundsAfter(MsBetween(audio, framesAtRest, onsets[0]), 0, "first pulse after the rest");
  EXPECT_LT(Peak(audio, framesAtRest - audio.Frames(50), onsets[0] - audio.Frames(2)), 0.001f) << "click";
}

TEST_F(RenderTest, PlayFromLandsOnTheTimeAfterATempoChange) {
  OpenSong(testing::TempoChangeSong());
  const int64_t framesBefore = fluid_->RenderedFrames();
  midi_->PlayFrom(2450);
  EXPECT_GE(midi_->GetPosition(), 2450);
  RenderFor(700);
  const int position = midi_->GetPosition();
  EXPECT_NEAR(position, 2450 + RenderedMsSince(framesBefore), 60);
  // Right on the pulse at the tempo change, while playing.
  const int64_t framesAtSeek = fluid_->RenderedFrames();
  midi_->PlayFrom(2000);
  RenderFor(600);
  const RenderedAudio audio = Finish();

  // The pulses at 2500 and 3000 ms, 50 and 550 ms after the start; nothing from before 2450 ms.
  const std::vector<int64_t> onsets = Onsets(audio, framesBefore, framesAtSeek);
  ASSERT_EQ(onsets.size(), 2u);
  ExpectSoundsAfter(MsBetween(audio, framesBefore, onsets[0]), 50, "pulse at 2500 ms");
  EXPECT_NEAR(MsBetween(audio, onsets[0], onsets[1]), 500, 15);
  const std::vector<int64_t> afterSeek = Onsets(audio, framesAtSeek);
  ASSERT_EQ(afterSeek.size(), 2u);
  ExpectSoundsAfter(MsBetween(audio, framesAtSeek, afterSeek[0]), 0, "pulse at 2000 ms");
  EXPECT_NEAR(MsBetween(audio, afterSeek[0], afterSeek[1]), 500, 15);
}

TEST_F(RenderTest, PauseIsSilentAndResumeGoesOnFromThePausedPosition) {
  OpenSong(testing::DensePulseSong());
  const int64_t framesAtStart = fluid_->RenderedFrames();
  midi_->PlayFromStart();
  RenderFor(730);
  const int paused = midi_->Pause();
  const int64_t framesAtPause = fluid_->RenderedFrames();
  EXPECT_NEAR(paused, RenderedMsSince(framesAtStart), 60);
  EXPECT_EQ(midi_->GetMode(), mpsPaused);
  RenderFor(500);
  EXPECT_EQ(midi_->GetPosition(), paused);
  const int64_t framesAtResume = fluid_->RenderedFrames();
  midi_->Resume();
  EXPECT_NEAR(midi_->GetPosition(), paused, 20);
  EXPECT_EQ(midi_->PausePosition(), -1);
  WaitWhilePlaying();

  const RenderedAudio audio = Finish();
  // The last pulse rings out within 200 ms; the rest of the pause is silent.
  EXPECT_LT(Peak(audio, framesAtPause + audio.Frames(200), framesAtResume), 0.002f);
  const std::vector<int64_t> after = Onsets(audio, framesAtResume);
  ASSERT_FALSE(after.empty());
  const int nextPulse = (paused / 100 + 1) * 100;
  ExpectSoundsAfter(MsBetween(audio, framesAtResume, after[0]), nextPulse - paused, "first pulse after resuming");
  EXPECT_EQ(after.size(), size_t(20 - nextPulse / 100));
}

TEST_F(RenderTest, RiffMidiFilePlays) {
  OpenSong(testing::RiffMidi(testing::DensePulseSong()));
  EXPECT_EQ(midi_->LengthMs(), 2000);
  const int64_t framesBefore = fluid_->RenderedFrames();
  midi_->PlayFromStart();
  RenderFor(300);
  const RenderedAudio audio = Finish();
  EXPECT_GT(Peak(audio, framesBefore, framesBefore + audio.Frames(300)), 0.05f);
}

TEST_F(RenderTest, StopAndSeekReleaseHeldNotes) {
  // An organ chord held by the sustain pedal for three seconds.
  using testing::Bytes;
  const std::string held = Bytes({0xC0, 19}) + Bytes({0, 0xB0, 64, 127}) + testing::NoteOn(0, 60) +
                           testing::NoteOn(0, 64) + testing::NoteOff(2880, 60) + testing::NoteOff(0, 64);
  OpenSong(testing::Smf(0, 480, {testing::Vlq(0) + held + testing::EndOfTrack()}));
  struct Step {
    int64_t sounding, silentFrom, silentTo;
  };
  std::vector<Step> steps;
  for (bool seek : {true, false}) {
    midi_->PlayFromStart();
    RenderFor(300);
    const int64_t before = fluid_->RenderedFrames();
    if (seek) {
      midi_->PlayFrom(2700);
    } else {
      midi_->Stop();
    }
    RenderFor(500);
    steps.push_back({before, before + 44100 / 4, fluid_->RenderedFrames()});
  }
  const RenderedAudio audio = Finish();
  for (const Step& step : steps) {
    EXPECT_GT(Peak(audio, step.sounding - audio.Frames(100), step.sounding), 0.02f);
    EXPECT_LT(Peak(audio, step.silentFrom, step.silentTo), 0.002f);
  }
}

TEST_F(RenderTest, SmpteTimedSongKeepsRealTime) {
  // 25 frames per second of 40 ticks: a millisecond per tick, whatever tempo events say.
  const int smpte = (0x100 - 25) << 8 | 40;
  OpenSong(testing::PulseSong({0, 500, 1000}, {{0, 250000}}, 1200, smpte));
  EXPECT_EQ(midi_->LengthMs(), 1200);
  const int64_t framesBefore = fluid_->RenderedFrames();
  midi_->PlayFromStart();
  WaitWhilePlaying();
  const RenderedAudio audio = Finish();
  const std::vector<int64_t> onsets = Onsets(audio, framesBefore);
  ASSERT_EQ(onsets.size(), 3u);
  EXPECT_NEAR(MsBetween(audio, onsets[0], onsets[1]), 500, 15);
  EXPECT_NEAR(MsBetween(audio, onsets[0], onsets[2]), 1000, 15);
}

}  // namespace
}  // namespace tw
