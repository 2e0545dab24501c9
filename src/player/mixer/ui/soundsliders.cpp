/*
 * Builds the volume, bass and treble sliders and keeps them in step with TSoundControls. A slider
 * moved by the user writes its position to the controls through valueChanged. In the other
 * direction Refresh, run by the constructor, by the timer and by outside callers, reads positions
 * and enabled states back, with refreshing_ holding off the write.
 */
#include "player/mixer/ui/soundsliders.h"

namespace tw {

TSoundSliders::TSoundSliders(TSoundControls& controls, QWidget* parent) : QObject(parent), controls_(controls) {
  volume_ = Make("Volume", "Slide to adjust volume", QString(), parent);
  volume_->setObjectName(QStringLiteral("mmsMIDI"));
  volume_->SetGroove(TMMSlider::Groove::None);
  bass_ = Make("Bass", "Slide to adjust bass", QStringLiteral("B"), parent);
  bass_->setObjectName(QStringLiteral("mmsBass"));
  treble_ = Make("Treble", "Slide to adjust treble", QStringLiteral("T"), parent);
  treble_->setObjectName(QStringLiteral("mmsTreble"));
  // setValue emits valueChanged as a drag does, so refreshing_ is what tells the two apart.
  // Without it a position rounded on reading would be written back as a new setting.
  connect(volume_, &QAbstractSlider::valueChanged, this, [this](int v) {
    if (!refreshing_) controls_.SetVolumePosition(v);
  });
  connect(bass_, &QAbstractSlider::valueChanged, this, [this](int v) {
    if (!refreshing_) controls_.SetBassPosition(v);
  });
  connect(treble_, &QAbstractSlider::valueChanged, this, [this](int v) {
    if (!refreshing_) controls_.SetTreblePosition(v);
  });
  connect(&refresh_, &QTimer::timeout, this, &TSoundSliders::Refresh);
  refresh_.start(1000);
  Refresh();
}

TMMSlider* TSoundSliders::Make(const char* toolTip, const char* statusTip, const QString& letter, QWidget* parent) {
  auto* s = new TMMSlider(Qt::Vertical, parent);
  s->setRange(0, 100);
  s->resize(20, 101);
  s->SetThumbSize(QSize(18, 16));
  s->SetPicture(ThumbPicture(letter));
  s->setToolTip(QString::fromUtf8(toolTip));
  // The accessible name keeps the plain label; ShowToneHint restores the tool tip from it once a
  // slider works again.
  s->setAccessibleName(QString::fromUtf8(toolTip));
  s->setStatusTip(QString::fromUtf8(statusTip));
  return s;
}

void TSoundSliders::Refresh() {
  // A position read from the controls is not written back to them.
  refreshing_ = true;
  // A slider held by the mouse is skipped, so the timer cannot pull it away during a drag. It
  // catches up at the first refresh after the release.
  if (!volume_->isSliderDown()) {
    volume_->setEnabled(controls_.VolumeEnabled());
    volume_->setValue(controls_.VolumePosition());
  }
  if (!bass_->isSliderDown()) {
    bass_->setEnabled(controls_.BassEnabled());
    bass_->setValue(controls_.BassPosition());
    ShowToneHint(bass_, "Slide to adjust bass", controls_.ToneHint(true));
  }
  if (!treble_->isSliderDown()) {
    treble_->setEnabled(controls_.TrebleEnabled());
    treble_->setValue(controls_.TreblePosition());
    ShowToneHint(treble_, "Slide to adjust treble", controls_.ToneHint(false));
  }
  refreshing_ = false;
}

void TSoundSliders::ShowToneHint(TMMSlider* slider, const char* working, const std::string& whyDisabled) {
  // A disabled slider says why, in its tool tip and in the status bar.
  const QString text = whyDisabled.empty() ? QString::fromUtf8(working) : QString::fromStdString(whyDisabled);
  // The status bar shows the instruction or the reason, while the tool tip shows the short label
  // or the reason.
  slider->setStatusTip(text);
  slider->setToolTip(whyDisabled.empty() ? slider->accessibleName() : text);
}

}  // namespace tw
