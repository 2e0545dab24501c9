#include "player/tempomap.h"

#include <algorithm>
#include <limits>

namespace tw {

namespace {

constexpr int64_t kUsPer100s = 100'000'000;

int64_t ClampTick(int64_t tick) {
  return std::clamp<int64_t>(tick, 0, TempoMap::kMaxTick);
}

}  // namespace

TempoMap::TempoMap(uint16_t division, std::vector<TempoChange> changes) {
  smpte_ = IsSmpteDivision(division);
  ticksPerUnit_ = smpte_ ? DecodeSmpteDivision(division).TicksPer100s() : division;
  if (smpte_) return;  // real frames: tempo events do not change time
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  segments_.push_back({0, 0, kDefaultUsPerQuarter});
  for (const TempoChange& change : changes) {
    const int64_t tick = ClampTick(change.tick);
    const uint32_t usPerQuarter = std::min(change.usPerQuarter, kMaxUsPerQuarter);
    Segment& last = segments_.back();
    if (tick == last.tick) {
      last.usPerQuarter = usPerQuarter;
    } else {
      // At most 2^32 ticks of at most 2^24 us each: the sum stays below 2^56.
      segments_.push_back({tick, last.start + (tick - last.tick) * last.usPerQuarter, usPerQuarter});
    }
  }
}

TempoMap TempoMap::FromMidiData(const TMidiData& data) {
  std::vector<TempoChange> changes;
  for (int slot = 0; slot < TMidiData::kMaxTracks; ++slot) {
    const TMidiTrack* track = data.Tracks(slot);
    if (!track) continue;
    for (int i = 0; i < track->Count(); ++i) {
      const TMidiEventRec& ev = track->Events()[i];
      uint8_t type = 0;
      std::span<const uint8_t> bytes;
      if (!track->Meta(ev, type, bytes) || type != midi::kMetaTempo || bytes.size() < 3) continue;
      changes.push_back({ev.tick, (uint32_t{bytes[0]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[2]});
    }
  }
  return TempoMap(data.PPQN(), std::move(changes));
}

int64_t TempoMap::TickToUs(int64_t tick) const {
  if (!HasTime()) return 0;
  tick = ClampTick(tick);
  if (smpte_) return tick * kUsPer100s / ticksPerUnit_;
  const auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                      [](int64_t t, const Segment& s) { return t < s.tick; });
  const Segment& seg = *(after - 1);
  return (seg.start + (tick - seg.tick) * seg.usPerQuarter) / ticksPerUnit_;
}

int64_t TempoMap::UsToTick(int64_t us) const {
  if (!HasTime() || us <= 0) return 0;
  // Past the last tick's time the answer is the last tick; this also keeps the products in range.
  if (us >= TickToUs(kMaxTick)) return kMaxTick;
  // Times are truncated to whole microseconds, so every tick before the next microsecond counts.
  const int64_t scaled = (us + 1) * ticksPerUnit_ - 1;
  if (smpte_) return scaled / kUsPer100s;
  const auto after = std::upper_bound(segments_.begin(), segments_.end(), scaled,
                                      [](int64_t t, const Segment& s) { return t < s.start; });
  const Segment& seg = *(after - 1);
  // A tempo of 0 stops time: the segment's ticks all share its start.
  if (seg.usPerQuarter == 0) return seg.tick;
  const int64_t tick = seg.tick + (scaled - seg.start) / seg.usPerQuarter;
  return std::min(tick, kMaxTick);
}

int64_t TempoMap::MsToTick(int64_t ms) const {
  if (ms >= std::numeric_limits<int64_t>::max() / 1000) return UsToTick(std::numeric_limits<int64_t>::max());
  return UsToTick(ms * 1000);
}

int64_t SongEndTick(const TMidiData& data) {
  int64_t end = 0;
  for (int slot = 0; slot < TMidiData::kMaxTracks; ++slot) {
    const TMidiTrack* track = data.Tracks(slot);
    if (track && track->Count() > 0) end = std::max<int64_t>(end, track->Events()[track->Count() - 1].tick);
  }
  return end;
}

}  // namespace tw
