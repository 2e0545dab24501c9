// A program of three short titles played by the controller on the FluidSynth sequencer, rendered into
// a WAV file (TUNEWRIGHT_AUDIO_FILE) at the pace of a sound card, with the Qt play tick and waits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "../../seq/render_support.h"
#include "platform/sequencer/fluidsequencer.h"
#include "player/ui/qtplayclock.h"
#include "wav_output.h"
#include "../player_fixture.h"

namespace tw {
namespace {

constexpr int kTitleMs = 1000;

// The waits and the tick need an event loop, hence an application object.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "test_program";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// Passes everything to the system sequencer and notes the rendered frame at which each song starts.
class RecordingSequencer : public ISequencer {
 public:
  struct Start {
    bool reset;  // the General MIDI reset
    int64_t frame;
    int64_t lengthMs;
  };
  RecordingSequencer(std::unique_ptr<ISequencer> inner, FluidSequencer& fluid)
      : inner_(std::move(inner)), fluid_(fluid) {}

  int Open(SongImage song, int port, int& deviceId) override {
    openReset_ = song.smf == GMResetBytes();
    return inner_->Open(std::move(song), port, deviceId);
  }
  int Play(int64_t fromMs) override {
    int64_t length = 0;
    inner_->LengthMs(length);
    const int64_t frame = fluid_.RenderedFrames();
    const int code = inner_->Play(fromMs);
    if (code == kSeqOk && fromMs == 0) starts.push_back({openReset_, frame, length});
    return code;
  }
  int Pause() override { return inner_->Pause(); }
  int Stop() override { return inner_->Stop(); }
  void Close() override { inner_->Close(); }
  int Mode(SeqMode& mode) override { return inner_->Mode(mode); }
  int PositionMs(int64_t& ms) override { return inner_->PositionMs(ms); }
  int LengthMs(int64_t& ms) override { return inner_->LengthMs(ms); }
  std::vector<std::string> OutputPorts() override { return inner_->OutputPorts(); }

  std::vector<Start> starts;

 private:
  std::unique_ptr<ISequencer> inner_;
  FluidSequencer& fluid_;
  bool openReset_ = false;
};

TEST(RenderProgram, ThreeTitlesBackToBackEachAfterTheGMReset) {
  EnsureApp();
  testing::TempDir dir;
  const std::string wav = dir.file("out.wav");
  const testing::SynthesizerToWav toWav(wav);
  auto system = CreateSystemSequencer();
  auto* fluid = dynamic_cast<FluidSequencer*>(system.get());
  ASSERT_NE(fluid, nullptr);
  ASSERT_EQ(fluid->WaitReady(), kSeqOk);
  auto recording = std::make_unique<RecordingSequencer>(std::move(system), *fluid);
  RecordingSequencer& rec = *recording;
  auto midi = std::make_unique<TMyMidi>(std::move(recording));

  PlayerPaths paths{dir.slash(), dir.slash() + "TempTune/", dir.slash() + "TempTrash/"};
  ForceDirectories(paths.tempTuneDir);
  ForceDirectories(paths.tempTrashDir);
  testing::FakePlayStore store(dir);
  // Wood-block pulses at the start and the middle of each title.
  for (int32_t key : {1, 2, 3}) store.Add(key, testing::PulseSong({0, 480}, {{0, 500000}}, 960));
  SystemPlayFiles files;
  testing::FakeDialogs dialogs;
  IPlayerView view;
  QtPlayClock clock;
  ProgramFields fields{std::vector<std::string>{"1", "2", "3"}, -1, false};
  PlayController player(*midi, store, files, dialogs, clock, view, fields.list, fields.index, fields.active,
                        paths);
  clock.onTick = [&] { player.Timer1Timer(); };
  player.resetChoice = ResetChoice::GMOnly;
  player.looping = false;

  player.AdvanceProgram(true);
  // Until the third title has ended and the program has started over.
  const auto titles = [&] {
    return std::count_if(rec.starts.begin(), rec.starts.end(), [](const auto& s) { return !s.reset; });
  };
  EXPECT_TRUE(clock.WaitUntil([&] { return titles() >= 4; }, 15000));
  clock.SetTickEnabled(false);
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
  const int64_t rate = FluidSequencer::kSampleRate;
  const auto ms = [&](int64_t frames) { return frames * 1000.0 / rate; };
  const std::vector<RecordingSequencer::Start> starts = rec.starts;
  midi.reset();
  const testing::RenderedAudio audio = testing::ReadWav(wav);
  ASSERT_GT(audio.rate, 0);

  ASSERT_GE(starts.size(), 6u);
  double maxGapMs = 0;
  for (int t = 0; t < 3; ++t) {
    const auto& reset = starts[static_cast<size_t>(2 * t)];
    const auto& title = starts[static_cast<size_t>(2 * t + 1)];
    ASSERT_TRUE(reset.reset) << "title " << t;
    ASSERT_FALSE(title.reset) << "title " << t;
    EXPECT_EQ(title.lengthMs, kTitleMs);
    // The reset plays whole, and the title follows it at once.
    const double afterReset = ms(title.frame - reset.frame) - static_cast<double>(reset.lengthMs);
    maxGapMs = std::max(maxGapMs, afterReset);
    EXPECT_GE(afterReset, 0.0) << "title " << t;
    EXPECT_LE(afterReset, 300.0) << "title " << t;
    if (t > 0) {
      const auto& before = starts[static_cast<size_t>(2 * t - 1)];
      const double afterTitle = ms(reset.frame - before.frame) - static_cast<double>(before.lengthMs);
      maxGapMs = std::max(maxGapMs, afterTitle);
      EXPECT_GE(afterTitle, 0.0) << "title " << t;
      EXPECT_LE(afterTitle, 300.0) << "title " << t;
    }
    // Each title sounds where it was started: its two pulses, half a second apart.
    const std::vector<int64_t> onsets =
        testing::Onsets(audio, title.frame, title.frame + audio.Frames(kTitleMs));
    ASSERT_EQ(onsets.size(), 2u) << "title " << t;
    EXPECT_LT(ms(onsets[0] - title.frame), 60.0) << "title " << t;
    EXPECT_NEAR(ms(onsets[1] - onsets[0]), 500.0, 20.0) << "title " << t;
  }
  RecordProperty("max_gap_ms", std::to_string(maxGapMs));
  // No sound during the resets: they only set the synthesizer up.
  for (int t = 1; t < 3; ++t) {
    const auto& reset = starts[static_cast<size_t>(2 * t)];
    EXPECT_TRUE(
        testing::Onsets(audio, reset.frame + audio.Frames(100), starts[size_t(2 * t + 1)].frame).empty());
  }
}

}  // namespace
}  // namespace tw
