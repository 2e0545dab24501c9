/*
 * Turns a tick into milliseconds and into bar, beat and tick by computing from two anchors, the
 * last tempo change and the last time signature. SeekTick applies the events up to its target,
 * which moves the anchors, then SplitTick and TimeAt derive the position from them. Anchors and
 * event index persist between calls, so a forward seek resumes where the last one stopped, while a
 * backward one starts over through Reset.
 */
#include "player/midiposition.h"

#include <algorithm>

namespace tw {

namespace {

constexpr char kErrDivByZero[] = "Division by zero";

bool GetTimeSignature(const TMidiTrack& track, const TMidiEventRec& ev, int& numerator, int& power) {
  uint8_t type = 0;
  std::span<const uint8_t> data;
  // A short event is ignored rather than read past its data.
  if (!track.Meta(ev, type, data) || type != midi::kMetaTimeSignature || data.size() < 2) return false;
  numerator = data[0];
  power = data[1];
  return true;
}

bool GetTempoMs(const TMidiTrack& track, const TMidiEventRec& ev, int& tempoMs) {
  uint8_t type = 0;
  std::span<const uint8_t> data;
  if (!track.Meta(ev, type, data) || type != midi::kMetaTempo || data.size() < 3) return false;
  tempoMs = static_cast<int>(((uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2]) / 1000);
  return true;
}

}  // namespace

void TMidiPosition::SetMidiData(const TMidiData* data) {
  if (data == data_) return;
  data_ = data;
  // The tick is saved first because Reset zeroes it; Reset then takes the division from the new
  // data and rewinds the event index for the walk.
  const auto remembered = static_cast<int32_t>(tick_);
  Reset();
  SetTick(remembered);
}

void TMidiPosition::Reset() {
  tick_ = 0;
  timeMs_ = 0;
  const uint16_t division = data_ ? data_->PPQN() : kDefaultPPQN;
  ppqn_ = division;
  smpte_ = IsSmpteDivision(division);
  smpteDivision_ = smpte_ ? DecodeSmpteDivision(division) : SmpteDivision{};
  tempoMs_ = kDefaultTempoMs;
  tempoTick_ = 0;
  tempoTimeMs_ = 0;
  denominatorPower_ = 2;
  numerator_ = 4;
  signatureTick_ = 0;
  signatureBar_ = 0;
  bar_ = 0;
  beat_ = 0;
  tickInBeat_ = 0;
  eventIndex_.fill(0);
  ComputeBeatTicks();
}

// Power 2 is a quarter note of ppqn_ ticks: at 480, 6/8 (power 3) gives beats of 240 and a bar of
// 1440.
void TMidiPosition::ComputeBeatTicks() {
  if (denominatorPower_ > 2) {
    const int shift = denominatorPower_ - 2;
    // The division has 16 bits: a longer shift leaves nothing (and would be undefined in C++).
    beatLength_ = shift >= 16 ? 0 : ppqn_ >> shift;
  } else {
    beatLength_ = int64_t{ppqn_} << (2 - denominatorPower_);
  }
  barLength_ = beatLength_ * numerator_;
}

// At 480 ticks per quarter and the default 600 ms, tick 960 is 1200 ms. SMPTE time ignores tempo:
// 25 frames of 40 ticks make 1 ms per tick.
int64_t TMidiPosition::TimeAt(int64_t tick) const {
  if (smpte_) {
    if (smpteDivision_.TicksPer100s() == 0) throw EMidiPosition(kErrDivByZero);
    return tick * 100000 / smpteDivision_.TicksPer100s();
  }
  if (ppqn_ == 0) throw EMidiPosition(kErrDivByZero);
  return (tick - tempoTick_) * tempoMs_ / ppqn_ + tempoTimeMs_;
}

void TMidiPosition::SeekTick(int32_t target) {
  if (target < tick_) Reset();
  int64_t rest = target - signatureTick_;
  if (rest < 0) return;
  const TMidiTrack* track = data_ ? data_->Tracks(0) : nullptr;
  if (track) {
    int& index = eventIndex_[0];
    while (index < track->Count() && track->Events()[index].tick <= target) {
      const TMidiEventRec& ev = track->Events()[index];
      ++index;
      if (ev.status != midi::kMeta) continue;
      int numerator = 0, power = 0, tempoMs = 0;
      if (GetTimeSignature(*track, ev, numerator, power)) {
        // The old bar length must count the bars up to here: with bars of 1920, a change at tick
        // 2000 starts bar 2.
        const int64_t span = ev.tick - signatureTick_;
        if (barLength_ == 0) throw EMidiPosition(kErrDivByZero);
        // A begun bar counts whole.
        signatureBar_ += span / barLength_ + (span % barLength_ != 0 ? 1 : 0);
        signatureTick_ = ev.tick;
        numerator_ = numerator;
        denominatorPower_ = power;
        ComputeBeatTicks();
        rest -= span;
      } else if (GetTempoMs(*track, ev, tempoMs)) {
        // TimeAt still needs the old tempo and anchor, so they are replaced only afterwards.
        tempoTimeMs_ = TimeAt(ev.tick);
        tempoTick_ = ev.tick;
        tempoMs_ = tempoMs;
      }
    }
  }
  SplitTick(rest);
  timeMs_ = TimeAt(tick_);
}

void TMidiPosition::SplitTick(int64_t rest) {
  tick_ = rest + signatureTick_;
  if (beatLength_ == 0 || numerator_ == 0) throw EMidiPosition(kErrDivByZero);
  // Bars and beats count from 0: 2500 ticks at 480 per beat in 4/4 are 5 beats and 100 ticks, so
  // one bar and beat 1.
  const int64_t beats = rest / beatLength_;
  tickInBeat_ = rest % beatLength_;
  bar_ = beats / numerator_ + signatureBar_;
  beat_ = beats % numerator_;
}

int32_t TMidiPosition::GetEndTick() const {
  if (!data_) return 0;
  int32_t end = 0;
  for (int slot = 0; slot < TMidiData::kMaxTracks; ++slot) {
    const TMidiTrack* track = data_->Tracks(slot);
    if (!track || track->Count() == 0) continue;
    int i = track->Count() - 1;
    while (i > 0 && track->Events()[i].status >= 0xF0) --i;
    end = std::max(end, track->Events()[i].tick);
  }
  return end;
}

// Walks to the end and back with SeekTick rather than SetTick, so Changed is not called.
int64_t TMidiPosition::GetDurationMs() {
  const auto remembered = static_cast<int32_t>(tick_);
  SeekTick(GetEndTick());
  const int64_t time = timeMs_;
  SeekTick(remembered);
  return time;
}

}  // namespace tw
