#pragma once
// One column of the mixer window: the element's name, a balance slider, a volume slider and a check
// box ("&Mute" or "&Select"). The window builds one per element and binds it to a column of the model.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <functional>

#include "player/mixer/mixermodel.h"
#include "player/mixer/ui/mmslider.h"

namespace tw {

class TMixerBlock : public QFrame {
  Q_OBJECT

 public:
  explicit TMixerBlock(QWidget* parent = nullptr);

  // Shows a column: its caption, and only the controls its element has.
  void Bind(const MixerColumn& column);
  // The fallback without a card: the volume slider alone, driving get/set (0..100).
  void BindVolumeOnly(const QString& caption, std::function<int()> get, std::function<void(int)> set);
  void Unbind(const QString& caption);
  const MixerColumn& Column() const { return column_; }

  void Show(const TMixerModel::ColumnState& state);
  bool Busy() const { return pan_->isSliderDown() || volume_->isSliderDown(); }
  // Reads the fallback's value again.
  void RefreshFallback();

  QLabel* Label() const { return label_; }
  TMMSlider* PanSlider() const { return pan_; }
  TMMSlider* VolumeSlider() const { return volume_; }
  QCheckBox* Check() const { return check_; }

  // Called when the user moves a slider or clicks the box.
  std::function<void(const Balance&)> onBalance;
  std::function<void(bool)> onChecked;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CentreLabel();
  void Emit();

  MixerColumn column_;
  QLabel* label_;
  TMMSlider* pan_;
  TMMSlider* volume_;
  QCheckBox* check_;
  QFrame* divider_;
  std::function<int()> fallbackGet_;
  std::function<void(int)> fallbackSet_;
  bool showing_ = false;
};

}  // namespace tw
