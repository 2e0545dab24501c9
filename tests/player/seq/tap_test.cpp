// The visual effects read the synthesizer's own output through the tap, and the volume slider drives
// the synthesizer's gain when there is no mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "patience.h"
#include "platform/sequencer/fluidsequencer.h"
#include "player/mymidi.h"
#include "songs.h"
#include "temp_dir.h"
#include "wav_output.h"

namespace tw {
namespace {

constexpr long kFramesPerSecond = FluidSequencer::kSampleRate;

TEST(SynthesizerTap, SeesTheMusicAndFollowsTheGain) {
  testing::TempDir dir;
  const testing::SynthesizerToWav toWav(dir.file("out.wav"));

  std::atomic<float> peak{0};
  std::atomic<long> frames{0};
  auto tap = [&](const float* left, const float* right, int n) {
    float p = peak.load();
    for (int i = 0; i < n; ++i) p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
    peak.store(p);
    frames += n;
  };
  auto sequencer = CreateSystemSequencer(tap);
  ISequencer* seq = sequencer.get();
  TMyMidi midi(std::move(sequencer));
  testing::WriteBytes(dir.file("song.mid"), testing::DensePulseSong());
  midi.MidiFile = dir.file("song.mid");
  ASSERT_EQ(midi.Open(), 0) << midi.LastError();

  // Waits count the frames the synthesizer rendered, not the clock: a busy machine renders later.
  const auto renderFrames = [&](long n) {
    const long until = frames.load() + n;
    return testing::WaitUntil([&] { return frames.load() >= until; }, 30000);
  };
  midi.PlayFromStart();
  ASSERT_TRUE(renderFrames(kFramesPerSecond * 4 / 10));
  const float loud = peak.load();
  EXPECT_GT(loud, 0.01f);

  seq->SetGain(0.0);
  EXPECT_EQ(seq->Gain(), 0.0);
  ASSERT_TRUE(renderFrames(kFramesPerSecond * 15 / 100));  // notes already sounding decay out of the blocks
  peak.store(0);
  ASSERT_TRUE(renderFrames(kFramesPerSecond * 3 / 10));
  // Silent but for the reverberation's last tail.
  EXPECT_LT(peak.load(), loud / 20);

  seq->SetGain(ISequencer::kDefaultSynthGain);
  EXPECT_FLOAT_EQ(static_cast<float>(seq->Gain()), static_cast<float>(ISequencer::kDefaultSynthGain));
  midi.Close();
}

}  // namespace
}  // namespace tw
