#pragma once
// TMyStringGrid: the one tune list of the program, as a headless model. Row 0 is the title row;
// every data row (1 to RowCount() - 1) shows one tune and owns one row object (TShortRec). A grid
// always has at least one data row: an empty grid is one blank row without row object.
//
// The model holds what the user sees and does: rows, the selection (the rows' Selected flags), the
// current row, the scroll position, column titles and widths, and the mouse, keyboard, focus and
// drag state machine. A window (src/grid/ui) hit-tests pixels into rows and columns, paints from
// DrawCellInfo and forwards events; it learns of changes through IGridView.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "grid/gridtypes.h"
#include "grid/shortrec.h"
#include "store/records.h"

namespace tw {

class AtomicFile;
struct TSortKeyList;

class TMyStringGrid {
 public:
  TMyStringGrid();
  ~TMyStringGrid();
  TMyStringGrid(const TMyStringGrid&) = delete;
  TMyStringGrid& operator=(const TMyStringGrid&) = delete;

  // --- State the owners and the window read and set ---------------------------------------
  int SortColumn = 0;                       // column of the last sort
  std::array<bool, 21> ColumnCentered{};    // columns 0 to 20
  bool DragArmed = false;                   // the next move with the left button starts a drag
  bool Dragging = false;                    // this grid's rows are being dragged
  bool PendingCollapse = false;             // the release collapses the selection to one row
  bool TitleRowPress = false;               // the last press was on the title row
  int SortMode = 0;                         // 0 to 8
  int AnchorRow = -1;                       // start of Shift ranges; -1 = none
  int DropRow = -1;                         // drop target while a drag is over the grid; -1 = none
  std::vector<std::string> SavedSelection;  // see SaveSelection
  bool MovedSincePress = false;             // the mouse left the click distance since the press
  bool Sortable = false;
  bool ReorderByDrag = false;
  bool ViewerMode = false;

  // Owner's handlers (the grid's own behaviour runs around them in a fixed order).
  TGridNotify OnClick, OnDblClick, OnEnter, OnExit, OnStartDrag, OnTopLeftChanged;
  TGridMouseEvent OnMouseDown, OnMouseUp;
  TGridKeyEvent OnKeyDown, OnKeyUp;
  TGridKeyPressEvent OnKeyPress;
  TGridDragOverEvent OnDragOver;
  TGridDragDropEvent OnDragDrop;
  TGridEndDragEvent OnEndDrag;

  void SetView(IGridView* view) { view_ = view; }
  TGridTextFormat& TextFormat() { return format_; }
  const TGridTextFormat& TextFormat() const { return format_; }

  // --- Geometry -------------------------------------------------------------------------------
  int RowCount() const { return static_cast<int>(rows_.size()); }
  void SetRowCount(int count);  // at least 2; new rows are blank
  int ColCount() const { return static_cast<int>(titles_.size()); }
  void SetColCount(int count);  // at least 1
  static constexpr int FixedRows = 1;
  static constexpr int DefaultRowHeight = 16;
  int Row() const { return row_; }  // the current row
  void SetRow(int row);             // raises Click when it moves
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);  // clamped; raises OnTopLeftChanged when it moves
  int VisibleRowCount() const { return visibleRows_; }
  void SetVisibleRowCount(int count);
  int Width() const { return width_; }
  void SetWidth(int pixels) { width_ = pixels; }
  // The width the cells are shown in (the view less its frame and scroll bar); 0 without a view or
  // before it is shown. Automatic column widths (FitColumn, FitRowWidths, FitAllColumns) stay within
  // it as far as the columns' titles allow.
  int ClientWidth() const { return view_ ? view_->GridClientWidth() : 0; }
  // The view may show the cells in another width: when it does, the columns whose width is still the
  // automatic one (not resized by hand since) take the widths the same rule gives for the new width.
  void ClientWidthChanged();
  int ColWidth(int col) const;
  void SetColWidth(int col, int pixels);

  // --- Cells ----------------------------------------------------------------------------------
  // Tune rows derive their texts from the row object; other rows (the play list's) hold texts set
  // through SetCell. Row 0 holds the titles.
  std::string Cell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);
  bool HasRowObject(int row) const;
  // The row object of a row that holds a tune; null for blank rows and play-list rows.
  const TShortRec* RowObject(int row) const;

  // --- Rows from records, records from rows ---------------------------------------------------
  void FillRow(const TTuneRec& rec, int row);
  // FillRow for each record from firstRow on; a large batch makes its row objects on several threads.
  void FillRows(const std::vector<TTuneRec>& recs, int firstRow);
  void FillAlbumRow(const TTuneRec& rec, int row);
  void AppendRow(const TTuneRec& rec);
  void AppendAlbumRow(const TTuneRec& rec);
  void AppendRowsFromGrid(const TMyStringGrid& source, int32_t albumKey);
  // Copies of the source's tune rows whose keys are in the set, in the source's order.
  void AppendRowsOfKeys(const TMyStringGrid& source, const std::unordered_set<int32_t>& keys);
  void RowToRecord(int row, TTuneRec& rec) const;
  // Every row that holds a tune as a 672-byte record, in grid order, appended to stream.
  void WriteRows(std::string& stream) const;
  bool WriteRows(AtomicFile& file) const;

  void InsertBlankRow(int row);
  void DeleteGridRow(int row);  // the only data row is blanked instead
  void BeginRowsUpdate();
  void EndRowsUpdate();

  // --- Columns --------------------------------------------------------------------------------
  void SetColumnTitles(const std::vector<std::string>& titles);
  void SetColumnCentered(int col, bool centered);
  void FitColumn(int col);
  void FitRowWidths(int row);
  void FitAllColumns();
  int TextWidth(std::string_view text) const;

  // --- Selection ------------------------------------------------------------------------------
  bool IsRowSelected(int row) const;
  void SetRowSelected(int row, bool selected);
  int SelectedCount() const;
  void UnselectAllRows();
  void SelectOnlyRow(int row);
  void SelectFirstRow();
  // A snapshot of the selected rows. It is forgotten as soon as the rows change (sort, fill,
  // insert, delete) or the user changes the selection, so RestoreSelection never selects rows the
  // user unselected nor rows that are no longer the ones remembered.
  void SaveSelection();
  void RestoreSelection();
  void RepaintSelectedRows();

  // --- Events the window forwards -------------------------------------------------------------
  void MouseDown(TMouseButton button, TShiftState shift, int col, int row);
  // beyondClickDistance: the mouse is farther from the press point than the platform's drag
  // distance. With a button held on a data row, a move within that distance is no move at all; after
  // a press on the title row every move counts.
  // Returns true when a drag of this grid's rows has started (the window then runs it).
  bool MouseMove(TShiftState shift, bool beyondClickDistance);
  void MouseUp(TMouseButton button, TShiftState shift, int col, int row);
  void Click();
  void DblClick();
  void KeyDown(uint16_t& key, TShiftState shift);
  void KeyPress(char& key);
  void KeyUp(uint16_t& key, TShiftState shift);
  void DoEnter();
  void DoExit();
  void ColumnWidthChanged(int col, int pixels);  // the user resized a column
  bool DoStartDrag();                            // true when the drag goes ahead
  void DoEndDrag(bool dropped);
  // Returns whether the drop is accepted. fromSelf: the drag is this grid's own.
  bool DragOver(const void* source, bool fromSelf, TDropZone zone, int rowUnder, TDragState state);
  void DragDrop(const void* source, bool fromSelf);
  void MoveSelectedRows();

  // --- Drawing --------------------------------------------------------------------------------
  TCellDrawInfo DrawCellInfo(int col, int row, int cellWidth, bool focused) const;

  // --- Sorting --------------------------------------------------------------------------------
  void Sort(int column, bool toggle);
  void Resort() { Sort(SortColumn, false); }
  static int SortModeOfColumn(int column, int colCount, int previousMode);
  void BuildSortKeys(TSortKeyList& list) const;
  int SortedPosition(const TSortKeyList& list, int32_t key) const;

  // --- Key lists (decimal tune keys; a filler empties the list first and returns its count) --
  int GetSelectedKeys(std::vector<std::string>& list) const;
  int GetAllKeys(std::vector<std::string>& list) const;
  int FindRowByKey(int32_t key) const;
  void UpdateRowByKey(const TTuneRec& rec, bool replace);
  void AddTuneRow(const TTuneRec& rec, bool sorted);
  void InsertATRecsBeforeRow(const std::vector<TTuneRec>& recs, int targetRow, bool selectInserted);
  int UpdateAlbumRowsByKey(const TTuneRec& rec);
  void DeleteRowByKey(int32_t key);
  int DeleteRowsByKeys(const std::vector<std::string>& keys);
  void DeleteRowsInOrder(const std::vector<std::string>& keys);
  void DeleteRowsByKeySet(const std::vector<std::string>& keys);
  void DeleteRowsWithProgress(const std::vector<std::string>& keys, IProgressBar* bar);
  void RenameCategoryInRows(int32_t categoryKey, const std::string& newName, IProgressBar* bar);
  void MoveCategoryInRows(int32_t oldKey, int32_t newKey, const std::string& newName, IProgressBar* bar);

 private:
  void FitColumns(int first, int last);  // the columns first .. last - 1
  // Gives the columns of fit (by index) the widths they want, each not below its floor; where that
  // would take the columns past the client width, the widest wants are cut to one level so that
  // the columns fit, as far as the floors allow.
  void SetLevelledWidths(const std::vector<int>& fit, const std::vector<int>& wanted,
                         const std::vector<int>& floor);
  struct GridRow {
    std::unique_ptr<TShortRec> obj;
    bool viewerObj = false;                           // made by viewer-mode selection; no tune
    std::unique_ptr<std::vector<std::string>> cells;  // texts set through SetCell
  };
  class RowsChange;  // Begin/EndRowsUpdate around a structural change
  class Busy;        // hourglass for the window

  GridRow& RowAt(int row) { return rows_[static_cast<size_t>(row)]; }
  const GridRow& RowAt(int row) const { return rows_[static_cast<size_t>(row)]; }
  bool IsDataRow(int row) const { return row >= FixedRows && row < RowCount(); }
  bool HoldsTune(int row) const;
  void SetRowObject(int row, std::unique_ptr<TShortRec> obj);
  void BlankRow(int row);
  void RowsChanged();  // rows were added, removed, reordered or refilled
  void Repaint(int first, int last);
  void ClickSelect(TShiftState shift, int row);
  void MoveCurrentRow(int row);
  void ApplyOrder(const std::vector<int>& order);  // order[i]: old row of new row i + 1
  void DeleteRowsWhere(const std::function<bool(int row)>& doomed);
  void RenameInRows(int32_t key, const std::function<void(TShortRec&)>& change, IProgressBar* bar);

  std::vector<GridRow> rows_;
  std::vector<std::string> titles_;
  std::vector<int> colWidths_;
  TGridTextFormat format_;
  IGridView* view_ = nullptr;
  int row_ = 1;
  int topRow_ = 1;
  int visibleRows_ = 10;
  int width_ = 0;
  // Per column, the width the last automatic fit wanted and the one it gave (0: none yet).
  std::vector<int> autoWanted_;
  std::vector<int> autoWidth_;
  int levelledFor_ = 0;  // the client width of the last automatic fit
  int updateDepth_ = 0;
  bool changedInUpdate_ = false;
  bool repaintInUpdate_ = false;
};

// The tune keys of a key list; texts that are no decimal key are left out.
std::unordered_set<int32_t> KeySet(const std::vector<std::string>& keys);

// Totals over the rows that hold a tune, in 64 bits: a large library overflows 32.
int64_t GridTotalSeconds(const TMyStringGrid& grid);
int64_t GridTotalBytes(const TMyStringGrid& grid);
int GridTitleCount(const TMyStringGrid& grid);

}  // namespace tw
