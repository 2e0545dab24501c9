// Rows, cells, columns and the conversions between rows and tune records.
#include <algorithm>
#include <unordered_map>

#include "grid/mygrid.h"
#include "grid/mygrid_internal.h"
#include "platform/fileio.h"
#include "platform/text.h"

namespace tw {

TMyStringGrid::TMyStringGrid() : rows_(2), titles_(5), colWidths_(5, kDefaultColWidth) {}

TMyStringGrid::~TMyStringGrid() = default;

void TMyStringGrid::SetRowCount(int count) {
  count = std::max(count, FixedRows + 1);
  if (count == RowCount()) return;
  RowsChange change(*this);
  rows_.resize(static_cast<size_t>(count));
}

void TMyStringGrid::SetColCount(int count) {
  count = std::max(count, 1);
  if (count == ColCount()) return;
  titles_.resize(static_cast<size_t>(count));
  colWidths_.resize(static_cast<size_t>(count), kDefaultColWidth);
  if (view_) view_->GridColumnsChanged();
}

void TMyStringGrid::SetRow(int row) {
  if (!IsDataRow(row) || row == row_) return;
  MoveCurrentRow(row);
  Click();
}

void TMyStringGrid::MoveCurrentRow(int row) {
  const int old = row_;
  row_ = row;
  Repaint(old, old);
  Repaint(row, row);
}

void TMyStringGrid::SetTopRow(int row) {
  const int maxTop = std::max(FixedRows, RowCount() - visibleRows_);
  row = std::clamp(row, FixedRows, maxTop);
  if (row == topRow_) return;
  topRow_ = row;
  if (view_) view_->GridTopRowChanged();
  if (OnTopLeftChanged) OnTopLeftChanged(*this);
}

void TMyStringGrid::SetVisibleRowCount(int count) {
  visibleRows_ = std::max(count, 1);
  SetTopRow(topRow_);
}

int TMyStringGrid::ColWidth(int col) const {
  return col >= 0 && col < ColCount() ? colWidths_[static_cast<size_t>(col)] : 0;
}

void TMyStringGrid::SetColWidth(int col, int pixels) {
  if (col < 0 || col >= ColCount() || colWidths_[static_cast<size_t>(col)] == pixels) return;
  colWidths_[static_cast<size_t>(col)] = pixels;
  if (view_) view_->GridColumnsChanged();
}

bool TMyStringGrid::HasRowObject(int row) const {
  return IsDataRow(row) && RowAt(row).obj != nullptr;
}

bool TMyStringGrid::HoldsTune(int row) const {
  return HasRowObject(row) && !RowAt(row).viewerObj;
}

const TShortRec* TMyStringGrid::RowObject(int row) const {
  return HoldsTune(row) ? RowAt(row).obj.get() : nullptr;
}

std::string TMyStringGrid::Cell(int col, int row) const {
  if (col < 0 || col >= ColCount()) return "";
  if (row == 0) return titles_[static_cast<size_t>(col)];
  if (!IsDataRow(row)) return "";
  const GridRow& r = RowAt(row);
  if (r.cells) return static_cast<size_t>(col) < r.cells->size() ? (*r.cells)[static_cast<size_t>(col)] : "";
  if (r.obj && !r.viewerObj) return TuneCellText(*r.obj, col, ColCount(), format_);
  return "";
}

void TMyStringGrid::SetCell(int col, int row, const std::string& text) {
  if (col < 0 || col >= ColCount()) return;
  if (row == 0) {
    titles_[static_cast<size_t>(col)] = text;
    if (view_) view_->GridColumnsChanged();
    return;
  }
  if (!IsDataRow(row)) return;
  GridRow& r = RowAt(row);
  if (!r.cells) {
    // From now on the row shows set texts; it starts with what it showed.
    auto cells = std::make_unique<std::vector<std::string>>();
    for (int c = 0; c < ColCount(); ++c) cells->push_back(Cell(c, row));
    r.cells = std::move(cells);
  }
  if (r.cells->size() < static_cast<size_t>(ColCount())) r.cells->resize(static_cast<size_t>(ColCount()));
  (*r.cells)[static_cast<size_t>(col)] = text;
  Repaint(row, row);
}

void TMyStringGrid::SetRowObject(int row, std::unique_ptr<TShortRec> obj) {
  GridRow& r = RowAt(row);
  // A refill keeps the row's place in the selection.
  if (obj && r.obj) obj->Selected = r.obj->Selected;
  r.obj = std::move(obj);
  r.viewerObj = false;
  r.cells.reset();
  SavedSelection.clear();
  Repaint(row, row);
}

void TMyStringGrid::BlankRow(int row) {
  GridRow& r = RowAt(row);
  r.obj.reset();
  r.viewerObj = false;
  r.cells.reset();
  SavedSelection.clear();
  Repaint(row, row);
}

void TMyStringGrid::FillRow(const TTuneRec& rec, int row) {
  if (!IsDataRow(row)) return;
  SetRowObject(row, std::make_unique<TShortRec>(RowFromTune(rec)));
}

void TMyStringGrid::FillAlbumRow(const TTuneRec& rec, int row) {
  if (!IsDataRow(row)) return;
  SetRowObject(row, std::make_unique<TShortRec>(AlbumRowFromTune(rec)));
}

void TMyStringGrid::AppendRow(const TTuneRec& rec) {
  RowsChange change(*this);
  if (HasRowObject(RowCount() - 1)) rows_.emplace_back();
  FillRow(rec, RowCount() - 1);
}

void TMyStringGrid::AppendAlbumRow(const TTuneRec& rec) {
  RowsChange change(*this);
  if (HasRowObject(RowCount() - 1)) rows_.emplace_back();
  FillAlbumRow(rec, RowCount() - 1);
}

void TMyStringGrid::AppendRowsFromGrid(const TMyStringGrid& source, int32_t albumKey) {
  if (&source == this || source.RowCount() < 2 || !source.HoldsTune(1) || source.ColCount() != ColCount())
    return;
  RowsChange change(*this);
  for (int r = 1; r < source.RowCount(); ++r) {
    if (!source.HoldsTune(r)) continue;
    if (HasRowObject(RowCount() - 1)) rows_.emplace_back();
    auto obj = std::make_unique<TShortRec>();
    CopyRowObject(source.RowAt(r).obj.get(), obj.get());
    obj->AlbumKey = albumKey;
    const int dest = RowCount() - 1;
    SetRowObject(dest, std::move(obj));
    if (source.RowAt(r).cells)
      RowAt(dest).cells = std::make_unique<std::vector<std::string>>(*source.RowAt(r).cells);
  }
}

void TMyStringGrid::RowToRecord(int row, TTuneRec& rec) const {
  if (!HoldsTune(row)) return;
  const TShortRec& s = *RowAt(row).obj;
  rec.FileType = s.FileType;
  rec.AlbumKey = s.AlbumKey;
  rec.CategoryKey = s.CategoryKey;
  rec.ArtistKey = s.ArtistKey;
  rec.TuneKey = s.TuneKey;
  rec.Seconds = s.Seconds;
  rec.FileSize = s.FileSize;
  rec.Crc = s.Crc;
  rec.CategoryName = s.CategoryName;
  rec.LastName = s.LastName;
  rec.FirstName = s.FirstName;
  rec.FullName = std::string(CutUtf8(MakeFullName(s.FirstName, s.LastName), kFullNameLen));
  rec.Title = s.Title;
  rec.DurationText = s.DurationText;
  rec.Origin = s.Origin;
  rec.DateObtained = s.DateObtained;
}

void TMyStringGrid::WriteRows(std::string& stream) const {
  uint8_t buffer[kTuneRecSize];
  for (int r = 1; r < RowCount(); ++r) {
    if (!HoldsTune(r)) continue;
    TTuneRec rec;  // what a row does not carry is written as zero
    RowToRecord(r, rec);
    Encode(rec, buffer);
    stream.append(reinterpret_cast<const char*>(buffer), kTuneRecSize);
  }
}

bool TMyStringGrid::WriteRows(AtomicFile& file) const {
  std::string bytes;
  WriteRows(bytes);
  return file.write(bytes.data(), bytes.size());
}

void TMyStringGrid::InsertBlankRow(int row) {
  if (row < FixedRows || row > RowCount()) return;
  RowsChange change(*this);
  rows_.emplace(rows_.begin() + row);
}

void TMyStringGrid::DeleteGridRow(int row) {
  if (!IsDataRow(row)) return;
  RowsChange change(*this);
  // The grid keeps its title row and one data row.
  if (RowCount() <= FixedRows + 1) {
    BlankRow(row);
    return;
  }
  rows_.erase(rows_.begin() + row);
}

void TMyStringGrid::BeginRowsUpdate() {
  ++updateDepth_;
}

void TMyStringGrid::EndRowsUpdate() {
  if (updateDepth_ == 0 || --updateDepth_ > 0) return;
  const bool changed = changedInUpdate_;
  const bool repaint = repaintInUpdate_;
  changedInUpdate_ = repaintInUpdate_ = false;
  if (changed) {
    row_ = std::clamp(row_, FixedRows, RowCount() - 1);
    if (AnchorRow >= RowCount()) AnchorRow = -1;
    if (view_) view_->GridRowsChanged();
    SetTopRow(topRow_);
  } else if (repaint && view_) {
    view_->GridRowsRepaint(0, RowCount() - 1);
  }
}

void TMyStringGrid::RowsChanged() {
  changedInUpdate_ = true;
  SavedSelection.clear();
}

void TMyStringGrid::Repaint(int first, int last) {
  if (updateDepth_ > 0) {
    repaintInUpdate_ = true;
    return;
  }
  if (view_) view_->GridRowsRepaint(first, last);
}

void TMyStringGrid::SetColumnTitles(const std::vector<std::string>& titles) {
  if (!titles.empty()) {
    SetColCount(static_cast<int>(titles.size()));
    for (size_t i = 0; i < titles.size(); ++i) titles_[i] = Trim(titles[i]);
  } else {
    for (int i = 0; i < ColCount(); ++i) titles_[static_cast<size_t>(i)] = "Column " + std::to_string(i);
  }
  if (width_ != 0) {
    std::fill(colWidths_.begin(), colWidths_.end(), width_ / ColCount());
  } else {
    FitRowWidths(0);
  }
  if (view_) view_->GridColumnsChanged();
}

void TMyStringGrid::SetColumnCentered(int col, bool centered) {
  if (col < 0 || col >= static_cast<int>(ColumnCentered.size())) return;
  ColumnCentered[static_cast<size_t>(col)] = centered;
  if (view_) view_->GridColumnsChanged();
}

int TMyStringGrid::TextWidth(std::string_view text) const {
  if (format_.TextWidth) return format_.TextWidth(text);
  int chars = 0;
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars * kDefaultCharWidth;
}

void TMyStringGrid::FitColumn(int col) {
  if (col < 0 || col >= ColCount()) return;
  FitColumns(col, col + 1);
}

void TMyStringGrid::FitColumns(int first, int last) {
  // Measuring with a real font is the slow part: every row gets a cheap bound, and only the texts
  // whose bound could beat the widest measured so far are measured, each distinct text once.
  // The rows are walked once for all the columns: with a large library, reaching each row's record
  // costs more than its texts' bounds.
  const auto bound = [this](std::string_view text) {
    return format_.TextWidthBound ? format_.TextWidthBound(text) : TextWidth(text);
  };
  const auto cols = static_cast<size_t>(last - first);
  std::vector<std::unordered_map<int64_t, std::string>> days(cols);
  std::string scratch;
  const auto textOf = [&](int col, int r) -> std::string_view {
    const GridRow* row = r > 0 && IsDataRow(r) ? &RowAt(r) : nullptr;
    if (row && !row->cells && row->obj && !row->viewerObj) {
      return TuneCellView(*row->obj, col, ColCount(), format_, scratch, &days[static_cast<size_t>(col - first)]);
    }
    scratch = Cell(col, r);
    return scratch;
  };
  std::vector<std::vector<std::pair<int, int>>> candidates(cols);  // bound, row
  for (auto& c : candidates) c.reserve(static_cast<size_t>(RowCount()));
  for (int r = 0; r < RowCount(); ++r) {
    for (int col = first; col < last; ++col) candidates[static_cast<size_t>(col - first)].emplace_back(bound(textOf(col, r)), r);
  }
  std::unordered_map<std::string, int> measured;
  for (int col = first; col < last; ++col) {
    auto& list = candidates[static_cast<size_t>(col - first)];
    measured.clear();
    const auto widthOf = [&](int r) {
      auto [it, fresh] = measured.try_emplace(std::string(textOf(col, r)), 0);
      if (fresh) it->second = TextWidth(it->first);
      return it->second;
    };
    // The text of the largest bound sets a floor; only the rows whose bound reaches it are sorted.
    const auto top = std::max_element(list.begin(), list.end(),
                                      [](const auto& a, const auto& b) { return a.first < b.first; });
    int widest = top == list.end() ? 0 : widthOf(top->second);
    const auto end = std::partition(list.begin(), list.end(), [widest](const auto& c) { return c.first >= widest; });
    std::sort(list.begin(), end, [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto it = list.begin(); it != end; ++it) {
      if (it->first < widest) break;  // no text left can be wider
      widest = std::max(widest, widthOf(it->second));
    }
    SetColWidth(col, widest + kCellPadding);
  }
}

void TMyStringGrid::FitRowWidths(int row) {
  if (row < 0 || row >= RowCount()) return;
  for (int c = 0; c < ColCount(); ++c) {
    const int wanted = TextWidth(Cell(c, row)) + kCellPadding;
    if (ColWidth(c) < wanted) SetColWidth(c, wanted);
  }
}

void TMyStringGrid::FitAllColumns() {
  if (ColCount() > 0) FitColumns(0, ColCount());
}

int64_t GridTotalSeconds(const TMyStringGrid& grid) {
  int64_t total = 0;
  if (!grid.RowObject(1)) return 0;
  for (int r = 1; r < grid.RowCount(); ++r)
    if (const TShortRec* s = grid.RowObject(r)) total += s->Seconds;
  return total;
}

int64_t GridTotalBytes(const TMyStringGrid& grid) {
  int64_t total = 0;
  if (!grid.RowObject(1)) return 0;
  for (int r = 1; r < grid.RowCount(); ++r)
    if (const TShortRec* s = grid.RowObject(r)) total += s->FileSize;
  return total;
}

int GridTitleCount(const TMyStringGrid& grid) {
  int count = 0;
  for (int r = 1; r < grid.RowCount(); ++r) count += grid.RowObject(r) != nullptr;
  return count;
}

}  // namespace tw
