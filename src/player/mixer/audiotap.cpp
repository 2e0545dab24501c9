/*
 * Hands stereo frames from one writing thread to one reading thread without a lock. The two frame
 * counters only grow and are masked into a slot at each access, so their difference is the number
 * of frames waiting. Each side stores its own counter with release after it has finished with the
 * samples, and loads the other side's with acquire, so the reader sees complete frames and the
 * writer reuses a slot only after it has been copied out.
 */
#include "player/mixer/audiotap.h"

#include <algorithm>

namespace tw {

namespace {
// 1000 gives 1024, and anything below 2 gives 2. The power of two lets size - 1 serve as the index
// mask.
uint64_t RoundUpPow2(int n) {
  uint64_t size = 1;
  while (size < static_cast<uint64_t>(std::max(n, 2))) size <<= 1;
  return size;
}
}  // namespace

TAudioTap::TAudioTap(int sampleRate, int capacityFrames)
    : sampleRate_(sampleRate), mask_(RoundUpPow2(capacityFrames) - 1), ring_(2 * (mask_ + 1), 0.0f) {}

template <typename Get>
int TAudioTap::Write(int frames, Get get) {
  if (frames <= 0 || !enabled_.load(std::memory_order_relaxed)) return 0;
  const uint64_t w = written_.load(std::memory_order_relaxed);
  const uint64_t r = read_.load(std::memory_order_acquire);
  // With 8 slots, w = 13 and r = 7, 6 frames wait and room is 2, so a push of 5 keeps its first 2
  // frames, in slots 5 and 6.
  const uint64_t room = (mask_ + 1) - (w - r);
  const uint64_t n = std::min<uint64_t>(room, static_cast<uint64_t>(frames));
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t at = 2 * ((w + i) & mask_);
    get(static_cast<int>(i), ring_[at], ring_[at + 1]);
  }
  written_.store(w + n, std::memory_order_release);
  return static_cast<int>(n);
}

int TAudioTap::Push(const float* left, const float* right, int frames) {
  return Write(frames, [&](int i, float& l, float& r) {
    l = left[i];
    r = right[i];
  });
}

int TAudioTap::PushInterleaved(const float* frames, int count) {
  return Write(count, [&](int i, float& l, float& r) {
    l = frames[2 * i];
    r = frames[2 * i + 1];
  });
}

void TAudioTap::SetEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }

int TAudioTap::Take(std::vector<float>& out) {
  const uint64_t r = read_.load(std::memory_order_relaxed);
  const uint64_t w = written_.load(std::memory_order_acquire);
  const size_t first = out.size();
  // Growing out comes before read_ moves: if the allocation throws, the frames are still in the
  // ring.
  out.resize(first + 2 * (w - r));
  for (uint64_t i = r; i < w; ++i) {
    const uint64_t at = 2 * (i & mask_);
    out[first + 2 * (i - r)] = ring_[at];
    out[first + 2 * (i - r) + 1] = ring_[at + 1];
  }
  read_.store(w, std::memory_order_release);
  return static_cast<int>(w - r);
}

void TAudioTap::Clear() { read_.store(written_.load(std::memory_order_acquire), std::memory_order_release); }

std::function<void(const float*, const float*, int)> TAudioTap::Feeder(std::shared_ptr<TAudioTap> tap) {
  return [tap = std::move(tap)](const float* left, const float* right, int frames) {
    tap->Push(left, right, frames);
  };
}

}  // namespace tw
