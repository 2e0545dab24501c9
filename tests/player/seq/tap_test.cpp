// The visual effects read the synthesizer's own output through the tap, and the volume slider drives
// the synthesizer's gain when there is no mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "player/mymidi.h"
#include "songs.h"
#include "temp_dir.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

TEST(SynthesizerTap, SeesTheMusicAndFollowsTheGain) {
  testing::TempDir dir;
  ::setenv("TUNEWRIGHT_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2", 1);
  ::setenv("TUNEWRIGHT_AUDIO_FILE", dir.file("out.wav").c_str(), 1);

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

  midi.PlayFromStart();
  std::this_thread::sleep_for(400ms);
  EXPECT_GT(frames.load(), 0);
  const float loud = peak.load();
  EXPECT_GT(loud, 0.01f);

  seq->SetGain(0.0);
  EXPECT_EQ(seq->Gain(), 0.0);
  std::this_thread::sleep_for(150ms);  // let notes already sounding decay out of the blocks
  peak.store(0);
  std::this_thread::sleep_for(400ms);
  // Silent but for the reverberation's last tail.
  EXPECT_LT(peak.load(), loud / 20);

  seq->SetGain(ISequencer::kDefaultSynthGain);
  EXPECT_FLOAT_EQ(static_cast<float>(seq->Gain()), static_cast<float>(ISequencer::kDefaultSynthGain));
  midi.Close();
  ::unsetenv("TUNEWRIGHT_AUDIO_FILE");
  ::unsetenv("TUNEWRIGHT_SOUNDFONT");
}

}  // namespace
}  // namespace tw
