/*
 * Turns a left-button drag into a new division of the library area. The press gives drag_ the
 * starting geometry, moves let it place the marker line, and the release applies the division it
 * returns to both sides and the separator, then reports the album width.
 */
#include "app/ui/separatorbar.h"

#include <QMouseEvent>

namespace tw {

namespace {

int MouseX(const QMouseEvent* e) { return static_cast<int>(e->position().x()); }

}  // namespace

TSeparator::TSeparator(QWidget* dbPanel, QWidget* albPanel, QWidget* catPanel)
    : QWidget(dbPanel), dbPanel_(dbPanel), albPanel_(albPanel), catPanel_(catPanel), line_(new QWidget(dbPanel)) {
  setObjectName(QStringLiteral("Separator"));
  setCursor(Qt::SplitHCursor);
  setMouseTracking(false);  // moves matter only while the button is down
  line_->setObjectName(QStringLiteral("SeparatorLine"));
  line_->setAutoFillBackground(true);
  QPalette pal = line_->palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::WindowText));
  line_->setPalette(pal);
  line_->setAttribute(Qt::WA_TransparentForMouseEvents);
  line_->hide();
}

void TSeparator::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  // Mouse positions are relative to the separator. It stays where it is until the release, so the
  // press, move and release positions share one origin.
  drag_.Press(MouseX(e), SideDivision{albPanel_->width(), x(), catPanel_->x(), catPanel_->width()});
  line_->hide();
}

void TSeparator::mouseMoveEvent(QMouseEvent* e) {
  if (drag_.Move(MouseX(e), Rect{x(), y(), width(), height()}, dbPanel_->width())) ShowLine();
}

void TSeparator::ShowLine() {
  // Needs a line in drag_, so it is called only after Move returned true.
  const Rect& r = *drag_.line();
  line_->setGeometry(r.left, r.top, r.width, r.height);
  line_->raise();
  line_->show();
}

void TSeparator::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  line_->hide();
  const std::optional<SideDivision> d = drag_.Release(MouseX(e));
  // Without a division, widths and positions stay as they were and albWidthChanged is not called.
  if (!d) return;
  albPanel_->resize(d->albWidth, albPanel_->height());
  move(d->sepLeft, y());
  catPanel_->setGeometry(d->catLeft, catPanel_->y(), d->catWidth, catPanel_->height());
  if (albWidthChanged) albWidthChanged(d->albWidth);
}

}  // namespace tw
