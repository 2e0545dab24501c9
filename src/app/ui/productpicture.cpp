/*
 * Paints the product picture in layers: gradient, staff, notes, name and keyboard. The layers
 * share one QPainter and leave their pen and brush set, so each sets what it needs before drawing.
 * The notes and the name use fixed pixel positions chosen for a 388 by 352 picture, so a new size
 * means moving them by hand.
 */
#include "app/ui/productpicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tw {

namespace {

constexpr int kW = kProductPictureWidth;
constexpr int kH = kProductPictureHeight;

void DrawStaff(QPainter& p) {
  p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
  for (int i = 0; i < 5; ++i) {
    const qreal y = 70 + i * 16;
    p.drawLine(QPointF(20, y), QPointF(kW - 20, y));
  }
}

// A note head tilted as in print, its stem rising from the right side.
void DrawNote(QPainter& p, QPointF head, qreal stemTop) {
  p.save();
  // Moving the origin to the head first makes the tilt turn about its centre; the restore keeps
  // the stem upright.
  p.translate(head);
  p.rotate(-22);
  p.drawEllipse(QPointF(0, 0), 17, 11.5);
  p.restore();
  p.drawRect(QRectF(head.x() + 12.5, stemTop, 4.5, head.y() - stemTop));
}

void DrawNotes(QPainter& p) {
  const QColor gold(252, 163, 17);
  p.setPen(Qt::NoPen);
  p.setBrush(gold);
  // Two quavers joined by a beam, and a lone one with its flag.
  DrawNote(p, QPointF(150, 150), 52);
  DrawNote(p, QPointF(222, 134), 36);
  QPainterPath beam;
  // The beam runs from the first stem's left edge, 150 + 12.5, to the second's right edge, 222 +
  // 12.5 + 4.5 = 239.
  beam.moveTo(162.5, 52);
  beam.lineTo(239, 36);
  beam.lineTo(239, 50);
  beam.lineTo(162.5, 66);
  beam.closeSubpath();
  p.drawPath(beam);

  DrawNote(p, QPointF(300, 118), 28);
  QPainterPath flag;
  flag.moveTo(317, 28);
  flag.cubicTo(322, 52, 348, 58, 336, 92);
  flag.cubicTo(340, 66, 326, 58, 317, 50);
  flag.closeSubpath();
  p.drawPath(flag);
}

void DrawKeyboard(QPainter& p) {
  const int top = kH - 62;
  const int keyW = 14;
  // 386 / 14 gives 27 whole keys, 378 pixels wide, which leaves 5 pixels on either side.
  const int keys = (kW - 2) / keyW;
  const int left = (kW - keys * keyW) / 2;
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(QColor(250, 250, 245));
  for (int i = 0; i < keys; ++i) p.drawRect(left + i * keyW, top, keyW, 58);
  // Black keys after C, D, F, G and A of each octave.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(25, 25, 30));
  for (int i = 0; i < keys - 1; ++i) {
    const int inOctave = i % 7;
    // Key 0 is a C, so 2 and 6 are E and B, which have no black key after them.
    if (inOctave == 2 || inOctave == 6) continue;
    p.drawRect(left + i * keyW + keyW - 4, top, 9, 35);
  }
}

void DrawName(QPainter& p) {
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(44);
  title.setBold(true);
  p.setFont(title);
  // The shadow goes first, 2 pixels right and down, so that the white name lies over it.
  p.setPen(QColor(0, 0, 0, 110));
  p.drawText(QRect(2, 178, kW, 56), Qt::AlignCenter, QStringLiteral("Tunewright"));
  p.setPen(Qt::white);
  p.drawText(QRect(0, 176, kW, 56), Qt::AlignCenter, QStringLiteral("Tunewright"));

  QFont line(QStringLiteral("DejaVu Sans"));
  line.setPixelSize(15);
  p.setFont(line);
  p.setPen(QColor(229, 229, 229));
  p.drawText(QRect(0, 232, kW, 24), Qt::AlignCenter, QStringLiteral("MIDI jukebox and librarian"));
}

}  // namespace

QPixmap ProductPicture() {
  QPixmap picture(kW, kH);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kH);
  sky.setColorAt(0, QColor(20, 33, 61));
  sky.setColorAt(1, QColor(15, 76, 92));
  // A new QPixmap holds undefined pixels; this fill covers them all.
  p.fillRect(picture.rect(), sky);
  DrawStaff(p);
  DrawNotes(p);
  DrawName(p);
  DrawKeyboard(p);
  return picture;
}

}  // namespace tw
