#pragma once
// The three vertical sound sliders at the right of the player area: volume, bass and treble.
#include <QObject>
#include <QTimer>
#include <string>

#include "player/mixer/soundcontrols.h"
#include "player/mixer/ui/mmslider.h"

namespace tw {

class TSoundSliders : public QObject {
  Q_OBJECT

 public:
  // The sliders are children of parent (the player area), which places them.
  TSoundSliders(TSoundControls& controls, QWidget* parent);

  TMMSlider* mmsMIDI() const { return volume_; }
  TMMSlider* mmsBass() const { return bass_; }
  TMMSlider* mmsTreble() const { return treble_; }

  // Positions and enabled states from the controls: after a binding or device change, and every
  // second, so that a change made in another mixer program shows.
  void Refresh();

 private:
  TMMSlider* Make(const char* toolTip, const char* statusTip, const QString& letter, QWidget* parent);
  static void ShowToneHint(TMMSlider* slider, const char* working, const std::string& whyDisabled);

  TSoundControls& controls_;
  TMMSlider* volume_;
  TMMSlider* bass_;
  TMMSlider* treble_;
  QTimer refresh_;
  bool refreshing_ = false;
};

}  // namespace tw
