#pragma once
// Starting and stopping the visual effects: the "&Visual effects" check mark, the sound source that
// feeds the meters, the volume slider's binding and the height of the player display's frame. A step
// that fails undoes the steps before it, so the effects are either fully on or fully off: the volume
// slider drives the master volume exactly while a source runs.
#include <functional>
#include <string>

#include "player/mixer/effectsource.h"
#include "player/mixer/soundcontrols.h"

namespace tw {

inline constexpr int kPanelHeightWithMeters = 80;
inline constexpr int kPanelHeightWithoutMeters = 58;

// What the effects change outside themselves; the main window implements it.
class IVisualEffectsHost {
 public:
  virtual ~IVisualEffectsHost() = default;
  // The frame of the player display (its meters show only at the larger height).
  virtual int PanelHeight() const = 0;
  virtual void SetPanelHeight(int height) = 0;
  // After the frame changed height: the player area and the library area are laid out anew.
  virtual void ArrangeAreas() = 0;
  // A failure the user asked about, with the offer of technical support.
  virtual void OfferTechSupport(const std::string& text) = 0;
  // The menu switch changed the effects: the play-list window's spectrum and the mixer window follow.
  virtual void EffectsSwitched(bool on) = 0;
  // The effects began or ceased recording from an input device; the user must be able to see it.
  virtual void RecordingChanged(bool recording, const std::string& device) = 0;
};

class TVisualEffects {
 public:
  using SourceFn = std::function<IEffectSource&()>;
  TVisualEffects(IVisualEffectsHost& host, TSoundControls& sliders, SourceFn currentSource)
      : host_(host), sliders_(sliders), currentSource_(std::move(currentSource)) {}

  // The check mark of "&Visual effects" (the setting "VisE").
  bool Checked() const { return checked_; }
  void SetChecked(bool on) { checked_ = on; }
  bool Running() const { return running_ != nullptr; }
  // The source that feeds the effects now; null while they are off.
  IEffectSource* Active() const { return running_; }

  // "&Log amp scale" (the setting "LogAmp").
  bool LogAmp() const { return logAmp_; }
  void SetLogAmp(bool on) { logAmp_ = on; }
  void LogAmp1Click() { logAmp_ = !logAmp_; }

  void SetVisualEffects(bool on, bool reportErrors, bool shrinkPanel);

  // The menu switch: toggles the check mark and applies it, reporting failures.
  void Visualeffects1Click();
  void ShowVEClick();
  void DisableVEClick();
  struct PopupChecks {
    bool showVE = false;
    bool disableVE = false;
    bool logAmpEnabled = false;
  };
  PopupChecks VisEPopUpPopup() const;

  // The player's calls.
  void TitleStarted() { SetVisualEffects(checked_, false, true); }
  void PausedOrStopped() { SetVisualEffects(false, false, false); }
  void Resumed() { SetVisualEffects(checked_, false, false); }
  void PlayFailed() { SetVisualEffects(false, false, true); }
  // The end of the program: the source is closed, nothing is reported or laid out.
  void Shutdown();

 private:
  bool Start(std::string* error);
  bool Stop(std::string* error);

  IVisualEffectsHost& host_;
  TSoundControls& sliders_;
  SourceFn currentSource_;
  bool checked_ = false;
  bool logAmp_ = true;
  IEffectSource* running_ = nullptr;
};

}  // namespace tw
