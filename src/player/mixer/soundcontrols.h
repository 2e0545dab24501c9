#pragma once
// The player's volume, bass and treble sliders. The volume slider sets the built-in synthesizer's
// gain; while the visual effects run it sets the card's master volume instead, when the card has one
// (without a card it stays on the synthesizer, so it always does something). Bass and treble are the
// card's tone elements; on a card without them they shape the built-in synthesizer's output, and
// with a MIDI port, where no sound passes through the program, they are disabled.
#include <functional>
#include <optional>
#include <string>

#include "player/mixer/mixerbackend.h"

namespace tw {

// The synthesizer's output gain, as FluidSynth has it (0 silent, 0.2 its default, up to 10).
class ISynthGain {
 public:
  virtual ~ISynthGain() = default;
  virtual double Gain() const = 0;
  virtual void SetGain(double gain) = 0;
};

// Bass and treble shelves on the synthesizer's output, in dB (0 flat).
class ISynthTone {
 public:
  virtual ~ISynthTone() = default;
  // The music sounds through the built-in synthesizer, so its output can be shaped.
  virtual bool Available() const = 0;
  virtual double BassDb() const = 0;
  virtual double TrebleDb() const = 0;
  virtual void SetTone(double bassDb, double trebleDb) = 0;
};

// A tone slider of positions 0..max spans -kMaxToneDb..+kMaxToneDb, flat in the middle.
inline constexpr double kMaxToneDb = 12.0;
double ToneDbFromPosition(int position, int max = 100);
int PositionFromToneDb(double db, int max = 100);

inline constexpr char kToneHintMidiPort[] =
    "The music goes to a MIDI port: its instrument makes the sound, so bass and treble cannot change it here";
inline constexpr char kToneHintNoControl[] = "The sound card's mixer has no bass or treble control";

// Slider positions 0..100; the synthesizer's default gain sits in the middle and the scale is squared,
// so the lower half gives fine control where the ear needs it.
inline constexpr double kMaxSynthGain = 0.8;
double GainFromPosition(int position);
int PositionFromGain(double gain);

enum class VolumeTarget { Synthesizer, Master };

class TSoundControls {
 public:
  // mixer may be null (no mixer at all); synth and tone may be null (no synthesizer yet).
  TSoundControls(IMixerBackend* mixer, ISynthGain* synth, ISynthTone* tone = nullptr)
      : mixer_(mixer), synth_(synth), tone_(tone) {}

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

  bool BassEnabled() const { return bass_.has_value() || SynthToneAvailable(); }
  bool TrebleEnabled() const { return treble_.has_value() || SynthToneAvailable(); }
  int BassPosition() const;
  int TreblePosition() const;
  void SetBassPosition(int position);
  void SetTreblePosition(int position);
  // Why a disabled tone slider is disabled; empty while it works.
  std::string ToneHint(bool bass) const;

 private:
  int Level(const std::optional<MixerElementId>& id) const;
  void SetLevel(const std::optional<MixerElementId>& id, int position);
  bool SynthToneAvailable() const { return tone_ && tone_->Available(); }

  IMixerBackend* mixer_;
  ISynthGain* synth_;
  ISynthTone* tone_;
  VolumeTarget target_ = VolumeTarget::Synthesizer;
  std::optional<MixerElementId> master_, bass_, treble_;
};

}  // namespace tw
