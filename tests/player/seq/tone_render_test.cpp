// Bass and treble on the built-in synthesizer's output, heard in the rendered WAV file: the energy
// below 200 Hz and above 4 kHz follows the settings, each render compared with a flat one.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/sequencer/fluidsequencer.h"
#include "player/mixer/analysis.h"
#include "player/mymidi.h"
#include "songs.h"
#include "temp_dir.h"
#include "wav_output.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

// An organ chord held for 1.5 seconds: C2 (65 Hz) for the bass, C6 (1047 Hz) whose overtones reach
// well above 4 kHz.
std::string OrganChord() {
  std::vector<testing::TimedBytes> events = {{0, testing::Bytes({0xC0, 19})},
                                             {0, testing::Bytes({0x90, 36, 110})},
                                             {0, testing::Bytes({0x90, 84, 110})},
                                             {1440, testing::Bytes({0x80, 36, 0})},
                                             {1440, testing::Bytes({0x80, 84, 0})}};
  return testing::Smf(0, 480, {testing::TrackFromEvents(events, 1500)});
}

// The left channel of a 16-bit stereo WAV file.
std::vector<float> LeftChannel(const std::string& bytes) {
  std::vector<float> out;
  if (bytes.size() < 44) return out;
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
    const auto sample = int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
    out.push_back(sample / 32768.0f);
  }
  return out;
}

struct Bands {
  double low = 0, high = 0;  // below 200 Hz, above 4 kHz
};

// Summed power of the spectra of windows over [from, to).
Bands BandEnergy(const std::vector<float>& samples, int64_t from, int64_t to) {
  TSpectrumAnalyser analyser(FluidSequencer::kSampleRate, 8192);
  Bands bands;
  for (int64_t at = from; at + analyser.FftLength() <= to; at += analyser.FftLength() / 2) {
    const std::vector<float> window(samples.begin() + at, samples.begin() + at + analyser.FftLength());
    const std::vector<float>& m = analyser.Analyse(window);
    for (int bin = 1; bin < analyser.Bins(); ++bin) {
      const double hz = analyser.BinHz(bin);
      if (hz < 200) bands.low += double(m[size_t(bin)]) * m[size_t(bin)];
      if (hz > 4000) bands.high += double(m[size_t(bin)]) * m[size_t(bin)];
    }
  }
  return bands;
}

double Db(double ratio) { return 10 * std::log10(ratio); }

TEST(ToneRender, EnergyBelow200HzAndAbove4kHzFollowsTheSettings) {
  testing::TempDir dir;
  const std::string wav = dir.file("out.wav");
  const testing::SynthesizerToWav toWav(wav);
  auto sequencer = CreateSystemSequencer();
  auto* fluid = dynamic_cast<FluidSequencer*>(sequencer.get());
  ASSERT_NE(fluid, nullptr);
  ASSERT_EQ(fluid->WaitReady(), kSeqOk);
  auto midi = std::make_unique<TMyMidi>(std::move(sequencer));
  midi->MidiFile = dir.file("chord.mid");
  testing::WriteBytes(midi->MidiFile, OrganChord());
  ASSERT_EQ(midi->Open(), 0) << midi->LastError();

  struct Setting {
    double bassDb, trebleDb;
    int64_t startFrame = 0;
  };
  Setting settings[] = {{0, 0}, {12, 0}, {0, 12}, {-12, 0}};
  const int64_t rate = FluidSequencer::kSampleRate;
  for (Setting& s : settings) {
    fluid->SetTone(s.bassDb, s.trebleDb);
    // The new gains are reached over silence, before the chord starts.
    const int64_t setAt = fluid->RenderedFrames();
    const auto guard = std::chrono::steady_clock::now() + 30s;
    while (fluid->RenderedFrames() < setAt + rate / 4 && std::chrono::steady_clock::now() < guard) {
      std::this_thread::sleep_for(5ms);
    }
    s.startFrame = fluid->RenderedFrames();
    midi->PlayFromStart();
    while (midi->GetMode() == mpsPlaying && std::chrono::steady_clock::now() < guard) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(midi->GetMode(), mpsStopped);
  }
  midi.reset();  // the file is complete once the sequencer is gone
  const std::vector<float> left = LeftChannel(testing::ReadBytes(wav));

  std::vector<Bands> measured;
  for (const Setting& s : settings) {
    // The held middle of the chord: past its attack, before its release.
    const int64_t from = s.startFrame + rate * 3 / 10, to = s.startFrame + rate * 13 / 10;
    ASSERT_LE(to, int64_t(left.size()));
    measured.push_back(BandEnergy(left, from, to));
  }
  const Bands& flat = measured[0];
  ASSERT_GT(flat.low, 0);
  ASSERT_GT(flat.high, 0);
  EXPECT_GT(Db(measured[1].low / flat.low), 8) << "bass up raises the low band";
  EXPECT_NEAR(Db(measured[1].high / flat.high), 0, 2) << "bass up leaves the high band";
  EXPECT_GT(Db(measured[2].high / flat.high), 6) << "treble up raises the high band";
  EXPECT_NEAR(Db(measured[2].low / flat.low), 0, 2) << "treble up leaves the low band";
  EXPECT_LT(Db(measured[3].low / flat.low), -8) << "bass down lowers the low band";
}

}  // namespace
}  // namespace tw
