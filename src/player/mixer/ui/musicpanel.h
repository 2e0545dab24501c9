#pragma once
// The large panel of the library area that shows the effects: spectrum bars, oscilloscope and
// spectrograph, stacked as the pop-up menu chooses.
#include <QAction>
#include <QMenu>
#include <QWidget>

#include "player/mixer/layout.h"
#include "player/mixer/ui/displays.h"

namespace tw {

class TMusicPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TMusicPanel(QWidget* parent = nullptr);

  // The check marks, kept in [Visual] "SpecBars", "Lights", "SpecGraph".
  DisplayChoice Choice() const;
  void SetChoice(const DisplayChoice& choice);

  void ArrangeVisualEffects();
  void Spectrumbars1Click();
  void Lights1Click();
  void Spectrograph1Click();
  void ClearDisplays();

  TSpectrumView* MMSpectrum1() const { return spectrum_; }
  TOscilloscopeView* MMOscope2() const { return oscope_; }
  TSpectrogramView* MMSpectrogram1() const { return spectrogram_; }
  QMenu* visualPopUp() const { return popup_; }
  QAction* Spectrumbars1() const { return specBars_; }
  QAction* Lights1() const { return lights_; }
  QAction* Spectrograph1() const { return specGraph_; }

  // The displays' distance from the panel's sides.
  static constexpr int kDisplayLeft = 4;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QAction* AddCheck(const char* text, bool checked);

  TSpectrumView* spectrum_;
  TOscilloscopeView* oscope_;
  TSpectrogramView* spectrogram_;
  QMenu* popup_;
  QAction* specBars_;
  QAction* lights_;
  QAction* specGraph_;
};

}  // namespace tw
