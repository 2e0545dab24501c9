// Rows addressed by tune key: key lists, finding, refilling, adding and deleting rows.
#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "grid/mygrid.h"
#include "grid/mygrid_internal.h"
#include "platform/text.h"

namespace tw {
namespace {

// A key text as the grid reads it: trimmed decimal; anything else names no row.
std::optional<int32_t> ParseKey(const std::string& text) {
  // The whole trimmed text must be consumed: " 42 " gives 42, while "42x", "+42", an empty text or
  // a number too big for int32_t gives nullopt.
  const std::string t = Trim(text);
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
  return value;
}

}  // namespace

// Order and repeats are lost, and texts that are no key are dropped, so callers that delete
// through this set remove each row whose key is in it.
std::unordered_set<int32_t> KeySet(const std::vector<std::string>& keys) {
  std::unordered_set<int32_t> set;
  for (const std::string& k : keys)
    if (auto v = ParseKey(k)) set.insert(*v);
  return set;
}

// Keys come out in grid order, a tune listed on two selected rows giving its key twice.
// DeleteRowsInOrder expects its keys in that order.
int TMyStringGrid::GetSelectedKeys(std::vector<std::string>& list) const {
  list.clear();
  if (!HoldsTune(1)) return 0;
  for (int r = 1; r < RowCount(); ++r) {
    const GridRow& row = RowAt(r);
    if (row.obj && !row.viewerObj && row.obj->Selected) list.push_back(std::to_string(row.obj->TuneKey));
  }
  return static_cast<int>(list.size());
}

int TMyStringGrid::GetAllKeys(std::vector<std::string>& list) const {
  list.clear();
  for (int r = 1; r < RowCount(); ++r)
    if (const TShortRec* s = RowObject(r)) list.push_back(std::to_string(s->TuneKey));
  return static_cast<int>(list.size());
}

// Searches from the top, so of several rows with the same tune the first is found; -1 when there
// is none.
int TMyStringGrid::FindRowByKey(int32_t key) const {
  for (int r = 1; r < RowCount(); ++r)
    if (const TShortRec* s = RowObject(r); s && s->TuneKey == key) return r;
  return -1;
}

// With replace false the row is refilled where it stands. With replace true it also moves to its
// sorted place, becomes the current row and, if it moved, is scrolled into view.
void TMyStringGrid::UpdateRowByKey(const TTuneRec& rec, bool replace) {
  const int row = FindRowByKey(rec.TuneKey);
  if (row < 0) return;
  RowsChange change(*this);
  FillRow(rec, row);  // keeps the row's selected flag
  if (!replace) return;
  TSortKeyList keys;
  // Built after FillRow, so that the position follows the new record and not the old one.
  BuildSortKeys(keys);
  int target = SortedPosition(keys, rec.TuneKey);
  if (target <= 0) target = row;
  if (target != row) {
    // Taken out before the erase destroys the slot. As the erase comes before the insert, the row
    // ends exactly at target: from 3 to 7, old rows 4 to 7 close up to 3 to 6 and the row lands at
    // 7.
    GridRow moving = std::move(RowAt(row));
    rows_.erase(rows_.begin() + row);
    rows_.insert(rows_.begin() + target, std::move(moving));
  }
  if (target != row_) {
    MoveCurrentRow(target);
    Click();
  }
  if (target != row) {
    const int half = visibleRows_ / 2;
    // Centres the row where possible. With 20 visible rows and a RowCount of 101, target 50 gives
    // top row 40, target 95 gives 81 (the last full page) and target 5 gives 1.
    if (target > half) {
      SetTopRow(target <= RowCount() - half - 1 ? target - half : RowCount() - visibleRows_);
    } else {
      SetTopRow(1);
    }
  }
}

void TMyStringGrid::AddTuneRow(const TTuneRec& rec, bool sorted) {
  if (!HasRowObject(RowCount() - 1)) {
    AppendRow(rec);
    FitRowWidths(1);
    return;
  }
  if (!sorted) {
    AppendRow(rec);
    // A title added outside a bulk fill (a hand-over, an import) is not cut; a bulk fill fits its
    // columns once at its end.
    if (updateDepth_ == 0) FitRowWidths(RowCount() - 1);
    return;
  }
  RowsChange change(*this);
  rows_.emplace_back();
  FillRow(rec, RowCount() - 1);
  // The object's address identifies the new row after the sort. Its key would not, since the same
  // tune may be listed twice.
  const TShortRec* added = RowAt(RowCount() - 1).obj.get();
  Sort(SortColumn, false);
  for (int r = 1; r < RowCount(); ++r) {
    if (RowAt(r).obj.get() != added) continue;
    FitRowWidths(r);
    // The new row shows as the fourth visible row where it can.
    SetTopRow(std::max(r - 3, 1));
    break;
  }
}

void TMyStringGrid::InsertATRecsBeforeRow(const std::vector<TTuneRec>& recs, int targetRow,
                                          bool selectInserted) {
  if (recs.empty()) return;
  targetRow = std::max(targetRow, FixedRows);
  {
    RowsChange change(*this);
    if (targetRow >= RowCount()) {
      for (const TTuneRec& rec : recs) AppendAlbumRow(rec);
    } else {
      if (selectInserted) UnselectAllRows();
      // Going backwards at a fixed index keeps the order of recs: for A, B, C at row 5, C goes in
      // first, then B and A each push it down, leaving A, B, C at rows 5 to 7.
      for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
        // A blank target row is used up by the first record filled in; after that the row holds an
        // object and each further record needs a new one.
        if (HasRowObject(targetRow)) InsertBlankRow(targetRow);
        FillAlbumRow(*it, targetRow);
      }
      if (selectInserted) {
        for (int r = targetRow; r < targetRow + static_cast<int>(recs.size()); ++r) SetRowSelected(r, true);
      }
    }
  }
  FitAllColumns();
  // Must follow the filling, because SetRowObject clears SavedSelection for each row it fills.
  SaveSelection();
}

int TMyStringGrid::UpdateAlbumRowsByKey(const TTuneRec& rec) {
  int count = 0;
  for (int r = 1; r < RowCount(); ++r) {
    const TShortRec* s = RowObject(r);
    if (s == nullptr || s->TuneKey != rec.TuneKey) continue;
    // This replaces the object s points to, so s must not be read afterwards.
    FillAlbumRow(rec, r);  // keeps the row's selected flag
    ++count;
  }
  return count;
}

void TMyStringGrid::DeleteRowByKey(int32_t key) {
  const int row = FindRowByKey(key);
  if (row >= 0) DeleteGridRow(row);
}

// The predicate is asked once per data row, from the top down, with the row's old index. It may
// keep running counts, but must not look at rows above r: their contents have already been moved
// out.
void TMyStringGrid::DeleteRowsWhere(const std::function<bool(int row)>& doomed) {
  RowsChange change(*this);
  std::vector<GridRow> kept;
  kept.reserve(rows_.size());
  kept.push_back(std::move(rows_[0]));
  for (int r = 1; r < RowCount(); ++r)
    if (!doomed(r)) kept.push_back(std::move(rows_[static_cast<size_t>(r)]));
  // The grid keeps one data row: blank when no tune is left.
  if (kept.size() < 2) kept.emplace_back();
  rows_ = std::move(kept);
}

// Returns the number of rows removed, not of keys matched: key "7" given twice, with tune 7 on
// three rows, returns 3.
int TMyStringGrid::DeleteRowsByKeys(const std::vector<std::string>& keys) {
  if (keys.empty()) return 0;
  const auto set = KeySet(keys);
  int removed = 0;
  DeleteRowsWhere([&](int r) {
    const TShortRec* s = RowObject(r);
    const bool gone = s && set.count(s->TuneKey) > 0;
    removed += gone;
    return gone;
  });
  return removed;
}

void TMyStringGrid::DeleteRowsInOrder(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  // The keys name rows in grid order, one pass. When rows are selected, only selected rows match:
  // the keys of a selection then delete exactly those rows even where a tune is listed twice.
  const bool onlySelected = SelectedCount() > 0;
  std::vector<bool> doomed(rows_.size(), false);
  size_t next = 0;
  std::optional<int32_t> wanted = ParseKey(keys[0]);
  for (int r = 1; r < RowCount() && next < keys.size(); ++r) {
    const TShortRec* s = RowObject(r);
    // The search never goes back up: for rows 5, 9, 5 with none selected, the keys "9", "5" mark
    // the second and third rows.
    if (!s || !wanted || s->TuneKey != *wanted || (onlySelected && !s->Selected)) continue;
    doomed[static_cast<size_t>(r)] = true;
    if (++next < keys.size()) wanted = ParseKey(keys[next]);
  }
  Busy busy(*this);
  RowsChange change(*this);
  // Has to wait until the marking is done, which reads the flags cleared here.
  UnselectAllRows();
  DeleteRowsWhere([&](int r) { return doomed[static_cast<size_t>(r)]; });
}

// Selection plays no part in the choice here: each row with a listed key goes, and the rows that
// stay end up unselected.
void TMyStringGrid::DeleteRowsByKeySet(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  const auto set = KeySet(keys);
  Busy busy(*this);
  RowsChange change(*this);
  UnselectAllRows();
  DeleteRowsWhere([&](int r) {
    const TShortRec* s = RowObject(r);
    return s && set.count(s->TuneKey) > 0;
  });
}

void TMyStringGrid::DeleteRowsWithProgress(const std::vector<std::string>& keys, IProgressBar* bar) {
  if (keys.empty()) return;
  if (bar) {
    bar->SetRange(0, static_cast<int>(keys.size()));
    bar->SetPosition(0);
    bar->SetVisible(true);
  }
  // Each listed key deletes the first remaining row with that key, as deleting them one by one
  // would, in one pass over the rows.
  std::unordered_map<int32_t, int> pending;
  // Counts how many rows each key may still delete: "4", "4", "9" against rows 4, 4, 4, 9 leaves
  // only the third 4.
  for (const std::string& k : keys)
    if (auto v = ParseKey(k)) ++pending[*v];
  int matched = 0;
  DeleteRowsWhere([&](int r) {
    const TShortRec* s = RowObject(r);
    if (!s) return false;
    auto it = pending.find(s->TuneKey);
    if (it == pending.end() || it->second == 0) return false;
    --it->second;
    if (bar) bar->SetPosition(++matched);
    return true;
  });
  if (bar) {
    bar->SetVisible(false);
    bar->SetPosition(0);
  }
}

void TMyStringGrid::RenameInRows(int32_t key, const std::function<void(TShortRec&)>& change,
                                 IProgressBar* bar) {
  if (ColCount() <= 5) return;
  if (bar) {
    bar->SetRange(0, RowCount() - 1);
    bar->SetPosition(0);
    bar->SetVisible(true);
  }
  {
    RowsChange rows(*this);
    for (int r = 1; r < RowCount(); ++r) {
      GridRow& row = RowAt(r);
      if (row.obj && !row.viewerObj && row.obj->CategoryKey == key) change(*row.obj);
      if (bar) bar->SetPosition(r);
    }
    // Sorted once, after the loop, so the order is worked out from the changed rows.
    Sort(0, true);
  }
  if (bar) {
    bar->SetPosition(0);
    bar->SetVisible(false);
  }
}

void TMyStringGrid::RenameCategoryInRows(int32_t categoryKey, const std::string& newName, IProgressBar* bar) {
  const std::string name = StoredForm(newName, kNameLen);
  RenameInRows(
      categoryKey, [&](TShortRec& s) { s.CategoryName = name; }, bar);
}

// Rows are picked by oldKey alone; those already under newKey keep the name they have.
void TMyStringGrid::MoveCategoryInRows(int32_t oldKey, int32_t newKey, const std::string& newName,
                                       IProgressBar* bar) {
  const std::string name = StoredForm(newName, kNameLen);
  RenameInRows(
      oldKey,
      [&](TShortRec& s) {
        s.CategoryName = name;
        s.CategoryKey = newKey;
      },
      bar);
}

}  // namespace tw
