#pragma once
// Reading back what the sequencer rendered: the WAV file, note onsets and quiet stretches.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace tw::testing {

// The louder channel of a 16-bit stereo WAV file, as floats; empty when the file is not one.
struct RenderedAudio {
  int rate = 0;
  std::vector<float> level;
  double Ms(int64_t frames) const { return frames * 1000.0 / rate; }
  int64_t Frames(double ms) const { return static_cast<int64_t>(ms * rate / 1000.0); }
};

inline RenderedAudio ReadWav(const std::string& path) {
  RenderedAudio audio;
  const std::string bytes = ReadBytes(path);
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return audio;
  auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  if (u16(22) != 2 || u16(34) != 16) return audio;
  audio.rate = int(u32(24));
  const size_t frames = std::min<size_t>(u32(40), bytes.size() - 44) / 4;
  audio.level.resize(frames);
  for (size_t i = 0; i < frames; ++i) {
    const auto l = int16_t(u16(44 + 4 * i));
    const auto r = int16_t(u16(46 + 4 * i));
    audio.level[i] = std::max(std::abs(l / 32768.0f), std::abs(r / 32768.0f));
  }
  return audio;
}

// Peak level over [from, to).
inline float Peak(const RenderedAudio& audio, int64_t from, int64_t to) {
  float peak = 0;
  for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, int64_t(audio.level.size())); ++i) {
    peak = std::max(peak, audio.level[size_t(i)]);
  }
  return peak;
}

// Frames in [from, to) where a note starts: the first sample above the threshold in a 5 ms window
// whose peak is several times that of the window before it, at least 50 ms after the previous onset.
inline std::vector<int64_t> Onsets(const RenderedAudio& audio, int64_t from = 0, int64_t to = INT64_MAX,
                                   float threshold = 0.01f) {
  std::vector<int64_t> onsets;
  const int64_t window = audio.rate / 200;
  const int64_t end = std::min<int64_t>(to, int64_t(audio.level.size()));
  float before = 0;
  for (int64_t start = std::max<int64_t>(from, 0); start + window <= end; start += window) {
    const float peak = Peak(audio, start, start + window);
    const bool settled = onsets.empty() || start - onsets.back() > audio.rate / 20;
    if (settled && peak > threshold && peak > 4 * before) {
      int64_t at = start;
      while (audio.level[size_t(at)] <= threshold) ++at;
      onsets.push_back(at);
    }
    before = peak;
  }
  return onsets;
}

}  // namespace tw::testing
