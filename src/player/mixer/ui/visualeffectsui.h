#pragma once
// The visual effects in the main window: the "&Visual effects" switch and the meters' pop-up menu,
// the two level meters inside the player display, the music panel's displays and any further
// spectrum (the play-list window's), fed on a timer from the running sound source.
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "player/mixer/analysis.h"
#include "player/mixer/viseffects.h"
#include "player/mixer/ui/displays.h"
#include "player/mixer/ui/musicpanel.h"

namespace tw {

class TSoundSliders;

class TVisualEffectsUi : public QObject, private IVisualEffectsHost {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<void()> arrangeAreas;                            // ArrangePlayerArea, ArrangeLibraryArea
    std::function<void(const std::string&)> offerTechSupport;      // OfferTechSupport, no beep
    std::function<void(bool on)> effectsSwitched;                  // play-list spectrum, mixer window hook
    std::function<void(bool on, const std::string&)> recordingChanged;  // e.g. the status bar
  };

  // panel11: the frame of the player display; cdPanel: the display, which gets the meters; music:
  // the music panel (may be null); sliders: refreshed when the volume slider changes binding (may be null).
  TVisualEffectsUi(QWidget* panel11, QWidget* cdPanel, TMusicPanel* music, TSoundControls& controls,
                   TSoundSliders* sliders, TVisualEffects::SourceFn source, Hooks hooks, QObject* parent = nullptr);

  TVisualEffects& Effects() { return effects_; }
  QAction* Visualeffects1() const { return visualEffects1_; }
  QMenu* VisEPopUp() const { return visEPopUp_; }
  QAction* ShowVE() const { return showVE_; }
  QAction* DisableVE() const { return disableVE_; }
  QAction* LogAmp1() const { return logAmp1_; }
  TLevelMeter* MMLevel1() const { return level1_; }
  TLevelMeter* MMLevel2() const { return level2_; }

  // Start-up: the settings "VisE" and "LogAmp", then the effects as the settings say (no report).
  void ApplySettings(bool visE, bool logAmp);

  void Visualeffects1Click();
  void ShowVEClick();
  void DisableVEClick();
  void LogAmp1Click();
  void SetVisualEffects(bool on, bool reportErrors, bool shrinkPanel);
  // The player's calls.
  void TitleStarted();
  void PausedOrStopped();
  void Resumed();
  void PlayFailed();
  void Shutdown();

  // A further spectrum display fed while the effects run (the play-list window's).
  void AddSpectrum(TSpectrumView* view);

  // One update of the meters and displays from what the source delivered since the last.
  void Tick();
  static constexpr int kTickMs = 40;

 private:
  int PanelHeight() const override;
  void SetPanelHeight(int height) override;
  void ArrangeAreas() override;
  void OfferTechSupport(const std::string& text) override;
  void EffectsSwitched(bool on) override;
  void RecordingChanged(bool recording, const std::string& device) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  void Switch(void (TVisualEffects::*step)());
  void Sync();
  void ResizeMeters();
  void PopupAt(QWidget* w, QPoint pos);

  QWidget* panel11_;
  QWidget* cdPanel_;
  QPointer<TMusicPanel> music_;
  TSoundSliders* sliders_;
  Hooks hooks_;
  TVisualEffects effects_;
  QAction* visualEffects1_;
  QMenu* visEPopUp_;
  QAction* showVE_;
  QAction* disableVE_;
  QAction* logAmp1_;
  TLevelMeter* level1_;
  TLevelMeter* level2_;
  std::vector<QPointer<TSpectrumView>> spectra_;
  QTimer timer_;
  TSoundHistory history_{1024};
  std::unique_ptr<TSpectrumAnalyser> bars_;
  std::unique_ptr<TSpectrumAnalyser> gram_;
  TMeterBallistics meter1_, meter2_;
  std::vector<float> frames_;
  int rate_ = 0;
};

}  // namespace tw
