#pragma once
// The player's volume, bass and treble sliders. The volume slider sets the built-in synthesizer's
// gain; while the visual effects run it sets the card's master volume instead, when the card has one
// (without a card it stays on the synthesizer, so it always does something). Bass and treble are the
// card's tone elements and are disabled when the card has none.
#include <functional>
#include <optional>

#include "player/mixer/mixerbackend.h"

namespace tw {

// The synthesizer's output gain, as FluidSynth has it (0 silent, 0.2 its default, up to 10).
class ISynthGain {
 public:
  virtual ~ISynthGain() = default;
  virtual double Gain() const = 0;
  virtual void SetGain(double gain) = 0;
};

// Slider positions 0..100; the synthesizer's default gain sits in the middle and the scale is squared,
// so the lower half gives fine control where the ear needs it.
inline constexpr double kMaxSynthGain = 0.8;
double GainFromPosition(int position);
int PositionFromGain(double gain);

enum class VolumeTarget { Synthesizer, Master };

class TSoundControls {
 public:
  // mixer may be null (no mixer at all); synth may be null (no synthesizer yet).
  TSoundControls(IMixerBackend* mixer, ISynthGain* synth) : mixer_(mixer), synth_(synth) {}

  // Opens the card (-1: the first there is); the tone elements and the master are found anew.
  void SetDevice(int cardId);
  int Device() const { return mixer_ ? mixer_->OpenCard() : -1; }

  // True when the slider now drives the master volume.
  bool BindVolumeToMaster();
  void BindVolumeToSynthesizer() { target_ = VolumeTarget::Synthesizer; }
  VolumeTarget Target() const { return target_; }

  bool VolumeEnabled() const { return target_ == VolumeTarget::Master || synth_ != nullptr; }
  int VolumePosition() const;
  void SetVolumePosition(int position);

  bool BassEnabled() const { return bass_.has_value(); }
  bool TrebleEnabled() const { return treble_.has_value(); }
  int BassPosition() const { return Level(bass_); }
  int TreblePosition() const { return Level(treble_); }
  void SetBassPosition(int position) { SetLevel(bass_, position); }
  void SetTreblePosition(int position) { SetLevel(treble_, position); }

 private:
  int Level(const std::optional<MixerElementId>& id) const;
  void SetLevel(const std::optional<MixerElementId>& id, int position);

  IMixerBackend* mixer_;
  ISynthGain* synth_;
  VolumeTarget target_ = VolumeTarget::Synthesizer;
  std::optional<MixerElementId> master_, bass_, treble_;
};

}  // namespace tw
