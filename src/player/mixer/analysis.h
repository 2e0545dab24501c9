#pragma once
// The analysis behind the level meters and the displays: peaks per channel, magnitude spectra by FFT
// (FFTW), the newest stretch of the waveform, and the meters' rise and fall. Everything here runs on
// the user-interface thread from frames taken out of a TAudioTap.
#include <cstddef>
#include <memory>
#include <vector>

namespace tw {

enum SoundChannel : int { kLeft = 0, kRight = 1, kMix = 2 };

struct StereoLevel {
  float left = 0;   // peak magnitude, 1.0 = full scale
  float right = 0;
};

// The newest frames of each channel and the peaks since the last TakePeaks.
class TSoundHistory {
 public:
  explicit TSoundHistory(int frames);
  // frames: interleaved L R.
  void Feed(const float* frames, int count);
  StereoLevel TakePeaks();
  // The newest Length() samples of a channel, oldest first (kMix: the mean of both).
  std::vector<float> Samples(SoundChannel channel) const;
  int Length() const { return length_; }
  void Clear();

 private:
  int length_;
  std::vector<float> left_, right_;  // rings
  size_t at_ = 0;                    // next write position
  StereoLevel peaks_;
};

// Magnitude spectrum with a Hann window: bin k is k * sampleRate / fftLength Hz; a full-scale sine
// that falls on a bin reads 1.0 there.
class TSpectrumAnalyser {
 public:
  TSpectrumAnalyser(int sampleRate, int fftLength);
  ~TSpectrumAnalyser();
  TSpectrumAnalyser(const TSpectrumAnalyser&) = delete;
  TSpectrumAnalyser& operator=(const TSpectrumAnalyser&) = delete;

  int FftLength() const { return fftLength_; }
  int Bins() const { return fftLength_ / 2 + 1; }
  double BinHz(int bin) const { return bin * double(sampleRate_) / fftLength_; }
  // Uses the newest FftLength() samples (fewer are padded with silence in front).
  const std::vector<float>& Analyse(const std::vector<float>& samples);

 private:
  struct Plan;
  int sampleRate_;
  int fftLength_;
  std::unique_ptr<Plan> plan_;
  std::vector<float> window_;
  std::vector<float> magnitudes_;
};

// The bin of the largest magnitude (ties: the lowest); -1 when every bin is 0.
int PeakBin(const std::vector<float>& magnitudes);

// A magnitude on a 0..1 display scale: linear, or logarithmic over kLogRangeDb decibels below full
// scale (anything quieter, and silence, is 0).
inline constexpr double kLogRangeDb = 60.0;
float DisplayScale(float magnitude, bool logAmp);

// The largest magnitude of each of `bands` bands spread logarithmically from minHz to the highest bin.
std::vector<float> SpectrumBands(const std::vector<float>& magnitudes, const TSpectrumAnalyser& analyser,
                                 int bands, double minHz = 30.0);

// A meter bar: rises at once, falls at most decayPercent of the scale per update; a peak spot that
// holds for holdUpdates updates and then falls peakSpeedPercent per update.
class TMeterBallistics {
 public:
  TMeterBallistics(int decayPercent = 10, int peakSpeedPercent = 2, int holdUpdates = 12)
      : decay_(decayPercent / 100.0f), peakSpeed_(peakSpeedPercent / 100.0f), hold_(holdUpdates) {}
  // value on the 0..1 display scale.
  void Update(float value);
  float Bar() const { return bar_; }
  float Peak() const { return peak_; }
  void Reset() { bar_ = peak_ = 0; held_ = 0; }

 private:
  float decay_, peakSpeed_;
  int hold_;
  float bar_ = 0, peak_ = 0;
  int held_ = 0;
};

// How many of a meter's segments are lit for a bar value: segments of spotWidth pixels and a gap of
// one over width pixels; 0 for silence.
int LitSegments(float bar, int width, int spotWidth);
int SegmentCount(int width, int spotWidth);

}  // namespace tw
