// The bass and treble shelves on the synthesizer's output: which tones each setting raises or lowers,
// the untouched sound when flat, and the gradual change that keeps a slider from clicking.
#include "platform/sequencer/toneshelves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tw {
namespace {

constexpr double kRate = 44100.0;

std::vector<float> Sine(double hz, int frames, double amplitude = 0.25) {
  std::vector<float> out(size_t(frames), 0.0f);
  for (int i = 0; i < frames; ++i) out[size_t(i)] = float(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate));
  return out;
}

double Rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

// Runs a tone through the shelves in blocks of 512, as the renderer does; the gain in dB over the
// last quarter second, once the filters have settled.
double GainDb(ToneShelves& tone, double hz) {
  const int frames = int(kRate);
  const std::vector<float> in = Sine(hz, frames);
  std::vector<float> left = in, right = in;
  for (int at = 0; at < frames; at += 512) tone.Process(left.data() + at, right.data() + at, std::min(512, frames - at));
  const size_t from = size_t(frames * 3 / 4);
  EXPECT_EQ(left, right);
  return 20 * std::log10(Rms(left, from, in.size()) / Rms(in, from, in.size()));
}

TEST(ToneShelves, EachShelfMovesItsOwnEndOfTheRangeOnly) {
  struct Case {
    double bassDb, trebleDb, hz, expectedDb;
  };
  const Case cases[] = {
      {12, 0, 50, 12},    {-12, 0, 50, -12},   {12, 0, 10000, 0}, {-12, 0, 10000, 0},
      {0, 12, 12000, 12}, {0, -12, 12000, -12}, {0, 12, 50, 0},    {0, -12, 50, 0},
      {6, -6, 50, 6},     {6, -6, 12000, -6},   {12, 12, 1000, 0},
  };
  for (const Case& c : cases) {
    ToneShelves tone(kRate);
    tone.Set(c.bassDb, c.trebleDb);
    EXPECT_NEAR(GainDb(tone, c.hz), c.expectedDb, 1.0) << c.bassDb << " " << c.trebleDb << " at " << c.hz << " Hz";
  }
}

TEST(ToneShelves, GainsBeyondTheRangeAreHeldToIt) {
  ToneShelves tone(kRate);
  tone.Set(40, -40);
  EXPECT_EQ(tone.BassDb(), ToneShelves::kMaxDb);
  EXPECT_EQ(tone.TrebleDb(), -ToneShelves::kMaxDb);
  EXPECT_NEAR(GainDb(tone, 50), 12, 1.0);
}

TEST(ToneShelves, FlatPassesTheSoundUntouchedAlsoAfterAChange) {
  ToneShelves tone(kRate);
  const std::vector<float> in = Sine(440, 4096);
  std::vector<float> left = in, right = in;
  tone.Process(left.data(), right.data(), 4096);
  EXPECT_EQ(left, in);
  tone.Set(12, -12);
  GainDb(tone, 440);
  tone.Set(0, 0);
  GainDb(tone, 440);  // back to flat, and settled
  left = in;
  right = in;
  tone.Process(left.data(), right.data(), 4096);
  EXPECT_EQ(left, in);
}

TEST(ToneShelves, ANewGainIsReachedGraduallyWithoutAJump) {
  ToneShelves tone(kRate);
  const int frames = int(kRate / 2);
  const std::vector<float> in = Sine(50, frames);
  std::vector<float> out = in, right = in;
  tone.Set(12, 0);
  for (int at = 0; at < frames; at += 512) tone.Process(out.data() + at, right.data() + at, std::min(512, frames - at));
  // A 50 Hz period is 882 frames: the level over the first one is still far from four times the
  // input, and long before the half second it is there.
  const size_t period = 882;
  EXPECT_LT(Rms(out, 0, period) / Rms(in, 0, period), 2.0);
  EXPECT_NEAR(Rms(out, size_t(frames) - 4 * period, size_t(frames)) / Rms(in, size_t(frames) - 4 * period, size_t(frames)),
              std::pow(10.0, 12 / 20.0), 0.3);
  // No sample jumps further than the loudest steady tone moves from one sample to the next.
  const double steadyStep = 2 * std::numbers::pi * 50 / kRate * 0.25 * std::pow(10.0, 12 / 20.0);
  for (size_t i = 1; i < out.size(); ++i) ASSERT_LE(std::abs(out[i] - out[i - 1]), 1.2 * steadyStep) << i;
}

}  // namespace
}  // namespace tw
