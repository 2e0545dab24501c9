/*
 * Switches the sound source, the volume slider's binding and the panel height on or off together.
 * Menu clicks and the player's calls both end in SetVisualEffects, which runs Start or Stop on
 * running_, the source now open. A successful switch-off leaves checked_ alone, so the mark
 * outlives a pause and Resumed can go by it.
 */
#include "player/mixer/viseffects.h"

namespace tw {

bool TVisualEffects::Start(std::string* error) {
  IEffectSource& source = currentSource_();
  // The music may have moved to another output since the effects started: follow it.
  if (running_ && running_ != &source && !Stop(error)) return false;
  // Remembered because the slider moves to the master before the source starts; a failed start
  // moves it back.
  const VolumeTarget before = sliders_.Target();
  sliders_.BindVolumeToMaster();
  if (!running_ && !source.Start(error)) {
    if (before == VolumeTarget::Synthesizer) sliders_.BindVolumeToSynthesizer();
    return false;
  }
  running_ = &source;
  // Reached again for a source that already runs, so the host may hear the same recording
  // announced more than once.
  if (source.Records()) host_.RecordingChanged(true, source.DeviceName());
  return true;
}

bool TVisualEffects::Stop(std::string* error) {
  if (running_) {
    IEffectSource* source = running_;
    const bool ok = source->Stop(error);
    // A source that still runs keeps running_ and the master binding, so a later Stop can try
    // again.
    if (source->Running()) return false;
    running_ = nullptr;
    if (source->Records()) host_.RecordingChanged(false, source->DeviceName());
    if (!ok) {
      // The device is closed all the same; the slider must not stay on a master it no longer shows.
      sliders_.BindVolumeToSynthesizer();
      return false;
    }
  }
  sliders_.BindVolumeToSynthesizer();
  return true;
}

void TVisualEffects::SetVisualEffects(bool on, bool reportErrors, bool shrinkPanel) {
  const int heightBefore = host_.PanelHeight();
  std::string error;
  if (on) {
    if (Start(&error)) {
      host_.SetPanelHeight(kPanelHeightWithMeters);
    } else {
      checked_ = false;
      if (reportErrors) host_.OfferTechSupport("Unable to start visual effects!\r\n\r\n" + error);
    }
  } else {
    if (Stop(&error)) {
      if (shrinkPanel) host_.SetPanelHeight(kPanelHeightWithoutMeters);
    } else {
      checked_ = true;
      if (reportErrors) host_.OfferTechSupport("Unable to stop visual effects: " + error);
    }
  }
  // Going from 58 to 80 lays the areas out; a pause keeps the frame at 80 and moves nothing.
  if (host_.PanelHeight() != heightBefore) host_.ArrangeAreas();
}

void TVisualEffects::Visualeffects1Click() {
  checked_ = !checked_;
  SetVisualEffects(checked_, true, true);
  host_.EffectsSwitched(checked_);
}

void TVisualEffects::ShowVEClick() {
  // Preset to the opposite, so that the toggle lands on true whatever the mark was.
  checked_ = false;
  Visualeffects1Click();
}

void TVisualEffects::DisableVEClick() {
  checked_ = true;
  Visualeffects1Click();
}

TVisualEffects::PopupChecks TVisualEffects::VisEPopUpPopup() const {
  PopupChecks p;
  p.showVE = checked_;
  p.disableVE = !checked_;
  p.logAmpEnabled = p.showVE;
  return p;
}

void TVisualEffects::Shutdown() {
  std::string ignored;
  Stop(&ignored);
}

}  // namespace tw
