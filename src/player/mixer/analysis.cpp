/*
 * Prepares sound for level and spectrum displays. TSoundHistory keeps the latest stereo frames in
 * a ring, whose Samples output is in the form TSpectrumAnalyser::Analyse takes; the resulting
 * magnitudes can go through SpectrumBands and DisplayScale. Separately, TMeterBallistics smooths a
 * level over successive updates, and the segment functions turn a level into a number of lit
 * blocks.
 */
#include "player/mixer/analysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace tw {

// ---- history ----

TSoundHistory::TSoundHistory(int frames)
    : length_(std::max(frames, 1)), left_(size_t(length_), 0.0f), right_(size_t(length_), 0.0f) {}

void TSoundHistory::Feed(const float* frames, int count) {
  for (int i = 0; i < count; ++i) {
    const float l = frames[2 * i];
    const float r = frames[2 * i + 1];
    left_[at_] = l;
    right_[at_] = r;
    // at_ is the next slot to write and therefore also the oldest sample.
    at_ = (at_ + 1) % left_.size();
    peaks_.left = std::max(peaks_.left, std::fabs(l));
    peaks_.right = std::max(peaks_.right, std::fabs(r));
  }
}

// Reading resets the peaks, so each call covers the frames fed since the previous one.
StereoLevel TSoundHistory::TakePeaks() {
  const StereoLevel peaks = peaks_;
  peaks_ = {};
  return peaks;
}

std::vector<float> TSoundHistory::Samples(SoundChannel channel) const {
  std::vector<float> out(left_.size());
  for (size_t i = 0; i < out.size(); ++i) {
    // Unrolls the ring oldest first: with 4 slots and at_ 1 the order is 1, 2, 3, 0.
    const size_t j = (at_ + i) % left_.size();
    out[i] = channel == kLeft ? left_[j] : channel == kRight ? right_[j] : 0.5f * (left_[j] + right_[j]);
  }
  return out;
}

void TSoundHistory::Clear() {
  std::fill(left_.begin(), left_.end(), 0.0f);
  std::fill(right_.begin(), right_.end(), 0.0f);
  peaks_ = {};
}

// ---- spectrum ----

namespace {
// FFTW's planner is not thread-safe; the program plans on one thread, tests may not.
std::mutex& PlannerMutex() {
  static std::mutex mu;
  return mu;
}
}  // namespace

// The plan is bound to these two buffers, so input must be written to in and results read from
// out. A real input of n samples yields n/2+1 bins.
struct TSpectrumAnalyser::Plan {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  explicit Plan(int n) {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    in = fftwf_alloc_real(size_t(n));
    out = fftwf_alloc_complex(size_t(n / 2 + 1));
    plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
  }
  ~Plan() {
    // Destroying a plan needs the lock too; in FFTW only execution is thread-safe.
    std::lock_guard<std::mutex> lock(PlannerMutex());
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
  }
};

TSpectrumAnalyser::TSpectrumAnalyser(int sampleRate, int fftLength)
    : sampleRate_(sampleRate), fftLength_(std::max(fftLength, 2)), plan_(std::make_unique<Plan>(fftLength_)),
      window_(size_t(fftLength_)), magnitudes_(size_t(Bins()), 0.0f) {
  for (int i = 0; i < fftLength_; ++i) {
    // Dividing by n, not n-1, makes the sum exactly n/2, on which the scale in Analyse depends:
    // for n = 4 the values are 0, 0.5, 1, 0.5.
    window_[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / fftLength_));
  }
}

TSpectrumAnalyser::~TSpectrumAnalyser() = default;

// Uses the newest samples; a shorter input is aligned to the end with zeros before it. The
// returned reference is to a member that the next call overwrites.
const std::vector<float>& TSpectrumAnalyser::Analyse(const std::vector<float>& samples) {
  const size_t n = size_t(fftLength_);
  const size_t have = std::min(n, samples.size());
  const size_t pad = n - have;
  std::fill(plan_->in, plan_->in + pad, 0.0f);
  for (size_t i = 0; i < have; ++i) {
    plan_->in[pad + i] = samples[samples.size() - have + i] * window_[pad + i];
  }
  fftwf_execute(plan_->plan);
  // The Hann window sums to n/2 and a real sine splits over two bins: 4/n brings its peak to its amplitude.
  const float scale = 4.0f / float(n);
  for (size_t k = 0; k < magnitudes_.size(); ++k) {
    magnitudes_[k] = std::hypot(plan_->out[k][0], plan_->out[k][1]) * scale;
  }
  return magnitudes_;
}

// Returns -1 when no magnitude is above 0; on a tie the lowest bin wins.
int PeakBin(const std::vector<float>& magnitudes) {
  int best = -1;
  float bestValue = 0;
  for (size_t k = 0; k < magnitudes.size(); ++k) {
    if (magnitudes[k] > bestValue) {
      bestValue = magnitudes[k];
      best = int(k);
    }
  }
  return best;
}

float DisplayScale(float magnitude, bool logAmp) {
  // Written as a negation so that NaN also gives 0.
  if (!(magnitude > 0)) return 0;
  if (!logAmp) return std::min(magnitude, 1.0f);
  const double db = 20.0 * std::log10(double(magnitude));
  return float(std::clamp((db + kLogRangeDb) / kLogRangeDb, 0.0, 1.0));
}

std::vector<float> SpectrumBands(const std::vector<float>& magnitudes, const TSpectrumAnalyser& analyser,
                                 int bands, double minHz) {
  std::vector<float> out(size_t(std::max(bands, 0)), 0.0f);
  if (bands <= 0 || magnitudes.size() < 2) return out;
  const double top = analyser.BinHz(int(magnitudes.size()) - 1);
  const double low = std::min(std::max(minHz, analyser.BinHz(1)), top);
  // Bands have equal frequency ratios: 8 bands from 50 to 12800 Hz double each time.
  const double ratio = std::pow(top / low, 1.0 / bands);
  for (int b = 0; b < bands; ++b) {
    const double from = low * std::pow(ratio, b);
    const double to = from * ratio;
    const double binHz = analyser.BinHz(1);
    // Rounding outwards gives even a narrow band a bin, so neighbours may share one. Bin 0, the
    // constant part, is left out.
    const int first = std::clamp(int(std::floor(from / binHz)), 1, int(magnitudes.size()) - 1);
    const int last = std::clamp(int(std::ceil(to / binHz)), first, int(magnitudes.size()) - 1);
    float m = 0;
    for (int k = first; k <= last; ++k) m = std::max(m, magnitudes[size_t(k)]);
    out[size_t(b)] = m;
  }
  return out;
}

// ---- meters ----

void TMeterBallistics::Update(float value) {
  value = std::clamp(value, 0.0f, 1.0f);
  // Rises at once but falls by at most decay_ per call, so the speed depends on the update rate.
  bar_ = std::max(value, bar_ - decay_);
  if (bar_ < 0) bar_ = 0;
  // A peak stays for hold_ further updates, then sinks by peakSpeed_ per call, never below the
  // bar.
  if (bar_ >= peak_) {
    peak_ = bar_;
    held_ = 0;
  } else if (++held_ > hold_) {
    peak_ = std::max(bar_, peak_ - peakSpeed_);
  }
}

int SegmentCount(int width, int spotWidth) {
  if (width <= 0 || spotWidth <= 0) return 0;
  // Segments have a gap of 1 between them but none after the last: width 100 with spots of 4 gives
  // 101 / 5 = 20.
  return (width + 1) / (spotWidth + 1);
}

int LitSegments(float bar, int width, int spotWidth) {
  const int count = SegmentCount(width, spotWidth);
  if (!(bar > 0)) return 0;
  return std::clamp(int(std::lround(double(bar) * count)), 0, count);
}

}  // namespace tw
