// The title row of a tune grid: painted as the grid's title cells, its clicks go to the grid (a
// click sorts a sortable grid), and drops on it land before the first row.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "grid/ui/tunegridview.h"

namespace tw {

TitleHeader::TitleHeader(TMyStringGrid& grid, TuneGridView& view)
    : QHeaderView(Qt::Horizontal, &view), grid_(grid), view_(view) {
  setSectionsClickable(false);
  setHighlightSections(false);
  setSectionResizeMode(QHeaderView::Interactive);
  setStretchLastSection(false);
  setAcceptDrops(true);
}

int TitleHeader::ColumnAt(int x) const {
  const int col = logicalIndexAt(x);
  return col >= 0 ? col : grid_.ColCount();  // right of the last column
}

void TitleHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const TCellDrawInfo info = grid_.DrawCellInfo(logicalIndex, 0, rect.width(), view_.hasFocus());
  painter->save();
  painter->fillRect(rect, QColor::fromRgb(info.Background));
  painter->setPen(QColor::fromRgb(info.TextColor));
  painter->setClipRect(rect);
  painter->drawText(rect.adjusted(info.TextX, info.TextY, 0, 0),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(info.Text));
  if (info.RaisedEdge) {
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right() + 1;
    const int bottom = rect.bottom() + 1;
    painter->setPen(QColor::fromRgb(kColorWhite));
    painter->drawLine(left, bottom - 1, left, top);
    painter->drawLine(left, top, right, top);
    painter->setPen(QColor::fromRgb(kColorGrey));
    painter->drawLine(right - 1, top + 1, right - 1, bottom - 1);
    painter->drawLine(right - 1, bottom - 1, left - 1, bottom - 1);
  }
  painter->restore();
}

void TitleHeader::mousePressEvent(QMouseEvent* e) {
  view_.setFocus(Qt::MouseFocusReason);
  pressPos_ = e->position().toPoint();
  pressed_ = true;
  grid_.MouseDown(TuneGridView::ButtonOf(e->button()), TuneGridView::ShiftOf(e->modifiers(), e->buttons()),
                  ColumnAt(pressPos_.x()), 0);
  QHeaderView::mousePressEvent(e);  // column resizing
}

void TitleHeader::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // A report of the pointer where it was pressed is no move: it leaves a click a click.
  if (!pressed_ || pos != pressPos_) {
    const bool beyond = !pressed_ || (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance();
    grid_.MouseMove(TuneGridView::ShiftOf(e->modifiers(), e->buttons()), beyond);
  }
  QHeaderView::mouseMoveEvent(e);
}

void TitleHeader::mouseReleaseEvent(QMouseEvent* e) {
  QHeaderView::mouseReleaseEvent(e);  // a resize ends before the grid sees the release
  if (e->buttons() == Qt::NoButton) pressed_ = false;
  const QPoint pos = e->position().toPoint();
  grid_.MouseUp(TuneGridView::ButtonOf(e->button()), TuneGridView::ShiftOf(e->modifiers(), e->buttons()),
                ColumnAt(pos.x()), rect().contains(pos) ? 0 : -1);
}

void TitleHeader::dragEnterEvent(QDragEnterEvent* e) {
  view_.TitleDrag(e, TDragState::Enter);
}

void TitleHeader::dragMoveEvent(QDragMoveEvent* e) {
  view_.TitleDrag(e, TDragState::Move);
}

void TitleHeader::dragLeaveEvent(QDragLeaveEvent*) {
  grid_.DragOver(nullptr, false, TDropZone::Outside, -1, TDragState::Leave);
}

void TitleHeader::dropEvent(QDropEvent* e) {
  view_.TitleDrop(e);
}

}  // namespace tw
