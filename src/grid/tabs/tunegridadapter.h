/*
 * Passes the category-grid calls straight on to one TMyStringGrid. It adds the progress bar to the
 * bulk delete, rename and move operations, and works out the totals itself by walking the grid's
 * rows. It keeps no rows of its own, so a change made directly to the grid shows in the next call.
 */
#pragma once
// A tune grid (TMyStringGrid) as the store and the category list drive it.
#include "grid/gridtypes.h"
#include "grid/mygrid.h"
#include "store/catlist.h"

namespace tw {

class TuneGridAdapter : public ICategoryGrid {
 public:
  // bar: the main window's progress bar, shown by the long row operations; may be null.
  explicit TuneGridAdapter(TMyStringGrid& grid, IProgressBar* bar = nullptr) : grid_(grid), bar_(bar) {}

  TMyStringGrid& Grid() { return grid_; }

  void BeginRowsUpdate() override { grid_.BeginRowsUpdate(); }
  void EndRowsUpdate() override { grid_.EndRowsUpdate(); }
  void SetRowCount(int rows) override { grid_.SetRowCount(rows); }
  void FillRow(const TTuneRec& rec, int row) override { grid_.FillRow(rec, row); }
  void FillRows(const std::vector<TTuneRec>& recs, int firstRow) override { grid_.FillRows(recs, firstRow); }
  void AppendRow(const TTuneRec& rec) override { grid_.AppendRow(rec); }
  void AddTuneRow(const TTuneRec& rec, bool sorted) override { grid_.AddTuneRow(rec, sorted); }
  void UpdateRowByKey(const TTuneRec& rec, bool replace) override { grid_.UpdateRowByKey(rec, replace); }
  void DeleteRowByKey(int32_t key) override { grid_.DeleteRowByKey(key); }
  // The true differs from LazyGrid::Fill, which passes false because SortColumn and SortMode are
  // already set on the grid by then.
  void Sort(int column) override { grid_.Sort(column, true); }

  // Counting starts below title row 0 and skips rows without an object; rows of -1 and 200 seconds
  // give two titles and 200 seconds.
  TuneTotals Totals() const override;
  void DeleteRowsByKeySet(const std::vector<std::string>& keys) override { grid_.DeleteRowsByKeySet(keys); }
  void DeleteRowsWithProgress(const std::vector<std::string>& keys) override {
    grid_.DeleteRowsWithProgress(keys, bar_);
  }
  void RenameCategoryInRows(int32_t categoryKey, const std::string& newName) override {
    grid_.RenameCategoryInRows(categoryKey, newName, bar_);
  }
  void MoveCategoryInRows(int32_t oldKey, int32_t newKey, const std::string& newName) override {
    grid_.MoveCategoryInRows(oldKey, newKey, newName, bar_);
  }
  void Resort() override { grid_.Resort(); }
  void SelectFirstRow() override { grid_.SelectFirstRow(); }

 private:
  // Held by reference, not owned: the grid must outlive the adapter.
  TMyStringGrid& grid_;
  IProgressBar* bar_;
};

}  // namespace tw
