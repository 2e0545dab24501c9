/*
 * Checks the path from sound to display with signals whose results can be worked out by hand.
 * Planar blocks go into a TAudioTap, come out interleaved, are fed to a TSoundHistory and from
 * there reach the spectrum analyser and the peak meters. The display helpers are also tested alone
 * with plain numbers. The last two tests cover the tap's ring: what it drops, and whether order
 * holds with a writer and a reader on separate threads.
 */
#include "player/mixer/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "player/mixer/audiotap.h"

namespace tw {
namespace {

constexpr int kRate = 44100;

// Interleaved stereo: a sine of hz at amplitude in both channels.
std::vector<float> Sine(double hz, int frames, float amplitude = 0.8f, int startFrame = 0) {
  std::vector<float> out(size_t(2 * frames));
  for (int i = 0; i < frames; ++i) {
    const float v = amplitude * float(std::sin(2 * std::numbers::pi * hz * (startFrame + i) / kRate));
    out[size_t(2 * i)] = v;
    out[size_t(2 * i + 1)] = v;
  }
  return out;
}

// The synthesizer hands its blocks over as two planes; the effects see them through the tap.
void PushPlanar(TAudioTap& tap, const std::vector<float>& interleaved, int blockFrames) {
  const int frames = int(interleaved.size() / 2);
  std::vector<float> l(static_cast<size_t>(blockFrames)), r(static_cast<size_t>(blockFrames));
  for (int at = 0; at < frames; at += blockFrames) {
    // The last block may be shorter than blockFrames; the rest of l and r then holds old samples,
    // so n must go to Push.
    const int n = std::min(blockFrames, frames - at);
    for (int i = 0; i < n; ++i) {
      l[size_t(i)] = interleaved[size_t(2 * (at + i))];
      r[size_t(i)] = interleaved[size_t(2 * (at + i) + 1)];
    }
    // The count Push returns is ignored, so the tap needs room for the whole signal until it is
    // read.
    tap.Push(l.data(), r.data(), n);
  }
}

TEST(SoundAnalysis, SinePeaksWithinOneBinOf440HzThroughTheTap) {
  for (int fftLength : {512, 1024}) {
    SCOPED_TRACE(fftLength);
    TAudioTap tap(kRate);
    tap.SetEnabled(true);
    PushPlanar(tap, Sine(440.0, 4096), 512);
    std::vector<float> frames;
    ASSERT_EQ(tap.Take(frames), 4096);

    TSoundHistory history(fftLength);
    history.Feed(frames.data(), 4096);
    TSpectrumAnalyser analyser(kRate, fftLength);
    const auto& spectrum = analyser.Analyse(history.Samples(kMix));
    const int peak = PeakBin(spectrum);
    const double binWidth = analyser.BinHz(1);
    // Bins are 44100 / 512 = 86.1 Hz or 44100 / 1024 = 43.1 Hz apart, and the peak may be off by
    // one such step.
    EXPECT_LE(std::fabs(analyser.BinHz(peak) - 440.0), binWidth);
    // The amplitude reads back near 0.8 (the Hann window loses up to 1.4 dB between bins).
    EXPECT_GT(spectrum[size_t(peak)], 0.55f);
    EXPECT_LT(spectrum[size_t(peak)], 0.85f);
    EXPECT_NEAR(history.TakePeaks().left, 0.8f, 0.01f);
  }
}

TEST(SoundAnalysis, SilenceGivesEmptyMetersAndAFlatSpectrum) {
  TSoundHistory history(1024);
  const std::vector<float> silence(2 * 4096, 0.0f);
  history.Feed(silence.data(), 4096);
  const StereoLevel peaks = history.TakePeaks();
  TMeterBallistics left, right;
  for (int i = 0; i < 5; ++i) {
    left.Update(DisplayScale(peaks.left, true));
    right.Update(DisplayScale(peaks.right, false));
  }
  EXPECT_EQ(LitSegments(left.Bar(), 500, 5), 0);
  EXPECT_EQ(LitSegments(right.Bar(), 500, 5), 0);
  EXPECT_EQ(left.Peak(), 0.0f);

  TSpectrumAnalyser analyser(kRate, 1024);
  // With no magnitude above zero there is no peak, which is reported as -1 and not as bin 0.
  EXPECT_EQ(PeakBin(analyser.Analyse(history.Samples(kMix))), -1);
  for (float band : SpectrumBands(analyser.Analyse(history.Samples(kMix)), analyser, 32)) {
    EXPECT_EQ(DisplayScale(band, true), 0.0f);
  }
}

TEST(SoundAnalysis, PeaksAreThoseSinceTheLastReading) {
  TSoundHistory history(256);
  // Two interleaved frames: the left channel is 0.9, -0.5 and the right one -0.1, 0.2.
  std::vector<float> loudLeft = {0.9f, -0.1f, -0.5f, 0.2f};
  history.Feed(loudLeft.data(), 2);
  const StereoLevel first = history.TakePeaks();
  EXPECT_FLOAT_EQ(first.left, 0.9f);
  EXPECT_FLOAT_EQ(first.right, 0.2f);
  const StereoLevel second = history.TakePeaks();
  EXPECT_EQ(second.left, 0.0f);
  EXPECT_EQ(second.right, 0.0f);
}

// The logarithmic scale spans 60 dB: 0.001 is -60 dB and gives 0, 0.0316228 is -30 dB and gives
// 0.5, and 1.0 is 0 dB and gives 1. Values outside are clamped on both scales, and zero and NaN
// must end at 0 instead of reaching the display.
TEST(SoundAnalysis, DisplayScales) {
  struct Case {
    float magnitude;
    bool logAmp;
    float expected;
  } cases[] = {
      {1.0f, true, 1.0f},    {0.001f, true, 0.0f},  {0.0316228f, true, 0.5f}, {0.0f, true, 0.0f},
      {1e-9f, true, 0.0f},   {0.25f, false, 0.25f}, {2.0f, false, 1.0f},      {2.0f, true, 1.0f},
      {std::nanf(""), true, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(DisplayScale(c.magnitude, c.logAmp), c.expected, 1e-3) << c.magnitude << " log " << c.logAmp;
  }
}

TEST(SoundAnalysis, SpectrumBandsPutALowAndAHighToneAtTheirEnds) {
  TSpectrumAnalyser analyser(kRate, 1024);
  std::vector<float> mags(size_t(analyser.Bins()), 0.0f);
  mags[3] = 0.5f;    // ~129 Hz
  mags[400] = 0.7f;  // ~17 kHz
  const auto bands = SpectrumBands(mags, analyser, 16);
  ASSERT_EQ(bands.size(), 16u);
  // Which low band gets bin 3 is left open. The magnitude must come back whole, not averaged with
  // the empty bins beside it.
  EXPECT_FLOAT_EQ(*std::max_element(bands.begin(), bands.begin() + 8), 0.5f);
  EXPECT_FLOAT_EQ(bands.back(), 0.7f);
}

TEST(MeterBallistics, RisesAtOnceFallsSteadilyAndHoldsItsPeak) {
  // The bar falls by 10 per cent of full scale per update, the peak by 2 after being held for 3
  // updates. The first three zero updates leave the peak at 0.8 and the fourth lowers it to 0.78.
  TMeterBallistics meter(10, 2, 3);
  meter.Update(0.8f);
  EXPECT_FLOAT_EQ(meter.Bar(), 0.8f);
  meter.Update(0.0f);
  EXPECT_NEAR(meter.Bar(), 0.7f, 1e-6);
  EXPECT_FLOAT_EQ(meter.Peak(), 0.8f);  // held
  for (int i = 0; i < 3; ++i) meter.Update(0.0f);
  EXPECT_NEAR(meter.Peak(), 0.78f, 1e-6);  // the hold is over: falls at 2 per cent
  for (int i = 0; i < 100; ++i) meter.Update(0.0f);
  // Both stop at exactly zero and do not go negative.
  EXPECT_EQ(meter.Bar(), 0.0f);
  EXPECT_EQ(meter.Peak(), 0.0f);
}

TEST(MeterSegments, CountAndLitSegments) {
  EXPECT_EQ(SegmentCount(500, 5), 83);  // 5 pixels and a 1-pixel gap each
  EXPECT_EQ(LitSegments(1.0f, 500, 5), 83);
  // Half of 83 is 41.5, which rounds up to 42, while 0.001 * 83 rounds down to 0.
  EXPECT_EQ(LitSegments(0.5f, 500, 5), 42);
  EXPECT_EQ(LitSegments(0.001f, 500, 5), 0);
  EXPECT_EQ(LitSegments(0.5f, 0, 5), 0);
}

TEST(AudioTap, DropsWhileOffAndWhenTheReaderFallsBehind) {
  TAudioTap tap(kRate, 8);
  const float l[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const float r[10] = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10};
  tap.Push(l, r, 10);
  std::vector<float> out;
  EXPECT_EQ(tap.Take(out), 0);

  tap.SetEnabled(true);
  tap.Push(l, r, 10);  // room for 8: the newest two are dropped
  EXPECT_EQ(tap.Take(out), 8);
  ASSERT_EQ(out.size(), 16u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], -1);
  EXPECT_EQ(out[14], 8);
  EXPECT_EQ(out[15], -8);

  tap.Push(l, r, 3);
  tap.Clear();
  // Take appends to the vector, so the earlier frames are removed first.
  out.clear();
  EXPECT_EQ(tap.Take(out), 0);
}

TEST(AudioTap, AWriterThreadAndAReaderSeeEveryFrameInOrder) {
  // A small ring, so that it wraps many times while both sides run.
  auto tap = std::make_shared<TAudioTap>(kRate, 256);
  tap->SetEnabled(true);
  // 40,000 frames pass through a ring of 256. The sample values stay below 2^24, so a float holds
  // each frame number exactly.
  constexpr int kBlocks = 400, kBlock = 100;
  std::thread writer([&] {
    std::vector<float> l(kBlock), r(kBlock);
    for (int b = 0; b < kBlocks; ++b) {
      for (int i = 0; i < kBlock; ++i) {
        l[size_t(i)] = float(b * kBlock + i);
        r[size_t(i)] = -l[size_t(i)];
      }
      // Push may accept just part of a block when the ring is full. The rest is offered again
      // after a yield, so no frame is lost.
      for (int done = 0; done < kBlock; std::this_thread::yield()) {
        done += tap->Push(l.data() + done, r.data() + done, kBlock - done);
      }
    }
  });
  std::vector<float> got;
  while (got.size() < size_t(2 * kBlocks * kBlock)) {
    tap->Take(got);
    std::this_thread::yield();
  }
  // Join before the checks: a failing ASSERT returns from the test, and destroying a thread that
  // is still joinable ends the program.
  writer.join();
  for (size_t i = 0; i < got.size() / 2; ++i) {
    ASSERT_EQ(got[2 * i], float(i));
    ASSERT_EQ(got[2 * i + 1], -float(i));
  }
}

}  // namespace
}  // namespace tw
