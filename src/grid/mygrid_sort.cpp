// The nine sort orders of a grid and the two maps from columns to orders.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "grid/mygrid.h"
#include "grid/mygrid_internal.h"
#include "platform/text.h"

namespace tw {
namespace {

// Byte order after folding a-z to A-Z; the texts are folded already. A prefix goes first.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  if (n > 0) {
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <typename T>
int CompareNumber(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// A date that is not a number (a damaged record) counts as older than every date, so the order
// stays a strict weak order and such rows gather at the end of the newest-first orders.
int CompareDate(TDateTime a, TDateTime b) {
  const bool na = std::isnan(a);
  const bool nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  return CompareNumber(a, b);
}

int CompareTexts(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  for (const auto& [a, b] : fields) {
    const int c = CompareText(a, b);
    if (c != 0) return c;
  }
  return 0;
}

enum Field { kFileType, kCategory, kLast, kFirst, kTitle, kOrigin, kFieldCount };

// The text fields each mode compares.
unsigned FieldsOfMode(int mode) {
  switch (mode) {
    case 0:
      return 1u << kTitle;
    case 1:
      return 1u << kLast | 1u << kFirst | 1u << kTitle;
    case 2:
      return 1u << kCategory | 1u << kLast | 1u << kFirst | 1u << kTitle;
    case 3:
    case 4:
    case 5:
    case 7:
      return 0;
    case 6:
      return 1u << kOrigin;
    default:
      return 1u << kFileType | 1u << kCategory | 1u << kLast | 1u << kFirst | 1u << kTitle;
  }
}

// A row's text is never longer than its field's stored form (the fillers cut it); the cap keeps the
// arena's room exact.
constexpr size_t kFieldMax[kFieldCount] = {StoredFormMaxBytes(kFileTypeLen), StoredFormMaxBytes(kNameLen),
                                           StoredFormMaxBytes(kNameLen),     StoredFormMaxBytes(kNameLen),
                                           StoredFormMaxBytes(kTitleLen),    StoredFormMaxBytes(kOriginLen)};

// Appends text trimmed of blanks and control bytes, with a-z folded, and returns a view of it.
std::string_view AppendFolded(std::string& arena, const std::string& text, size_t maxLen) {
  size_t b = 0;
  size_t e = std::min(text.size(), maxLen);
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  const size_t at = arena.size();
  arena.append(text, b, e - b);
  char* p = arena.data() + at;
  for (size_t i = 0; i < e - b; ++i)
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
  return std::string_view(p, e - b);
}

// The first bytes of a sort key as numbers whose order never contradicts CompareSortKeys: when
// they differ they decide, when they are equal the keys are compared in full.
struct PrefixItem {
  std::array<uint64_t, 3> bytes{};
  uint32_t index = 0;
};

// Texts: the mode's fields in order, each ended by 0x00, with the bytes 0x00 and 0x01 escaped as
// 0x01 0x00 and 0x01 0x01, so the byte order of the whole equals the field-by-field order.
void PackTexts(std::initializer_list<std::string_view> fields, PrefixItem& item) {
  uint8_t out[24] = {};
  size_t n = 0;
  const auto put = [&](uint8_t b) {
    if (n < sizeof out) out[n++] = b;
  };
  for (std::string_view f : fields) {
    for (char ch : f) {
      const auto b = static_cast<uint8_t>(ch);
      if (b <= 1) put(1);
      put(b);
      if (n == sizeof out) break;
    }
    put(0);
    if (n == sizeof out) break;
  }
  for (size_t w = 0; w < 3; ++w)
    for (size_t i = 0; i < 8; ++i) item.bytes[w] = item.bytes[w] << 8 | out[w * 8 + i];
}

uint64_t Ascending(int32_t v) {
  return static_cast<uint32_t>(v) ^ 0x80000000u;
}

// Oldest first; a date that is no number below every date.
uint64_t AscendingDate(TDateTime d) {
  if (std::isnan(d)) return 0;
  if (d == 0.0) d = 0.0;  // one zero
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

PrefixItem SortPrefix(const TSortKey& k) {
  PrefixItem item;
  switch (k.SortMode) {
    case 0:
      PackTexts({k.Title}, item);
      break;
    case 1:
      PackTexts({k.LastName, k.FirstName, k.Title}, item);
      break;
    case 2:
      PackTexts({k.CategoryName, k.LastName, k.FirstName, k.Title}, item);
      break;
    case 3:
      item.bytes[0] = Ascending(k.Seconds);
      break;
    case 4:
      item.bytes[0] = ~Ascending(k.FileSize);
      break;
    case 5:
      item.bytes[0] = ~AscendingDate(k.DateStamp);
      break;
    case 6:
      PackTexts({k.Origin}, item);
      break;
    case 7:
      item.bytes[0] = ~AscendingDate(k.DateObtained);
      break;
    default:
      PackTexts({k.FileType, k.CategoryName, k.LastName, k.FirstName, k.Title}, item);
      break;
  }
  return item;
}

}  // namespace

int CompareSortKeys(const TSortKey& a, const TSortKey& b) {
  switch (a.SortMode) {
    case 0:
      return CompareText(a.Title, b.Title);
    case 1:
      return CompareTexts({{a.LastName, b.LastName}, {a.FirstName, b.FirstName}, {a.Title, b.Title}});
    case 2:
      return CompareTexts({{a.CategoryName, b.CategoryName},
                           {a.LastName, b.LastName},
                           {a.FirstName, b.FirstName},
                           {a.Title, b.Title}});
    case 3:
      return CompareNumber(a.Seconds, b.Seconds);  // shortest first
    case 4:
      return CompareNumber(b.FileSize, a.FileSize);  // largest first
    case 5:
      return CompareDate(b.DateStamp, a.DateStamp);  // newest first
    case 6:
      return CompareText(a.Origin, b.Origin);
    case 7:
      return CompareDate(b.DateObtained, a.DateObtained);
    default:
      return CompareTexts({{a.FileType, b.FileType},
                           {a.CategoryName, b.CategoryName},
                           {a.LastName, b.LastName},
                           {a.FirstName, b.FirstName},
                           {a.Title, b.Title}});
  }
}

int TMyStringGrid::SortModeOfColumn(int column, int colCount, int previousMode) {
  static constexpr int kMain[] = {2, 1, 0, 3, 8, 4, 5, 6, 7};
  static constexpr int kOther[] = {1, 0, 3, 8, 4, 5, 6, 7};
  if (colCount == kMainGridColumns) return column >= 0 && column < 9 ? kMain[column] : previousMode;
  return column >= 0 && column < 8 ? kOther[column] : previousMode;
}

namespace {

constexpr size_t kRowsPerSortThread = 16384;
constexpr uint32_t kNoKey = UINT32_MAX;

// Sorts in slices, each on a thread of its own, then merges them pairwise. `less` never calls two
// items equivalent, so the result is the one a single sort gives.
template <typename T, typename Less>
void SortInSlices(std::vector<T>& items, size_t parts, Less less) {
  const size_t n = items.size();
  if (parts <= 1) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  const size_t step = (n + parts - 1) / parts;
  ForSlices(parts, n, [&](size_t, size_t b, size_t e) { std::sort(items.begin() + b, items.begin() + e, less); });
  for (size_t width = step; width < n; width *= 2) {
    const size_t pairs = (n + 2 * width - 1) / (2 * width);
    ForSlices(pairs, pairs, [&](size_t, size_t first, size_t last) {
      for (size_t p = first; p < last; ++p) {
        const size_t b = p * 2 * width, m = std::min(n, b + width), e = std::min(n, b + 2 * width);
        if (m < e) std::inplace_merge(items.begin() + b, items.begin() + m, items.begin() + e, less);
      }
    });
  }
}

}  // namespace

void TMyStringGrid::BuildSortKeys(TSortKeyList& list) const {
  const unsigned fields = FieldsOfMode(SortMode);
  const auto textsOf = [](const TShortRec& s) {
    return std::array<const std::string*, kFieldCount>{&s.FileType,  &s.CategoryName, &s.LastName,
                                                       &s.FirstName, &s.Title,        &s.Origin};
  };
  const size_t count = RowCount() > 1 ? static_cast<size_t>(RowCount() - 1) : 0;
  const size_t parts = SlicesFor(count, kRowsPerSortThread);
  list.Arenas.assign(parts, std::string());
  list.Keys.assign(count, TSortKey{});
  list.Order.clear();
  // The sort runs over small items that carry the first bytes of each key, so most comparisons
  // never touch the keys themselves; for the number orders those bytes are the whole key.
  std::vector<PrefixItem> items(count);
  ForSlices(parts, count, [&](size_t slice, size_t begin, size_t end) {
    std::string& arena = list.Arenas[slice];
    // Room for every text first, so the arena never moves while the keys' views into it are made.
    size_t room = 0;
    for (size_t i = begin; i < end && fields != 0; ++i) {
      if (const TShortRec* s = RowObject(static_cast<int>(i + 1))) {
        const auto texts = textsOf(*s);
        for (int f = 0; f < kFieldCount; ++f)
          if (fields & (1u << f)) room += std::min(texts[f]->size(), kFieldMax[f]);
      }
    }
    arena.reserve(room);
    for (size_t i = begin; i < end; ++i) {
      const TShortRec* s = RowObject(static_cast<int>(i + 1));
      if (s == nullptr) {
        items[i].index = kNoKey;
        continue;
      }
      TSortKey& key = list.Keys[i];
      key.TuneKey = s->TuneKey;
      key.Row = static_cast<int32_t>(i + 1);
      key.Seconds = s->Seconds;
      key.FileSize = s->FileSize;
      key.DateObtained = s->DateObtained;
      key.DateStamp = s->DateStamp;
      key.SortMode = SortMode;
      if (fields != 0) {
        const auto texts = textsOf(*s);
        std::string_view* views[kFieldCount] = {&key.FileType,  &key.CategoryName, &key.LastName,
                                                &key.FirstName, &key.Title,        &key.Origin};
        for (int f = 0; f < kFieldCount; ++f)
          if (fields & (1u << f)) *views[f] = AppendFolded(arena, *texts[f], kFieldMax[f]);
      }
      items[i] = SortPrefix(key);
      items[i].index = static_cast<uint32_t>(i);
    }
  });
  items.erase(std::remove_if(items.begin(), items.end(), [](const PrefixItem& x) { return x.index == kNoKey; }),
              items.end());
  // Rows whose keys compare equal keep their order.
  const bool prefixIsKey = fields == 0;
  SortInSlices(items, SlicesFor(items.size(), kRowsPerSortThread), [&](const PrefixItem& x, const PrefixItem& y) {
    for (size_t w = 0; w < x.bytes.size(); ++w)
      if (x.bytes[w] != y.bytes[w]) return x.bytes[w] < y.bytes[w];
    const int c = prefixIsKey ? 0 : CompareSortKeys(list.Keys[x.index], list.Keys[y.index]);
    return c != 0 ? c < 0 : x.index < y.index;
  });
  list.Order.reserve(items.size());
  for (const PrefixItem& item : items) list.Order.push_back(item.index);
}

int TMyStringGrid::SortedPosition(const TSortKeyList& list, int32_t key) const {
  for (size_t i = 0; i < list.Order.size(); ++i)
    if (list.Keys[list.Order[i]].TuneKey == key) return static_cast<int>(i) + 1;
  return -1;
}

void TMyStringGrid::Sort(int column, bool /*toggle*/) {
  if (!Sortable || !HoldsTune(1) || RowCount() < 3) return;
  // A row without tune has no key to sort by; the rows keep their order.
  for (int r = 1; r < RowCount(); ++r)
    if (!HoldsTune(r)) return;
  const TShortRec* keep = nullptr;
  int offset = -1;
  if (row_ >= topRow_ && row_ <= topRow_ + visibleRows_ - 1 && HoldsTune(row_)) {
    keep = RowAt(row_).obj.get();
    offset = row_ - topRow_;
  }
  SortMode = SortModeOfColumn(column, ColCount(), SortMode);
  Busy busy(*this);
  SortColumn = column;
  RowsChange change(*this);
  TSortKeyList keys;
  BuildSortKeys(keys);
  std::vector<int> order;
  order.reserve(keys.Order.size());
  for (const uint32_t i : keys.Order) order.push_back(keys.Keys[i].Row);
  ApplyOrder(order);
  // The selection travels with the rows; the current row keeps its place on the screen.
  if (offset >= 0) {
    for (int r = 1; r < RowCount(); ++r) {
      if (RowAt(r).obj.get() != keep) continue;
      SetRow(r);
      SetTopRow(std::max(r - offset, 1));
      break;
    }
  }
}

}  // namespace tw
