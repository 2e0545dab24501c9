#pragma once
// Bass and treble for the built-in synthesizer's output, for sound cards whose mixer has no tone
// control: a low shelf and a high shelf (second-order sections after the Audio EQ Cookbook by
// R. Bristow-Johnson). Any thread sets the gains; the rendering thread filters. A new gain is reached
// in small steps, so moving a slider does not click, and with both gains flat the sound passes
// through untouched.
#include <atomic>

namespace tw {

// A second-order section, normalised so that a0 = 1.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// Shelves with a slope of 1 (the steepest without a bump) at cornerHz, raising or lowering by gainDb.
Biquad LowShelf(double sampleRate, double cornerHz, double gainDb);
Biquad HighShelf(double sampleRate, double cornerHz, double gainDb);

class ToneShelves {
 public:
  static constexpr double kBassHz = 200.0;
  static constexpr double kTrebleHz = 4000.0;
  static constexpr double kMaxDb = 12.0;

  explicit ToneShelves(double sampleRate) : sampleRate_(sampleRate) {}

  // Any thread; each gain is held to +-kMaxDb.
  void Set(double bassDb, double trebleDb);
  double BassDb() const { return bassTarget_.load(); }
  double TrebleDb() const { return trebleTarget_.load(); }

  // The rendering thread: filters a block of the two channels in place.
  void Process(float* left, float* right, int frames);

 private:
  // One shelf on both channels, its state in transposed direct form II.
  struct Shelf {
    Biquad q;
    double appliedDb = 0;
    double z[2][2] = {};  // [channel][delay]
    void Filter(float* samples, int channel, int frames);
  };
  // Moves the applied gain one step towards the target; false when it was there already.
  static bool StepTowards(Shelf& shelf, double targetDb);

  double sampleRate_;
  std::atomic<double> bassTarget_{0.0};
  std::atomic<double> trebleTarget_{0.0};
  Shelf bass_, treble_;
};

}  // namespace tw
