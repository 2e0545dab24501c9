// Measures the player's figures on the FluidSynth sequencer, rendering into a WAV file at the pace of
// a sound card: from PlayFromStart to the first audible sample, from a seek while playing to the
// first audible sample at the new place, and the CPU used while playing a dense song. Run by hand:
//   sequencer_figures [soundfont]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sequencer/fluidsequencer.h"
#include "player/songimage.h"
#include "songs.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// When the first sample with sound after Arm would reach the listener: the paced renderer renders each
// block when it is due, so a sample is heard at the block's rendering time plus its offset in the block.
class AudibleProbe {
 public:
  void Arm() {
    std::lock_guard lock(mu_);
    armed_ = true;
  }
  void Tap(const float* left, const float* right, int frames) {
    std::lock_guard lock(mu_);
    if (!armed_) return;
    for (int i = 0; i < frames; ++i) {
      if (std::fabs(left[i]) > 1e-3f || std::fabs(right[i]) > 1e-3f) {
        heard_ = Clock::now() + std::chrono::microseconds(int64_t(i) * 1'000'000 / tw::FluidSequencer::kSampleRate);
        armed_ = false;
        return;
      }
    }
  }
  double WaitMs(Clock::time_point since) {
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard lock(mu_);
        if (!armed_) return std::chrono::duration<double, std::milli>(heard_ - since).count();
      }
      std::this_thread::sleep_for(1ms);
    }
    return -1;
  }

 private:
  std::mutex mu_;
  bool armed_ = false;
  Clock::time_point heard_;
};

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Sixteen channels, a four-note chord on each every sixteenth note at 120 per minute, each note held
// for two sixteenths: a few hundred voices at once.
std::string DenseSong(int seconds) {
  using namespace tw::testing;
  std::vector<TimedBytes> events;
  const int step = 120;  // ticks of a sixteenth at division 480
  for (int channel = 0; channel < 16; ++channel) {
    if (channel != 9) events.push_back({0, Bytes({0xC0 | channel, (channel * 8) % 96})});
    for (int tick = 0; tick < seconds * 960; tick += step) {
      for (int k = 0; k < 4; ++k) {
        const int key = 48 + (channel * 3 + k * 4 + tick / step) % 36;
        events.push_back({tick, Bytes({0x90 | channel, key, 90})});
        events.push_back({tick + step * 2, Bytes({0x80 | channel, key, 0})});
      }
    }
  }
  return Smf(0, 480, {TrackFromEvents(events, seconds * 960 + 4 * step)});
}

}  // namespace

int main(int argc, char** argv) {
  tw::FluidSequencerOptions options;
  options.soundFont = argc > 1 ? argv[1] : "/usr/share/sounds/sf2/TimGM6mb.sf2";
  options.audioFile = "/tmp/tw-sequencer-figures.wav";
  AudibleProbe probe;
  options.tap = [&probe](const float* l, const float* r, int n) { probe.Tap(l, r, n); };
  const auto loadStart = Clock::now();
  tw::FluidSequencer seq(options);
  if (const int loaded = seq.WaitReady(); loaded != tw::kSeqOk) {
    std::fprintf(stderr, "%s\n", seq.ErrorText(loaded).c_str());
    return 1;
  }
  std::printf("SoundFont %s loaded in %.0f ms (in the background)\n", options.soundFont.c_str(),
              std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count());

  // A pulse every second: each play or seek lands on one.
  std::vector<int> pulses;
  for (int i = 0; i < 30; ++i) pulses.push_back(i * 960);
  int id = 0;
  seq.Open(tw::MakeSongImage(tw::testing::PulseSong(pulses, {{0, 500000}}, 30 * 960)), -1, id);
  std::vector<double> starts, seeks;
  for (int i = 0; i < 20; ++i) {
    seq.Stop();
    std::this_thread::sleep_for(300ms);  // let the last pulse die away
    probe.Arm();
    const auto call = Clock::now();
    seq.Play(0);
    starts.push_back(probe.WaitMs(call));
    std::this_thread::sleep_for(400ms);
    probe.Arm();
    const auto seekCall = Clock::now();
    seq.Play(1000 * (5 + i));
    seeks.push_back(probe.WaitMs(seekCall));
  }
  std::sort(starts.begin(), starts.end());
  std::sort(seeks.begin(), seeks.end());
  std::printf("PlayFromStart to first audible sample: median %.1f ms, max %.1f ms (20 runs)\n", starts[10],
              starts.back());
  std::printf("seek while playing to first audible sample: median %.1f ms, max %.1f ms (20 runs)\n", seeks[10],
              seeks.back());

  seq.Open(tw::MakeSongImage(DenseSong(12)), -1, id);
  seq.Play(0);
  std::this_thread::sleep_for(2s);  // past the first chords, into the steady state
  const double cpu0 = CpuSeconds();
  const auto wall0 = Clock::now();
  std::this_thread::sleep_for(8s);
  const double cpu = CpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  std::printf("CPU while playing the dense song: %.1f %% of one core\n", 100.0 * cpu / wall);
  return 0;
}
