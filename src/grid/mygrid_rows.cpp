// Rows, cells, columns and the conversions between rows and tune records.
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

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

void TMyStringGrid::FillRows(const std::vector<TTuneRec>& recs, int firstRow) {
  constexpr size_t kRowsPerThread = 2048;
  std::vector<std::unique_ptr<TShortRec>> made(recs.size());
  ForSlices(SlicesFor(recs.size(), kRowsPerThread), recs.size(), [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) made[i] = std::make_unique<TShortRec>(RowFromTune(recs[i]));
  });
  for (size_t i = 0; i < made.size(); ++i) {
    const int row = firstRow + static_cast<int>(i);
    if (IsDataRow(row)) SetRowObject(row, std::move(made[i]));
  }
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

void TMyStringGrid::AppendRowsOfKeys(const TMyStringGrid& source, const std::unordered_set<int32_t>& keys) {
  if (&source == this || keys.empty()) return;
  RowsChange change(*this);
  for (int r = 1; r < source.RowCount(); ++r) {
    const TShortRec* from = source.RowObject(r);
    if (from == nullptr || keys.count(from->TuneKey) == 0) continue;
    if (HasRowObject(RowCount() - 1)) rows_.emplace_back();
    auto obj = std::make_unique<TShortRec>();
    CopyRowObject(from, obj.get());
    SetRowObject(RowCount() - 1, std::move(obj));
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
  rec.FullName = StoredForm(MakeFullName(s.FirstName, s.LastName), kFullNameLen);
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
  // Columns share a set width evenly, each still as wide as its title at least.
  if (width_ != 0) std::fill(colWidths_.begin(), colWidths_.end(), width_ / ColCount());
  FitRowWidths(0);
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

namespace {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// Below this many rows per thread, starting a thread costs more than it saves.
constexpr size_t kRowsPerFitThread = 8192;

// work(measure, begin, end) over [0, count) in up to `parts` slices: the first on this thread with
// `own`, each other on a thread of its own with a measure made for it here.
void RunSlices(const TGridTextFormat& format, const TTextMeasure& own, size_t parts, size_t count,
               const std::function<void(const TTextMeasure&, size_t, size_t)>& work) {
  if (parts <= 1 || !format.ForThread) return work(own, 0, count);
  std::vector<TTextMeasure> measures(parts);
  for (size_t i = 1; i < parts; ++i) measures[i] = format.ForThread();
  ForSlices(parts, count, [&](size_t slice, size_t begin, size_t end) {
    if (slice == 0) return work(own, begin, end);
    work(measures[slice], begin, end);
    measures[slice] = {};  // a font belongs to the thread that used it
  });
}

// The family a text belongs to when the font draws all digits alike: its digits all made '0'. Only
// texts of printable ASCII, the characters whose pairs with digits the window checked.
std::string_view DigitFamily(std::string_view text, std::string& scratch) {
  bool digits = false;
  for (const char ch : text) {
    if (ch < 0x20 || ch > 0x7E) return text;
    digits = digits || (ch >= '1' && ch <= '9');
  }
  if (!digits) return text;
  scratch.assign(text);
  for (char& ch : scratch)
    if (ch >= '1' && ch <= '9') ch = '0';
  return scratch;
}

}  // namespace

void TMyStringGrid::FitColumns(int first, int last) {
  // Measuring with a real font is the slow part: every cell gets a cheap bound, and only the texts
  // whose bound could beat the widest measured so far are measured, each distinct text once (when
  // the font draws all digits alike, one text of each digit family: sizes all have one bound per
  // digit count). With a large library the bounds, the gathering of candidates and the measuring
  // are shared out among threads.
  const auto cols = static_cast<size_t>(last - first);
  const auto rows = static_cast<size_t>(RowCount());
  const TTextMeasure own{[this](std::string_view text) { return TextWidth(text); },
                         [this](std::string_view text) {
                           return format_.TextWidthBound ? format_.TextWidthBound(text) : TextWidth(text);
                         }};
  const size_t parts = format_.ForThread ? SlicesFor(rows, kRowsPerFitThread) : 1;
  // The font's check costs a few thousand measures, worth it only for a large grid.
  const bool families = rows >= 2 * kRowsPerFitThread && format_.DigitsAlike && format_.DigitsAlike();
  struct Texts {
    explicit Texts(size_t cols) : days(cols) {}
    std::string scratch;
    std::string family;
    std::vector<std::unordered_map<int64_t, std::string>> days;
  };
  const auto textOf = [this, first](Texts& t, size_t c, size_t r) -> std::string_view {
    const int col = first + static_cast<int>(c);
    const int row = static_cast<int>(r);
    const GridRow* g = row > 0 && IsDataRow(row) ? &RowAt(row) : nullptr;
    if (g && !g->cells && g->obj && !g->viewerObj) {
      return TuneCellView(*g->obj, col, ColCount(), format_, t.scratch, &t.days[c]);
    }
    t.scratch = Cell(col, row);
    return t.scratch;
  };

  std::vector<int> bounds(cols * rows);
  RunSlices(format_, own, parts, rows, [&](const TTextMeasure& m, size_t begin, size_t end) {
    Texts t(cols);
    const auto& bound = m.Bound ? m.Bound : m.Width;
    for (size_t r = begin; r < end; ++r) {
      for (size_t c = 0; c < cols; ++c) bounds[c * rows + r] = bound(textOf(t, c, r));
    }
  });

  // The text of a column's largest bound sets a floor; a text whose bound does not pass it is no
  // wider.
  Texts t(cols);
  std::vector<int> widest(cols);
  std::vector<std::string> topText(cols);
  for (size_t c = 0; c < cols; ++c) {
    const int* bound = &bounds[c * rows];
    const size_t top = static_cast<size_t>(std::max_element(bound, bound + rows) - bound);
    topText[c] = textOf(t, c, top);
    widest[c] = TextWidth(topText[c]);
  }
  // The candidates of each slice and column: by text (or digit family), a text and its bound.
  using Found = std::unordered_map<std::string, std::pair<std::string, int>, TextHash, std::equal_to<>>;
  std::vector<std::vector<Found>> found(parts, std::vector<Found>(cols));
  ForSlices(parts, rows, [&](size_t slice, size_t begin, size_t end) {
    Texts mine(cols);
    for (size_t c = 0; c < cols; ++c) {
      const int* bound = &bounds[c * rows];
      Found& into = found[slice][c];
      for (size_t r = begin; r < end; ++r) {
        if (bound[r] <= widest[c]) continue;
        const std::string_view text = textOf(mine, c, r);
        if (text == topText[c]) continue;
        const std::string_view key = families ? DigitFamily(text, mine.family) : text;
        const auto it = into.find(key);
        if (it == into.end()) into.emplace(std::string(key), std::make_pair(std::string(text), bound[r]));
        else it->second.second = std::max(it->second.second, bound[r]);
      }
    }
  });

  std::vector<std::pair<int, const std::string*>> list;  // bound, text
  std::vector<const std::string*> batch;
  std::vector<int> widths;
  std::vector<int> fit(cols), wanted(cols), floor(cols);
  for (size_t c = 0; c < cols; ++c) {
    Found& all = found[0][c];
    for (size_t slice = 1; slice < parts; ++slice) {
      for (auto& [key, entry] : found[slice][c]) {
        const auto [it, added] = all.try_emplace(key, entry);
        if (!added) it->second.second = std::max(it->second.second, entry.second);
      }
    }
    list.clear();
    for (const auto& [key, entry] : all) list.emplace_back(entry.second, &entry.first);
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The first few candidates usually settle it; what they leave is measured in one go.
    int w = widest[c];
    size_t next = 0;
    for (size_t batchSize = 64; next < list.size() && list[next].first > w; batchSize = list.size()) {
      batch.clear();
      for (; next < list.size() && list[next].first > w && batch.size() < batchSize; ++next)
        batch.push_back(list[next].second);
      widths.assign(batch.size(), 0);
      RunSlices(format_, own, batch.size() >= 1024 ? parts : 1, batch.size(),
                [&](const TTextMeasure& m, size_t begin, size_t end) {
                  for (size_t i = begin; i < end; ++i) widths[i] = m.Width(*batch[i]);
                });
      for (const int one : widths) w = std::max(w, one);
    }
    fit[c] = first + static_cast<int>(c);
    wanted[c] = w + kCellPadding;
    // A column may shrink to its title: the texts it holds then end in "...".
    floor[c] = std::min(wanted[c], TextWidth(Cell(fit[c], 0)) + kCellPadding);
  }
  SetLevelledWidths(fit, wanted, floor);
}

void TMyStringGrid::FitRowWidths(int row) {
  if (row < 0 || row >= RowCount()) return;
  std::vector<int> fit(static_cast<size_t>(ColCount())), wanted(fit.size()), floor(fit.size());
  for (int c = 0; c < ColCount(); ++c) {
    fit[static_cast<size_t>(c)] = c;
    floor[static_cast<size_t>(c)] = ColWidth(c);  // never narrower than it is
    wanted[static_cast<size_t>(c)] = std::max(ColWidth(c), TextWidth(Cell(c, row)) + kCellPadding);
  }
  SetLevelledWidths(fit, wanted, floor);
}

void TMyStringGrid::SetLevelledWidths(const std::vector<int>& fit, const std::vector<int>& wanted,
                                      const std::vector<int>& floor) {
  // One long title or path would otherwise widen its column past the view and push the columns
  // after it off: the widest wants yield first, so the short columns stay on screen.
  const int client = ClientWidth();
  int room = client;
  for (int c = 0; c < ColCount(); ++c) {
    if (std::find(fit.begin(), fit.end(), c) == fit.end()) room -= ColWidth(c);
  }
  const auto widthAt = [&](size_t i, int level) { return std::min(wanted[i], std::max(floor[i], level)); };
  const auto totalAt = [&](int level) {
    int64_t total = 0;
    for (size_t i = 0; i < fit.size(); ++i) total += widthAt(i, level);
    return total;
  };
  int level = fit.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end());
  if (client > 0 && totalAt(level) > room) {
    // The highest level at which the columns still fit (0: each at its floor).
    int low = 0;
    while (low < level) {
      const int mid = low + (level - low + 1) / 2;
      if (totalAt(mid) <= room) {
        low = mid;
      } else {
        level = mid - 1;
      }
    }
  }
  levelledFor_ = client;
  autoWanted_.resize(static_cast<size_t>(ColCount()), 0);
  autoWidth_.resize(static_cast<size_t>(ColCount()), 0);
  for (size_t i = 0; i < fit.size(); ++i) {
    const int width = widthAt(i, level);
    SetColWidth(fit[i], width);
    autoWanted_[static_cast<size_t>(fit[i])] = wanted[i];
    autoWidth_[static_cast<size_t>(fit[i])] = width;
  }
}

void TMyStringGrid::ClientWidthChanged() {
  // A scroll bar that comes or goes below the rows changes the height only.
  if (ClientWidth() <= 0 || ClientWidth() == levelledFor_) return;
  std::vector<int> fit, wanted, floor;
  for (int c = 0; c < ColCount() && static_cast<size_t>(c) < autoWidth_.size(); ++c) {
    const auto i = static_cast<size_t>(c);
    if (autoWidth_[i] == 0 || autoWidth_[i] != ColWidth(c)) continue;
    fit.push_back(c);
    wanted.push_back(autoWanted_[i]);
    floor.push_back(std::min(autoWanted_[i], TextWidth(Cell(c, 0)) + kCellPadding));
  }
  if (!fit.empty()) SetLevelledWidths(fit, wanted, floor);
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
