/*
 * Draws a slider and turns mouse positions into values. Travel, the pixels the thumb can move,
 * ties both directions together: ThumbRect maps the value to a pixel for painting, and ValueAt
 * maps a pixel back to a value. A press records where the thumb was gripped in grabOffset_, moves
 * reuse that offset, and the release ends the drag. Vertical sliders count from the bottom, so
 * both mappings subtract from Travel.
 */
#include "player/mixer/ui/mmslider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOption>
#include <algorithm>

#include "player/mixer/layout.h"

namespace tw {

namespace {

// One pixel of frame: topLeft on the top and left edges, bottomRight on the others; r shrinks inside.
void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  // The second colour is drawn last and so takes the two corners the edges share, top right and
  // bottom left.
  p.setPen(topLeft);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(bottomRight);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  r.adjust(1, 1, -1, -1);
}

}  // namespace

TMMSlider::TMMSlider(Qt::Orientation orientation, QWidget* parent) : QAbstractSlider(parent) {
  setOrientation(orientation);
  thumbSize_ = orientation == Qt::Horizontal ? QSize(11, 18) : QSize(18, 16);
  setFocusPolicy(Qt::StrongFocus);
}

void TMMSlider::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

// Never negative: a widget smaller than its thumb gives 0, which ValueAt has to catch before
// dividing.
int TMMSlider::Travel() const {
  return orientation() == Qt::Horizontal ? std::max(0, width() - thumbSize_.width())
                                         : std::max(0, height() - thumbSize_.height());
}

QRect TMMSlider::ThumbRect() const {
  const int at = GrooveFill(value(), minimum(), maximum(), Travel());
  if (orientation() == Qt::Horizontal) {
    return QRect(at, (height() - thumbSize_.height()) / 2, thumbSize_.width(), thumbSize_.height());
  }
  // Vertical: the maximum at the top, as on a mixing desk.
  return QRect((width() - thumbSize_.width()) / 2, Travel() - at, thumbSize_.width(), thumbSize_.height());
}

// Starts half a thumb in and is as long as Travel, so the end of a fill lies under the thumb's
// middle. A horizontal slider 100 wide with an 11 pixel thumb has its groove from x = 5, 89 long.
QRect TMMSlider::GrooveRect() const {
  if (orientation() == Qt::Horizontal) {
    return QRect(thumbSize_.width() / 2, height() / 2 - 3, std::max(0, width() - thumbSize_.width()), 6);
  }
  return QRect(width() / 2 - 3, thumbSize_.height() / 2, 6, std::max(0, height() - thumbSize_.height()));
}

QSize TMMSlider::sizeHint() const {
  return orientation() == Qt::Horizontal ? QSize(100, thumbSize_.height() + 2) : QSize(thumbSize_.width() + 2, 101);
}

void TMMSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  if (groove_ != Groove::None) {
    QRect g = GrooveRect();
    const int span = orientation() == Qt::Horizontal ? g.width() : g.height();
    const int filled = GrooveFill(value(), minimum(), maximum(), span);
    Frame3D(p, g, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    p.fillRect(g, pal.color(QPalette::Button));
    // The fill was measured on the whole groove, before Frame3D took a pixel off each end. A
    // groove of 89 has 87 inside, so the length is cut to what remains. A vertical fill grows up
    // from the bottom edge.
    if (groove_ == Groove::Filled && filled > 0) {
      const QRect played = orientation() == Qt::Horizontal
                               ? QRect(g.left(), g.top(), std::min(filled, g.width()), g.height())
                               : QRect(g.left(), g.bottom() - std::min(filled, g.height()) + 1, g.width(),
                                       std::min(filled, g.height()));
      p.fillRect(played, QColor(0, 128, 0));
    }
  }
  QRect r = ThumbRect();
  const QColor face = isEnabled() ? ThumbColor : DisabledColor;
  Frame3D(p, r, pal.color(QPalette::Light), QColor(0, 0, 0));
  Frame3D(p, r, face, pal.color(QPalette::Dark));
  p.fillRect(r, face);
  if (!picture_.isNull()) {
    // The two frames have taken 2 pixels off each side: an 18 x 16 thumb leaves 14 x 12, so the
    // picture fits with one pixel free at the left and right.
    p.drawPixmap(QRect(r.left() + 1, r.top(), 12, 12), picture_);
    return;
  }
  r.adjust(2, 2, -2, -2);
  Frame3D(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
  p.fillRect(r, dragging_ ? QColor(0, 255, 0) : QColor(0, 128, 0));
}

int TMMSlider::ValueAt(QPoint pos) const {
  const int travel = Travel();
  // Without travel there is no position to choose, and the division below would be by zero.
  if (travel <= 0) return minimum();
  int at = orientation() == Qt::Horizontal ? pos.x() - grabOffset_ : travel - (pos.y() - grabOffset_);
  at = std::clamp(at, 0, travel);
  // Adding half the travel rounds to the nearest value. With travel 85 and range 0 to 100, pixel
  // 42 gives (4200 + 42) / 85 = 49. The wider type keeps the product from overflowing on large
  // ranges.
  return minimum() + int((static_cast<long long>(at) * (maximum() - minimum()) + travel / 2) / travel);
}

void TMMSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractSlider::mousePressEvent(event);
  const QRect thumb = ThumbRect();
  const QPoint pos = event->position().toPoint();
  // Grabbing the thumb keeps it under the mouse; a click elsewhere centres it on the mouse.
  if (thumb.contains(pos)) {
    grabOffset_ = orientation() == Qt::Horizontal ? pos.x() - thumb.left() : pos.y() - thumb.top();
  } else {
    grabOffset_ = orientation() == Qt::Horizontal ? thumbSize_.width() / 2 : thumbSize_.height() / 2;
  }
  // Set before setSliderDown, so that a handler of sliderPressed already sees Dragged() as true;
  // the release clears it in the same order.
  dragging_ = true;
  setSliderDown(true);
  setSliderPosition(ValueAt(pos));
  // The thumb's centre changes colour even when the press leaves the position as it was.
  update();
}

void TMMSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  setSliderPosition(ValueAt(event->position().toPoint()));
}

void TMMSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  setSliderDown(false);
  update();
}

QPixmap ThumbPicture(const QString& letter) {
  QPixmap pm(12, 12);
  pm.fill(Qt::white);
  QPainter p(&pm);
  if (letter.isEmpty()) {
    // A loudspeaker.
    p.fillRect(1, 4, 3, 4, Qt::black);
    p.setBrush(Qt::black);
    p.setPen(Qt::black);
    p.drawPolygon(QPolygon({QPoint(4, 4), QPoint(8, 1), QPoint(8, 10), QPoint(4, 7)}));
    p.drawLine(10, 3, 10, 8);
  } else {
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 12, 12), Qt::AlignCenter, letter);
  }
  // The painter must let go of the pixmap before its mask is set.
  p.end();
  pm.setMask(pm.createMaskFromColor(Qt::white));
  return pm;
}

}  // namespace tw
