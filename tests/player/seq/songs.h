#pragma once
// Short generated songs for playing tests: wood-block pulses (a short, dry percussion sound) at
// chosen ticks, with tempo changes, built with the reader tests' byte builders.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "../smf_builder.h"

namespace tw::testing {

struct TimedBytes {
  int tick;
  std::string bytes;
};

inline std::string TrackFromEvents(std::vector<TimedBytes> events, int endTick) {
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
  std::string body;
  int at = 0;
  for (const auto& e : events) {
    body += Vlq(uint32_t(e.tick - at)) + e.bytes;
    at = e.tick;
  }
  return body + EndOfTrack(uint32_t(std::max(0, endTick - at)));
}

// Pulses on the percussion channel at the given ticks; tempo changes as (tick, microseconds per quarter).
inline std::string PulseSong(const std::vector<int>& pulses, const std::vector<std::pair<int, uint32_t>>& tempos,
                             int endTick, int division = 480) {
  std::vector<TimedBytes> events;
  for (const auto& [tick, us] : tempos) events.push_back({tick, Tempo(0, us).substr(1)});
  for (int tick : pulses) {
    events.push_back({tick, Bytes({0x99, 76, 120})});
    events.push_back({tick + 10, Bytes({0x89, 76, 0})});
  }
  return Smf(0, division, {TrackFromEvents(events, endTick)});
}

// A RIFF MIDI file as written by other programs: little-endian chunk sizes, and an INFO list after the
// "data" chunk.
inline std::string RiffMidi(const std::string& smf) {
  std::string data = smf;
  if (data.size() % 2) data.push_back('\0');
  const std::string info = "INFO" + std::string("INAM") + Le32(4) + "Song";
  const std::string body = "RMID" + std::string("data") + Le32(uint32_t(smf.size())) + data + "LIST" +
                           Le32(uint32_t(info.size())) + info;
  return "RIFF" + Le32(uint32_t(body.size())) + body;
}

// 120 beats per minute for four beats, then 60: pulses at 0, 500, 1000, 1500, 2000, 2500 and 3000 ms;
// the song ends at 3250 ms.
inline std::string TempoChangeSong() {
  return PulseSong({0, 480, 960, 1440, 1920, 2160, 2400}, {{0, 500000}, {1920, 1000000}}, 2520);
}

// A pulse every 100 ms for two seconds (120 beats per minute, 96 ticks per 100 ms).
inline std::string DensePulseSong() {
  std::vector<int> pulses;
  for (int i = 0; i < 20; ++i) pulses.push_back(i * 96);
  return PulseSong(pulses, {{0, 500000}}, 1920);
}

}  // namespace tw::testing
