#pragma once
// Helpers shared by the grid's source files.
#include "grid/mygrid.h"
#include "platform/slices.h"

namespace tw {

constexpr int kDefaultColWidth = 64;
constexpr int kDefaultCharWidth = 7;  // the headless stand-in for a font
constexpr int kCellPadding = 6;       // a column is its widest text plus this

// A structural change of the rows: reported to the window once, when the outermost update ends.
class TMyStringGrid::RowsChange {
 public:
  explicit RowsChange(TMyStringGrid& grid) : grid_(grid) {
    grid_.BeginRowsUpdate();
    grid_.RowsChanged();
  }
  ~RowsChange() { grid_.EndRowsUpdate(); }
  RowsChange(const RowsChange&) = delete;
  RowsChange& operator=(const RowsChange&) = delete;

 private:
  TMyStringGrid& grid_;
};

class TMyStringGrid::Busy {
 public:
  explicit Busy(TMyStringGrid& grid) : grid_(grid) {
    if (grid_.view_) grid_.view_->GridBusy(true);
  }
  ~Busy() {
    if (grid_.view_) grid_.view_->GridBusy(false);
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  TMyStringGrid& grid_;
};

}  // namespace tw
