// Dragging rows out of a grid, dropping on it, reordering album rows, and cell painting.
#include <algorithm>

#include "grid/mygrid.h"
#include "grid/mygrid_internal.h"
#include "platform/text.h"

namespace tw {

bool TMyStringGrid::DoStartDrag() {
  if (ViewerMode) return false;
  // The rows dragged are the selection as it stands now.
  PendingCollapse = false;
  DragArmed = false;
  if (Dragging) return false;
  Dragging = true;
  if (OnStartDrag) OnStartDrag(*this);
  DragArmed = false;
  return true;
}

void TMyStringGrid::DoEndDrag(bool dropped) {
  if (OnEndDrag) OnEndDrag(*this, dropped);
  Dragging = false;
  DragArmed = false;
}

namespace {

// The rows whose painting shows the drop mark of dropRow (a line above it, or below the last row).
void MarkRows(int dropRow, int rowCount, int& first, int& last) {
  if (dropRow < 1) return;
  const int a = std::min(dropRow, rowCount - 1) - 1;
  const int b = std::min(dropRow, rowCount - 1);
  first = first < 0 ? std::max(a, 0) : std::min(first, std::max(a, 0));
  last = std::max(last, b);
}

}  // namespace

bool TMyStringGrid::DragOver(const void* source, bool fromSelf, TDropZone zone, int rowUnder,
                             TDragState state) {
  bool accept = OnDragOver ? OnDragOver(*this, source, state) : false;
  if (ReorderByDrag && Dragging && fromSelf) accept = true;
  const int old = DropRow;
  // The drop mark lives in DropRow alone; the selection stays what is being dragged.
  if (!accept || state == TDragState::Leave) {
    DropRow = -1;
  } else {
    switch (zone) {
      case TDropZone::DataRow:
        DropRow = IsDataRow(rowUnder) ? rowUnder : -1;
        break;
      case TDropZone::TitleRow:
        DropRow = FixedRows;
        break;
      case TDropZone::BelowLastRow:
        DropRow = RowCount();
        break;  // after the last row
      case TDropZone::Outside:
        DropRow = -1;
        break;
    }
  }
  if (DropRow != old) {
    int first = -1;
    int last = -1;
    MarkRows(old, RowCount(), first, last);
    MarkRows(DropRow, RowCount(), first, last);
    if (first >= 0) Repaint(first, last);
  }
  return accept && state != TDragState::Leave;
}

void TMyStringGrid::DragDrop(const void* source, bool fromSelf) {
  if (Dragging && fromSelf) {
    if (ReorderByDrag) MoveSelectedRows();
  } else if (OnDragDrop) {
    OnDragDrop(*this, source);
  }
  // No leave comes after a drop: the mark goes here.
  if (DropRow >= 0) {
    int first = -1;
    int last = -1;
    MarkRows(DropRow, RowCount(), first, last);
    DropRow = -1;
    if (first >= 0) Repaint(first, last);
  }
}

void TMyStringGrid::MoveSelectedRows() {
  std::vector<int> moved;
  std::vector<int> staying;
  for (int r = 1; r < RowCount(); ++r) (IsRowSelected(r) ? moved : staying).push_back(r);
  if (moved.empty()) return;
  Busy busy(*this);
  RowsChange change(*this);
  // The moved rows go immediately above the first unmoved row at or below the drop row, in their
  // order; with none there (a drop below the last row, or on moved rows at the end) they go last.
  const int target = DropRow > 0 ? DropRow : FixedRows;
  const auto at = std::lower_bound(staying.begin(), staying.end(), target);
  std::vector<int> order(staying.begin(), at);
  order.insert(order.end(), moved.begin(), moved.end());
  order.insert(order.end(), at, staying.end());
  ApplyOrder(order);
}

void TMyStringGrid::ApplyOrder(const std::vector<int>& order) {
  std::vector<GridRow> sorted;
  sorted.reserve(rows_.size());
  sorted.push_back(std::move(rows_[0]));
  for (int old : order) sorted.push_back(std::move(rows_[static_cast<size_t>(old)]));
  rows_ = std::move(sorted);
}

TCellDrawInfo TMyStringGrid::DrawCellInfo(int col, int row, int cellWidth, bool focused) const {
  TCellDrawInfo info;
  if (col >= 0 && IsRowSelected(row)) {
    info.Kind = focused ? TCellKind::SelectedFocused : TCellKind::SelectedUnfocused;
    info.Background = focused ? kColorNavy : kColorSilver;
    info.TextColor = focused ? kColorWhite : kColorBlack;
  } else if (row < FixedRows) {
    info.Kind = TCellKind::Title;
    info.Background = kColorSilver;
    info.RaisedEdge = true;
  }
  std::string text = Trim(Cell(col, row));
  if (text.empty()) text = " ";
  const int room = cellWidth - kCellPadding;
  if (TextWidth(text) > room) {
    static const std::string kDots = "...";
    std::string kept;
    if (TextWidth(kDots) < room) {
      for (size_t i = 0; i < text.size();) {
        // One whole UTF-8 character at a time.
        size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
        const std::string next = kept + text.substr(i, len);
        if (TextWidth(next + kDots) >= room) break;
        kept = next;
        i += len;
      }
      text = kept.size() < text.size() ? kept + kDots : kept;
    } else {
      text = kDots;
    }
  }
  info.Text = text;
  const bool centered =
      col >= 0 && col < static_cast<int>(ColumnCentered.size()) && ColumnCentered[static_cast<size_t>(col)];
  info.TextX = centered ? (cellWidth - TextWidth(text)) / 2 : 4;
  info.TextY = 1;
  return info;
}

}  // namespace tw
