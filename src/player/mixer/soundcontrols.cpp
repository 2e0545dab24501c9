/*
 * Translates slider positions to and from synthesizer gain, tone decibels and card mixer levels,
 * and decides which of these a slider drives. SetDevice looks up the card's master, bass and
 * treble elements; the position getters and setters then go to such an element through Level and
 * SetLevel, or to the synthesizer interfaces when the card lacks it. The volume slider follows
 * target_ instead, which falls back to the synthesizer whenever a newly selected device has no
 * master.
 */
#include "player/mixer/soundcontrols.h"

#include <algorithm>
#include <cmath>

#include "player/mixer/mixermodel.h"

namespace tw {

// Position 50 gives 0.8 * 0.5 * 0.5 = 0.2, and position 100 gives the full 0.8.
double GainFromPosition(int position) {
  const double p = std::clamp(position, 0, 100) / 100.0;
  return kMaxSynthGain * p * p;
}

int PositionFromGain(double gain) {
  // Written as a negated comparison so that NaN also lands on 0 and never reaches the square root.
  if (!(gain > 0)) return 0;
  return std::clamp(int(std::lround(100.0 * std::sqrt(gain / kMaxSynthGain))), 0, 100);
}

// With max 16, position 8 gives 0 dB and position 12 gives (24 / 16 - 1) * 12 = 6 dB.
double ToneDbFromPosition(int position, int max) {
  if (max <= 0) return 0.0;
  return (2.0 * std::clamp(position, 0, max) / max - 1.0) * kMaxToneDb;
}

int PositionFromToneDb(double db, int max) {
  const double fraction = (std::clamp(db, -kMaxToneDb, kMaxToneDb) / kMaxToneDb + 1.0) / 2.0;
  return int(std::lround(fraction * max));
}

int TSoundControls::BassPosition() const {
  if (bass_ || !tone_) return Level(bass_);
  return PositionFromToneDb(tone_->BassDb());
}

int TSoundControls::TreblePosition() const {
  if (treble_ || !tone_) return Level(treble_);
  return PositionFromToneDb(tone_->TrebleDb());
}

void TSoundControls::SetBassPosition(int position) {
  if (bass_) return SetLevel(bass_, position);
  // SetTone takes both shelves at once, so the current treble is handed back unchanged.
  if (SynthToneAvailable()) tone_->SetTone(ToneDbFromPosition(position), tone_->TrebleDb());
}

void TSoundControls::SetTreblePosition(int position) {
  if (treble_) return SetLevel(treble_, position);
  if (SynthToneAvailable()) tone_->SetTone(tone_->BassDb(), ToneDbFromPosition(position));
}

std::string TSoundControls::ToneHint(bool bass) const {
  if (bass ? BassEnabled() : TrebleEnabled()) return {};
  return tone_ ? kToneHintMidiPort : kToneHintNoControl;
}

void TSoundControls::SetDevice(int cardId) {
  // The old ids are dropped before anything can fail, so no slider goes on addressing an element
  // of the previous card.
  master_.reset();
  bass_.reset();
  treble_.reset();
  if (!mixer_) return;
  TMixerModel model(*mixer_);
  if (cardId < 0 ? !model.SelectFirstDevice(nullptr) : !model.SelectDevice(cardId, nullptr)) {
    if (target_ == VolumeTarget::Master) target_ = VolumeTarget::Synthesizer;
    return;
  }
  if (model.Playback().master) master_ = model.Playback().master->element;
  bass_ = model.Playback().bass;
  treble_ = model.Playback().treble;
  if (!master_ && target_ == VolumeTarget::Master) target_ = VolumeTarget::Synthesizer;
}

bool TSoundControls::BindVolumeToMaster() {
  target_ = master_ ? VolumeTarget::Master : VolumeTarget::Synthesizer;
  return target_ == VolumeTarget::Master;
}

int TSoundControls::VolumePosition() const {
  if (target_ == VolumeTarget::Master) return Level(master_);
  return synth_ ? PositionFromGain(synth_->Gain()) : 0;
}

void TSoundControls::SetVolumePosition(int position) {
  if (target_ == VolumeTarget::Master) {
    SetLevel(master_, position);
  } else if (synth_) {
    synth_->SetGain(GainFromPosition(position));
  }
}

int TSoundControls::Level(const std::optional<MixerElementId>& id) const {
  if (!id || !mixer_) return 0;
  int left = 0, right = 0;
  if (!mixer_->GetVolume(*id, MixerDir::Playback, 0, &left)) return 0;
  // When channel 1 cannot be read, the left level counts for both sides.
  if (!mixer_->GetVolume(*id, MixerDir::Playback, 1, &right)) right = left;
  return std::max(left, right);
}

void TSoundControls::SetLevel(const std::optional<MixerElementId>& id, int position) {
  if (!id || !mixer_) return;
  // Keep the balance the user set in the mixer window.
  int left = 0, right = 0;
  if (!mixer_->GetVolume(*id, MixerDir::Playback, 0, &left)) left = 0;
  if (!mixer_->GetVolume(*id, MixerDir::Playback, 1, &right)) right = left;
  Balance b = JoinBalance(left, right);
  b.volume = std::clamp(position, 0, 100);
  SplitBalance(b, &left, &right);
  mixer_->SetVolume(*id, MixerDir::Playback, 0, left);
  mixer_->SetVolume(*id, MixerDir::Playback, 1, right);
}

}  // namespace tw
