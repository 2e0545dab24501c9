#pragma once
// Exact conversion between ticks and real time for playing, seeking and showing a position: tempo
// changes of every track merged, 500,000 microseconds per quarter note until the first one, SMPTE
// divisions in real frames. Pure and immutable once built.
#include <cstdint>
#include <vector>

#include "player/midifile.h"

namespace tw {

struct TempoChange {
  int64_t tick = 0;
  uint32_t usPerQuarter = 0;
};

class TempoMap {
 public:
  static constexpr uint32_t kDefaultUsPerQuarter = 500000;
  // Ticks are taken in [0, kMaxTick] and tempos up to the 24 bits a tempo event holds; the reader
  // never produces more.
  static constexpr int64_t kMaxTick = int64_t{1} << 32;
  static constexpr uint32_t kMaxUsPerQuarter = 0xFFFFFF;

  // division: the header's division word. changes: in any order; of changes at the same tick the
  // last one given wins (the order in which a player meets them: by track, then by position).
  TempoMap(uint16_t division, std::vector<TempoChange> changes);
  // Every tempo event of every track of a loaded file (events too short to hold a tempo are skipped).
  static TempoMap FromMidiData(const TMidiData& data);

  // A division of 0 ticks (per quarter note or per frame) has no time: every tick is at 0.
  bool HasTime() const { return ticksPerUnit_ != 0; }
  int64_t TickToUs(int64_t tick) const;
  // The last tick whose time is not after us.
  int64_t UsToTick(int64_t us) const;
  int64_t TickToMs(int64_t tick) const { return TickToUs(tick) / 1000; }
  int64_t MsToTick(int64_t ms) const;

 private:
  // A stretch of constant tempo. start is the time at its first tick in microseconds multiplied by
  // the ticks per quarter note, so that times stay exact integers across any number of changes.
  struct Segment {
    int64_t tick;
    int64_t start;
    uint32_t usPerQuarter;
  };
  bool smpte_ = false;
  int64_t ticksPerUnit_ = 0;  // ticks per quarter note, or SMPTE ticks per 100 seconds
  std::vector<Segment> segments_;
};

// The tick of the last event of any track, end-of-track events included: where a player stops.
int64_t SongEndTick(const TMidiData& data);

}  // namespace tw
