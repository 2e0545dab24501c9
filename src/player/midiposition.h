#pragma once
// The position walker of the duration estimate: follows the tempo and time-signature events of the
// first track up to a tick and tells the time in milliseconds and the bar, beat and tick there. The
// estimate keeps its own rules on purpose (600 ms per quarter note until a tempo event, tempo in whole
// milliseconds, first track only); exact timing over all tracks is TempoMap's job.
#include <array>
#include <cstdint>
#include <stdexcept>

#include "player/midifile.h"

namespace tw {

// The walk cannot go on: a division by a tick count of 0 (division 0, a beat too short for the
// time signature's denominator, a numerator of 0).
class EMidiPosition : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMidiPosition {
 public:
  static constexpr int kDefaultTempoMs = 600;
  static constexpr int kDefaultPPQN = 180;

  TMidiPosition() { Reset(); }
  // Copying takes the link, the whole walking state and the event indices, so the copy walks on from the same point.
  TMidiPosition(const TMidiPosition&) = default;
  TMidiPosition& operator=(const TMidiPosition&) = default;
  virtual ~TMidiPosition() = default;

  // Links the data and walks to the tick that was current before; nullptr unlinks.
  void SetMidiData(const TMidiData* data);
  const TMidiData* MidiData() const { return data_; }

  void Reset();
  void SeekTick(int32_t target);
  void SetTick(int32_t target) {
    SeekTick(target);
    Changed();
  }
  // The end of the song: the tick of the last channel message over all tracks (meta and system
  // events at a track's end do not count).
  int32_t GetEndTick() const;
  // The time at the end tick; the current position is kept.
  int64_t GetDurationMs();

  int64_t Tick() const { return tick_; }
  int64_t TimeMs() const { return timeMs_; }
  int TempoMs() const { return tempoMs_; }
  int64_t Bar() const { return bar_; }
  int64_t Beat() const { return beat_; }
  int64_t TickInBeat() const { return tickInBeat_; }
  int64_t BarLength() const { return barLength_; }
  int64_t BeatLength() const { return beatLength_; }

 protected:
  virtual void Changed() {}

 private:
  void ComputeBeatTicks();
  void SplitTick(int64_t rest);
  // The time at a tick at or after the last tempo change.
  int64_t TimeAt(int64_t tick) const;

  const TMidiData* data_ = nullptr;
  int64_t tick_ = 0;
  int64_t timeMs_ = 0;
  int ppqn_ = kDefaultPPQN;
  bool smpte_ = false;
  SmpteDivision smpteDivision_;
  int tempoMs_ = kDefaultTempoMs;
  int64_t tempoTick_ = 0;
  int64_t tempoTimeMs_ = 0;
  int denominatorPower_ = 2;
  int numerator_ = 4;
  int64_t signatureTick_ = 0;
  int64_t signatureBar_ = 0;
  int64_t barLength_ = 0;
  int64_t beatLength_ = 0;
  int64_t bar_ = 0;
  int64_t beat_ = 0;
  int64_t tickInBeat_ = 0;
  std::array<int, TMidiData::kMaxTracks> eventIndex_{};
};

}  // namespace tw
