#pragma once
// The main window's side of the mixer window: made on first use, brought to the front by every
// volume command, freed one second after it closes (tmrMixerFrm), so the next command builds it anew.
// When it cannot be shown, the desktop's mixer program runs instead while the program goes on.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "player/mixer/volumecontrol.h"
#include "player/mixer/ui/mixerfrm.h"

namespace tw {

class TMixerHolder : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    // A mixer backend of the window's own (each window opens its card itself).
    std::function<std::unique_ptr<IMixerBackend>()> makeBackend;
    ISynthGain* synth = nullptr;
    // Bass and treble on the synthesizer's output, for a card without tone controls.
    ISynthTone* tone = nullptr;
    // The main window's card, shown first; and where the window's choice goes (mmdMain).
    std::function<int()> currentDevice;
    std::function<void(int cardId)> deviceChanged;
    // The desktop's mixer program; SystemVolumeControlHooks() when left empty.
    VolumeControlHooks external;
  };

  explicit TMixerHolder(Deps deps, QObject* parent = nullptr);
  ~TMixerHolder() override;

  // The window while it exists (null before the first command and after it was freed).
  TMixerFrmF* MixerFrmF() const { return window_; }

  // The button "Volume" and the menu "&Sound..." (after the context-help test).
  VolumeControlResult VolumeClick();
  // The browser page's request to show the mixer window.
  void ShowForPlugin();
  void VisualEffectsChanged();

  QTimer& tmrMixerFrm() { return timer_; }
  void tmrMixerFrmTimer();

 private:
  bool ShowMixerWindow();
  void FreeWindow();

  Deps deps_;
  std::unique_ptr<IMixerBackend> backend_;
  QPointer<TMixerFrmF> window_;
  QTimer timer_;
};

}  // namespace tw
