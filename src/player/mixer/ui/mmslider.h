#pragma once
// The owner-drawn slider of the player and the mixer: a raised thumb with a sunken centre that lights
// up while it is dragged, or a thumb with a 12 x 12 picture; a groove that is plain, absent, or filled
// green up to the position (the played part of a title).
#include <QAbstractSlider>
#include <QColor>
#include <QPixmap>

namespace tw {

class TMMSlider : public QAbstractSlider {
  Q_OBJECT

 public:
  enum class Groove { Plain, None, Filled };

  explicit TMMSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

  // A picture drawn on the thumb in place of the sunken centre (white is transparent).
  void SetPicture(const QPixmap& picture);
  void SetGroove(Groove groove) { groove_ = groove; update(); }
  void SetThumbSize(QSize size) { thumbSize_ = size; update(); }
  QColor ThumbColor = QColor(192, 192, 192);
  QColor DisabledColor = QColor(128, 128, 128);

  QRect ThumbRect() const;
  QRect GrooveRect() const;
  bool Dragged() const { return dragging_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int ValueAt(QPoint pos) const;
  int Travel() const;

  QPixmap picture_;
  Groove groove_ = Groove::Plain;
  QSize thumbSize_;
  bool dragging_ = false;
  int grabOffset_ = 0;
};

// A small picture for a thumb: a speaker, or a letter; white around it.
QPixmap ThumbPicture(const QString& letter);

}  // namespace tw
