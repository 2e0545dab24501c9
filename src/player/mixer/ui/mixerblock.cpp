/*
 * Holds one mixer column's controls and turns user input into callbacks. A block is bound to a
 * model column, where changes go out through onBalance and onChecked, or to a get/set pair, where
 * only the volume slider works. Values set by the program also fire Qt's change signals, so
 * showing_ is raised around them to keep them from being sent back as user input.
 */
#include "player/mixer/ui/mixerblock.h"

namespace tw {

TMixerBlock::TMixerBlock(QWidget* parent)
    : QFrame(parent), label_(new QLabel(this)), pan_(new TMMSlider(Qt::Horizontal, this)),
      volume_(new TMMSlider(Qt::Vertical, this)), check_(new QCheckBox(this)), divider_(new QFrame(this)) {
  resize(kMixerBlockWidth, 180);
  divider_->setFrameShape(QFrame::VLine);
  divider_->setFrameShadow(QFrame::Sunken);
  pan_->setRange(-100, 100);
  pan_->SetThumbSize(QSize(9, 16));
  volume_->setRange(0, 100);
  volume_->SetThumbSize(QSize(18, 10));
  connect(pan_, &QAbstractSlider::valueChanged, this, [this] { Emit(); });
  connect(volume_, &QAbstractSlider::valueChanged, this, [this] {
    // In fallback mode the value goes straight to the setter, and Emit then stays silent because
    // fallbackSet_ is set.
    if (fallbackSet_ && !showing_) fallbackSet_(volume_->value());
    Emit();
  });
  connect(check_, &QCheckBox::toggled, this, [this](bool on) {
    if (!showing_ && onChecked) onChecked(on);
  });
}

void TMixerBlock::Emit() {
  // Volume and pan travel together, so moving either slider sends the current value of both.
  if (!showing_ && !fallbackSet_ && onBalance) onBalance({volume_->value(), pan_->value()});
}

void TMixerBlock::Bind(const MixerColumn& column) {
  column_ = column;
  fallbackGet_ = nullptr;
  fallbackSet_ = nullptr;
  label_->setText(QString::fromStdString(column.caption));
  label_->adjustSize();
  volume_->setEnabled(column.hasVolume);
  volume_->setVisible(column.hasVolume);
  pan_->setEnabled(column.hasPan);
  // Visibility follows hasVolume, so an element with a volume but no pan shows a disabled balance
  // slider.
  pan_->setVisible(column.hasVolume);
  check_->setText(QString::fromStdString(column.checkCaption));
  check_->setVisible(!column.checkCaption.empty());
  CentreLabel();
}

void TMixerBlock::BindVolumeOnly(const QString& caption, std::function<int()> get, std::function<void(int)> set) {
  column_ = {};
  // Comes first because Unbind clears the fallback functions and disables the volume slider, which
  // the lines below set anew.
  Unbind(caption);
  fallbackGet_ = std::move(get);
  fallbackSet_ = std::move(set);
  volume_->setEnabled(true);
  RefreshFallback();
}

void TMixerBlock::Unbind(const QString& caption) {
  fallbackGet_ = nullptr;
  fallbackSet_ = nullptr;
  label_->setText(caption);
  label_->adjustSize();
  showing_ = true;
  pan_->setValue(0);
  volume_->setValue(0);
  check_->setChecked(false);
  showing_ = false;
  pan_->setEnabled(false);
  volume_->setEnabled(false);
  check_->setVisible(false);
  CentreLabel();
}

void TMixerBlock::RefreshFallback() {
  // A slider the user is holding must not jump under the mouse.
  if (!fallbackGet_ || volume_->isSliderDown()) return;
  showing_ = true;
  volume_->setValue(fallbackGet_());
  showing_ = false;
}

void TMixerBlock::Show(const TMixerModel::ColumnState& state) {
  // While either slider is held the whole update is skipped, the check box included.
  if (Busy()) return;
  showing_ = true;
  volume_->setValue(state.balance.volume);
  pan_->setValue(state.balance.pan);
  check_->setChecked(state.checked);
  showing_ = false;
}

void TMixerBlock::CentreLabel() {
  label_->move((width() - label_->width()) / 2 - 1, 4);
}

void TMixerBlock::resizeEvent(QResizeEvent*) {
  const int h = height();
  divider_->setGeometry(width() - 2, 0, 2, h);
  pan_->setGeometry(10, 24, width() - 22, 18);
  // Takes the height left between pan slider and check box: 180 - 48 - 28 = 104, and never below
  // 20.
  volume_->setGeometry((width() - 20) / 2 - 1, 48, 20, std::max(20, h - 48 - 28));
  check_->setGeometry(20, h - 24, 65, 20);
  CentreLabel();
}

}  // namespace tw
