// The grid's own multi-selection and the mouse, keyboard and focus handling around it.
#include <algorithm>
#include <string>

#include "grid/mygrid.h"
#include "grid/mygrid_internal.h"
#include "platform/text.h"

namespace tw {

bool TMyStringGrid::IsRowSelected(int row) const {
  return HasRowObject(row) && RowAt(row).obj->Selected;
}

void TMyStringGrid::SetRowSelected(int row, bool selected) {
  if (!IsDataRow(row)) return;
  GridRow& r = RowAt(row);
  if (!r.obj) {
    // Play-list rows carry no tune; the grid gives them an object to hold the flag.
    if (!ViewerMode) return;
    r.obj = std::make_unique<TShortRec>();
    r.viewerObj = true;
  }
  if (r.obj->Selected == selected) return;
  r.obj->Selected = selected;
  Repaint(row, row);
}

int TMyStringGrid::SelectedCount() const {
  int count = 0;
  for (int r = 1; r < RowCount(); ++r) count += IsRowSelected(r);
  return count;
}

void TMyStringGrid::UnselectAllRows() {
  for (int r = 1; r < RowCount(); ++r) SetRowSelected(r, false);
}

void TMyStringGrid::SelectOnlyRow(int row) {
  for (int r = 1; r < RowCount(); ++r)
    if (r != row) SetRowSelected(r, false);
  SetRowSelected(row, true);
  AnchorRow = row;
}

void TMyStringGrid::SelectFirstRow() {
  UnselectAllRows();
  SetTopRow(1);
  SetRow(1);
  if (RowCount() > 2) {
    SetRowSelected(1, true);
    AnchorRow = 1;
  }
}

void TMyStringGrid::SaveSelection() {
  SavedSelection.clear();
  for (int r = 1; r < RowCount(); ++r)
    if (IsRowSelected(r)) SavedSelection.push_back(std::to_string(r));
}

void TMyStringGrid::RestoreSelection() {
  for (const std::string& text : SavedSelection) {
    const std::string trimmed = Trim(text);
    int row = 0;
    try {
      row = std::stoi(trimmed);
    } catch (...) {
      continue;
    }
    SetRowSelected(row, true);
  }
}

void TMyStringGrid::RepaintSelectedRows() {
  int first = -1;
  int last = -1;
  for (int r = 1; r < RowCount(); ++r) {
    if (!IsRowSelected(r)) continue;
    if (first < 0) first = r;
    last = r;
  }
  if (first > 0) Repaint(first, last);
}

void TMyStringGrid::ClickSelect(TShiftState shift, int row) {
  if (row < FixedRows) return;
  const bool wasSelected = IsRowSelected(row);
  const bool modifier = (shift & (ssShift | ssCtrl)) != 0;
  if (wasSelected && !modifier) {
    // Keep the selection so that all selected rows can be dragged; the release collapses it.
    PendingCollapse = true;
    return;
  }
  PendingCollapse = false;
  SavedSelection.clear();
  const bool plain = !wasSelected && !modifier;
  if (plain || ViewerMode) UnselectAllRows();
  if (plain || AnchorRow == -1) {
    SetRowSelected(row, true);
    AnchorRow = row;
    return;
  }
  if (!wasSelected && (shift & ssShift)) {
    const int from = std::min(AnchorRow, row);
    const int to = std::max(AnchorRow, row);
    for (int r = from; r <= to; ++r) SetRowSelected(r, true);
  }
  if (shift & ssCtrl) SetRowSelected(row, !IsRowSelected(row));
}

void TMyStringGrid::MouseDown(TMouseButton button, TShiftState shift, int col, int row) {
  if (IsDataRow(row)) SetRow(row);
  if (OnMouseDown) OnMouseDown(*this, button, shift, col, row);
  MovedSincePress = false;
  DragArmed = true;
  TitleRowPress = row < FixedRows;
  ClickSelect(shift, row);
}

bool TMyStringGrid::MouseMove(TShiftState shift, bool beyondClickDistance) {
  // A press on a row that has not left the platform's drag distance is still a click. On the title
  // row any move ends the click: it may be the start of a column resize, which must never sort.
  if ((shift & (ssLeft | ssRight | ssMiddle)) != 0 && !beyondClickDistance && !TitleRowPress) return false;
  MovedSincePress = true;
  if (!TitleRowPress && !Dragging && (shift & ssLeft) && DragArmed && !ViewerMode) return DoStartDrag();
  Dragging = false;
  DragArmed = false;
  return false;
}

void TMyStringGrid::MouseUp(TMouseButton button, TShiftState shift, int col, int row) {
  DragArmed = false;
  if (!(shift & ssLeft) && !Dragging && PendingCollapse) {
    SavedSelection.clear();
    UnselectAllRows();
    SetRowSelected(row, true);
    AnchorRow = row;
    PendingCollapse = false;
  }
  if (!MovedSincePress && TitleRowPress && row == 0 && col >= 0 && col <= ColCount()) Sort(col, true);
  if (OnMouseUp) OnMouseUp(*this, button, shift, col, row);
}

void TMyStringGrid::Click() {
  PendingCollapse = false;
  if (OnClick) OnClick(*this);
  DragArmed = false;
}

void TMyStringGrid::DblClick() {
  SavedSelection.clear();
  SelectOnlyRow(row_);
  if (OnDblClick) OnDblClick(*this);
  if (Dragging) DoEndDrag(false);
  // Until the mouse moves, the release of the double click neither collapses nor starts a drag.
  Dragging = true;
  DragArmed = false;
}

void TMyStringGrid::KeyDown(uint16_t& key, TShiftState shift) {
  const int old = row_;
  if (OnKeyDown) OnKeyDown(*this, key, shift);
  const int last = RowCount() - 1;
  int target = old;
  switch (key) {
    case kVkUp:
      target = old - 1;
      break;
    case kVkDown:
      target = old + 1;
      break;
    case kVkPrior:
      target = old - visibleRows_;
      break;
    case kVkNext:
      target = old + visibleRows_;
      break;
    case kVkHome:
      target = FixedRows;
      break;
    case kVkEnd:
      target = last;
      break;
    default:
      return;  // not a key that moves rows, and not consumed
  }
  target = std::clamp(target, FixedRows, last);
  if (target == old) return;
  MoveCurrentRow(target);
  Click();
  SavedSelection.clear();
  if (shift & ssShift) {
    if (AnchorRow >= FixedRows && AnchorRow != target) {
      for (int r = std::min(AnchorRow, target) + 1; r < std::max(AnchorRow, target); ++r)
        SetRowSelected(r, true);
    }
  } else {
    UnselectAllRows();
  }
  SetRowSelected(target, true);
  if (target < topRow_) {
    SetTopRow(target);
  } else if (target > topRow_ + visibleRows_ - 1) {
    SetTopRow(target - visibleRows_ + 1);
  }
  key = 0;
}

void TMyStringGrid::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(*this, key);
}

void TMyStringGrid::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(*this, key, shift);
}

void TMyStringGrid::DoEnter() {
  if (OnEnter) OnEnter(*this);
  // Entering only changes the colour of the selection; it never brings back rows.
  RepaintSelectedRows();
  DragArmed = false;
}

void TMyStringGrid::DoExit() {
  RepaintSelectedRows();
  DragArmed = false;
  if (OnExit) OnExit(*this);
}

void TMyStringGrid::ColumnWidthChanged(int col, int pixels) {
  if (col < 0 || col >= ColCount()) return;
  colWidths_[static_cast<size_t>(col)] = pixels;
  // Resizing a column by its title border is never a click on the title.
  MovedSincePress = true;
}

}  // namespace tw
