/*
 * Filters the synthesizer's output through a bass and a treble shelf in series. Set only stores
 * the clamped targets in two atomics; Process reads them once per call and, in sub-blocks, moves
 * the applied gains towards them, recomputes the coefficients that changed and filters both
 * channels. The shelves themselves belong to the rendering thread and need no lock.
 */
#include "platform/sequencer/toneshelves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {

namespace {

// Gains move by at most this much per sub-block: 12 dB take about 70 ms at 44.1 kHz, quick to the
// ear and smooth enough that the coefficient changes make no click.
constexpr double kStepDb = 0.25;
// Frames filtered between two gain steps. From flat to 12 dB takes 48 steps, that is 1536 frames
// or about 35 ms at 44.1 kHz.
constexpr int kSubBlock = 32;

struct ShelfTerms {
  double a, cosW, twoSqrtAAlpha;
};

ShelfTerms Terms(double sampleRate, double cornerHz, double gainDb) {
  // The square root of the shelf's amplitude gain, hence 40 and not 20: 12 dB gives about 2.0 here
  // and about 4.0 at the shelf.
  const double a = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2.0 * std::numbers::pi * cornerHz / sampleRate;
  // Slope S = 1: alpha = sin(w0) / 2 * sqrt((A + 1/A) * (1/S - 1) + 2).
  const double alpha = std::sin(w0) / 2.0 * std::sqrt(2.0);
  return {a, std::cos(w0), 2.0 * std::sqrt(a) * alpha};
}

Biquad Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

}  // namespace

// At 0 Hz the gain comes to a * a, at half the sample rate to 1. With 0 dB, a is 1 and the
// numerator equals the denominator, so the section changes nothing.
Biquad LowShelf(double sampleRate, double cornerHz, double gainDb) {
  const auto [a, c, s] = Terms(sampleRate, cornerHz, gainDb);
  return Normalised(a * ((a + 1) - (a - 1) * c + s), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - s),
                    (a + 1) + (a - 1) * c + s, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - s);
}

// The low shelf mirrored: the signs of the cosine terms are swapped, so the gain of a * a lies at
// the top and 1 at 0 Hz.
Biquad HighShelf(double sampleRate, double cornerHz, double gainDb) {
  const auto [a, c, s] = Terms(sampleRate, cornerHz, gainDb);
  return Normalised(a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - s),
                    (a + 1) - (a - 1) * c + s, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - s);
}

void ToneShelves::Set(double bassDb, double trebleDb) {
  bassTarget_ = std::clamp(bassDb, -kMaxDb, kMaxDb);
  trebleTarget_ = std::clamp(trebleDb, -kMaxDb, kMaxDb);
}

bool ToneShelves::StepTowards(Shelf& shelf, double targetDb) {
  if (shelf.appliedDb == targetDb) return false;
  // min and max make the last step land exactly on the target, so the equality test above holds
  // next time: 0 to 0.6 goes 0.25, 0.5, 0.6.
  shelf.appliedDb = targetDb > shelf.appliedDb ? std::min(targetDb, shelf.appliedDb + kStepDb)
                                               : std::max(targetDb, shelf.appliedDb - kStepDb);
  return true;
}

void ToneShelves::Shelf::Filter(float* samples, int channel, int frames) {
  // The delays carry over from one sub-block to the next, also when the coefficients change;
  // starting from zero each time would break the waveform at the seams.
  double z1 = z[channel][0], z2 = z[channel][1];
  for (int i = 0; i < frames; ++i) {
    const double x = samples[i];
    const double y = q.b0 * x + z1;
    z1 = q.b1 * x - q.a1 * y + z2;
    z2 = q.b2 * x - q.a2 * y;
    samples[i] = static_cast<float>(y);
  }
  z[channel][0] = z1;
  z[channel][1] = z2;
}

void ToneShelves::Process(float* left, float* right, int frames) {
  const double bassTarget = bassTarget_.load();
  const double trebleTarget = trebleTarget_.load();
  for (int done = 0; done < frames;) {
    const bool bassMoved = StepTowards(bass_, bassTarget);
    const bool trebleMoved = StepTowards(treble_, trebleTarget);
    // Flat and settled: the samples stay exactly as the synthesizer made them.
    if (bass_.appliedDb == 0 && treble_.appliedDb == 0 && !bassMoved && !trebleMoved) {
      // Clears the delays, so a later gain change does not start with remains of old sound.
      bass_ = Shelf{};
      treble_ = Shelf{};
      return;
    }
    if (bassMoved) bass_.q = LowShelf(sampleRate_, kBassHz, bass_.appliedDb);
    if (trebleMoved) treble_.q = HighShelf(sampleRate_, kTrebleHz, treble_.appliedDb);
    const int n = std::min(kSubBlock, frames - done);
    for (Shelf* shelf : {&bass_, &treble_}) {
      shelf->Filter(left + done, 0, n);
      shelf->Filter(right + done, 1, n);
    }
    done += n;
  }
}

}  // namespace tw
