#pragma once
// Where the visual effects get their sound: a ring of interleaved float stereo frames, written by one
// audio thread (the synthesizer's renderer or the capture thread) and read by the user-interface thread.
// Writing never blocks and never allocates, so it is safe on a real-time audio thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tw {

class TAudioTap {
 public:
  // capacityFrames is rounded up to a power of two.
  explicit TAudioTap(int sampleRate = 44100, int capacityFrames = 1 << 15);
  TAudioTap(const TAudioTap&) = delete;
  TAudioTap& operator=(const TAudioTap&) = delete;

  int SampleRate() const { return sampleRate_; }

  // Writer side. While the tap is off, the frames are dropped at once. When the reader falls behind,
  // the newest frames that do not fit are dropped (the reader catches up on its next read).
  // Both return the number of frames kept.
  int Push(const float* left, const float* right, int frames);
  int PushInterleaved(const float* frames, int count);

  // Reader side.
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }
  // Appends every frame written since the last read (interleaved L R) to out; returns their number.
  int Take(std::vector<float>& out);
  // Forgets what was written and not read.
  void Clear();

  // A function of the shape the synthesizer's block callback has; it keeps the tap alive as long as
  // the synthesizer holds it, so the tap may be dropped by its other owners first.
  static std::function<void(const float* left, const float* right, int frames)> Feeder(
      std::shared_ptr<TAudioTap> tap);

 private:
  template <typename Get>
  int Write(int frames, Get get);

  const int sampleRate_;
  const uint64_t mask_;
  std::vector<float> ring_;  // 2 floats per frame
  std::atomic<bool> enabled_{false};
  std::atomic<uint64_t> written_{0};  // frames, only the writer moves it
  std::atomic<uint64_t> read_{0};     // frames, only the reader moves it
};

}  // namespace tw
