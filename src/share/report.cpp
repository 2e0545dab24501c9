/*
 * Fits a table of titles to the page width, then draws it page by page on a canvas.
 * FitReportLayout runs first: it lowers the body size and fills in the column widths, and both
 * must reach PrintReportPages together, because the rows are placed with the widths measured at
 * that size. PrintReportPages takes its positions from ComputeReportLayout and then draws
 * headings, rows and rules. Both read titles by key and step a Pacer as they go, which can end
 * them by throwing ReportCancelled. A negative width keeps a column out of measuring, drawing and
 * ruling alike.
 */
#include "share/report.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "grid/shortrec.h"
#include "platform/text.h"
#include "store/duration.h"
#include "store/listpanel.h"

namespace tw {

// An entry's index is the column number that ReportCellText switches on and that ReportColumns is
// indexed by, so moving an entry means moving its case there too.
const std::array<ReportColumnInfo, kReportColumnCount> kReportColumns = {{
    {"Cat", "Category", true, 34, "Category", false},
    {"Art", "Artist", true, 34, "Artist", false},
    {"tit", "Title", true, 34, "Title", false},
    {"Dur", "Duration", true, 34, "Duration", true},
    {"FileType", "File &type", false, 0, "Type", true},
    {"FileSize", "File &size", false, 0, "Size", true},
    {"FileDate", "File &date", false, 0, "Date stamp", true},
    {"Orig", "Origin", false, 34, "Origin", false},
    {"Dat", "Date obtained", false, 34, "Date obtained", true},
}};

ReportColumns DefaultReportColumns() {
  ReportColumns columns{};
  for (int i = 0; i < kReportColumnCount; ++i) columns[i] = kReportColumns[i].tickedAtStart ? 0 : -1;
  return columns;
}

namespace {

// Lets events through at least every interval and stops the report once it is cancelled.
class Pacer {
 public:
  explicit Pacer(const ReportRun& run) : run_(run), last_(Clock::now()) {}

  void Step() {
    if (++calls_ % 64 != 0) return;  // the clock is cheap, but not free at 100,000 lines
    if (Clock::now() - last_ >= std::chrono::milliseconds(run_.pumpIntervalMs)) Pump();
  }
  // Events go through before the cancel flag is read, so a cancel made during this very spell
  // takes effect at once. The time is taken after the events, so a long spell does not count
  // against the next interval.
  void Pump() {
    if (run_.letEventsThrough) run_.letEventsThrough();
    last_ = Clock::now();
    if (run_.cancelled && run_.cancelled()) throw ReportCancelled();
  }

 private:
  using Clock = std::chrono::steady_clock;
  const ReportRun& run_;
  Clock::time_point last_;
  unsigned calls_ = 0;
};

// The time is cut off by rounding down, so 45000.75 becomes 45000; a value that is not finite is
// passed on as it is.
std::string DateText(TDateTime value, const ReportFormat& format) {
  // Only the date part is shown.
  const TDateTime day = std::isfinite(value) ? std::floor(value) : value;
  return format.shortDate ? format.shortDate(day) : FormatIsoDate(day);
}

bool AnyPrinted(const ReportColumns& columns) {
  return std::any_of(columns.begin(), columns.end(), [](int w) { return w >= 0; });
}

// Widths of texts that repeat (categories, artists, durations, dates) are measured once per pass.
// The cache is bounded, so columns of unique texts (titles, origins) cost no memory per title.
class WidthCache {
 public:
  // Entries hold for one font only: whoever changes the font calls Clear or measures without the
  // cache. Once a column's map is full, new texts are still measured but no longer kept.
  int Width(IReportCanvas& canvas, int column, const std::string& text) {
    auto& map = maps_[column];
    if (const auto it = map.find(text); it != map.end()) return it->second;
    const int w = canvas.TextWidth(text);
    if (map.size() < kMaxEntries) map.emplace(text, w);
    return w;
  }
  void Clear() {
    for (auto& m : maps_) m.clear();
  }

 private:
  static constexpr size_t kMaxEntries = 2048;
  std::array<std::unordered_map<std::string, int>, kReportColumnCount> maps_;
};

// With x 100, width 80 and a text of 50, centred text starts at 115; a text of 90 would start at
// 95, left of its column.
int TextX(int x, int width, int textWidth, bool centred) {
  return centred ? x + (width - textWidth) / 2 : x;
}

void CentredText(IReportCanvas& canvas, int pageWidth, int y, const std::string& text) {
  canvas.TextOut((pageWidth - canvas.TextWidth(text)) / 2, y, text);
}

}  // namespace

std::string ReportCellText(const TTuneRec& rec, int column, const ReportFormat& format) {
  switch (column) {
    case 0:
      return Trim(rec.CategoryName);
    case 1:
      return Trim(rec.FullName);
    case 2:
      return Trim(rec.Title);
    case 3:
      return Trim(rec.DurationText);
    case 4:
      return Trim(rec.FileType);
    case 5:
      return Trim(FormatNumberN(rec.FileSize, format.thousandsSep));
    case 6:
      return Trim(DateText(rec.DateStamp, format));
    case 7:
      return Trim(rec.Origin);
    case 8:
      return Trim(DateText(rec.DateObtained, format));
    default:
      return {};
  }
}

// Trailing characters, a leading blank or plus sign and numbers beyond 32 bits are refused. For
// "12a" key already holds 12 when false is returned, so use it only after true.
bool ParseReportKey(std::string_view text, int32_t& key) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The gap after the last printed column counts too: widths 100, -1 and 50 with gap 10 give 170.
int ReportTableWidth(const ReportColumns& columns, int gap) {
  int total = 0;
  for (int w : columns)
    if (w >= 0) total += w + gap;
  return total;
}

ReportLayout ComputeReportLayout(IReportCanvas& canvas, const ReportColumns& columns, int fontSize,
                                 int columnGapPerMille, int rowGapPerMille, int64_t n) {
  ReportLayout l;
  l.PW = canvas.PageWidth();
  l.PH = canvas.PageHeight();
  l.M = static_cast<int>(std::lround(l.PH * 0.03));
  canvas.SetFont({20, true, false});
  l.TH = canvas.TextHeight("Tunewright report");
  l.G = columnGapPerMille * l.PW / 1000;
  l.RG = rowGapPerMille * l.PH / 1000;
  canvas.SetFont({fontSize, false, false});
  l.LH = canvas.TextHeight("test") + l.RG;
  // Margins, title block and footer space come off the height, and one line goes to the heading
  // row. With PH 1000, M 30, TH 40 and LH 20 that is (1000 - 90 - 40 - 75) / 20 - 1 = 38 rows.
  l.RPP = l.LH > 0 ? (l.PH - 3 * l.M - l.TH - (5 * l.M) / 2) / l.LH - 1 : 0;
  // Rounds up: 77 titles at 38 rows need 3 pages. No titles, or no room for a row, leave Pages at
  // 0.
  if (l.RPP > 0) l.Pages = n / l.RPP + (n % l.RPP > 0 ? 1 : 0);
  l.TW = ReportTableWidth(columns, l.G);
  // Text starts half a gap right of the left rule. With PW 1000, TW 800 and G 20, X0 is 105 and XL
  // is 95.
  l.X0 = (l.PW - l.TW + l.G / 2) / 2;
  l.XL = (l.PW - l.TW - l.G / 2) / 2;
  return l;
}

void FitReportLayout(IReportCanvas& canvas, const ReportReader& read, const std::vector<std::string>& keys,
                     ReportColumns& columns, int& fontSize, int columnGapPerMille, std::string& totalDuration,
                     const ReportRun& run, const ReportFormat& format) {
  if (keys.empty() || !AnyPrinted(columns)) return;
  Pacer pacer(run);
  const int pw = canvas.PageWidth();
  const int gap = columnGapPerMille * pw / 1000;
  const double limit = pw * (canvas.Landscape() ? 0.9 : 0.94);
  const int printed =
      static_cast<int>(std::count_if(columns.begin(), columns.end(), [](int w) { return w >= 0; }));
  // Only gaps between columns count towards the limit, one fewer than ReportTableWidth adds.
  const int64_t gaps = static_cast<int64_t>(printed - 1) * gap;
  int64_t seconds = 0;
  bool secondsCounted = false;
  int64_t lastTexts = 0;  // sum of the widths measured at lastSize
  int lastSize = 0;
  double total = pw + 2.0;  // so that at least one pass runs
  WidthCache cache;
  TTuneRec rec;
  // Offsets the decrement that opens the loop, so the first pass measures the caller's size. A
  // starting size below 4 would run no pass at all.
  ++fontSize;
  while (total > limit && fontSize > kReportMinFontSize) {
    --fontSize;
    pacer.Pump();
    // Text widths grow with the font size; a size whose table would still be far too wide is not
    // measured (the last size, 4, always is: its widths are the ones printed).
    if (lastSize > 0 && fontSize > kReportMinFontSize &&
        static_cast<double>(lastTexts) * fontSize / lastSize + gaps > limit * 1.15) {
      // total keeps its last measured value, so the loop goes on. With limit 940, gaps 160 and
      // texts of 2000 at size 9, size 5 is estimated at 1111 + 160 = 1271, above 1081, so sizes 8
      // to 5 are skipped and 4 is measured.
      continue;
    }
    cache.Clear();
    // Widths restart from the bold headings, which drops those of the larger size and keeps a
    // column at least as wide as its heading.
    canvas.SetFont({fontSize, true, false});
    for (int c = 0; c < kReportColumnCount; ++c)
      if (columns[c] >= 0) columns[c] = canvas.TextWidth(kReportColumns[c].heading);
    canvas.SetFont({fontSize, false, false});
    for (const std::string& text : keys) {
      pacer.Step();
      int32_t key = 0;
      if (!ParseReportKey(text, key) || !read(key, rec)) continue;
      // Summed in the first measured pass only; later passes read the same titles again and would
      // count them twice.
      if (!secondsCounted) seconds += std::max<int32_t>(rec.Seconds, 0);
      for (int c = 0; c < kReportColumnCount; ++c) {
        if (columns[c] < 0) continue;
        columns[c] = std::max(columns[c], cache.Width(canvas, c, ReportCellText(rec, c, format)));
      }
    }
    secondsCounted = true;
    lastTexts = 0;
    for (int w : columns)
      if (w >= 0) lastTexts += w;
    lastSize = fontSize;
    total = static_cast<double>(lastTexts + gaps);
  }
  totalDuration = SecondsToDurationText(seconds);
}

std::string ReportCountLine(int64_t n, const std::string& totalDuration) {
  return std::to_string(n) + (n >= 2 ? " titles  ---  " : " title  ---  ") + totalDuration;
}

std::string ReportFooter(int64_t page, int64_t pages) {
  return "Tunewright report:  Page " + std::to_string(page) + " of " + std::to_string(pages);
}

std::string ReportJobTitle(const std::string& title) {
  return "Tunewright report: " + title;
}

namespace {

// widths: the cache of the row's font, or null to measure every text.
void DrawRow(IReportCanvas& canvas, const ReportLayout& l, const ReportColumns& columns, int y,
             const std::function<std::string(int column)>& text, WidthCache* widths) {
  int x = l.X0;
  for (int c = 0; c < kReportColumnCount; ++c) {
    if (columns[c] < 0) continue;
    const std::string t = text(c);
    int w = 0;
    // Left-aligned texts do not need their width, so they are not measured.
    if (kReportColumns[c].centred) w = widths ? widths->Width(canvas, c, t) : canvas.TextWidth(t);
    canvas.TextOut(TextX(x, columns[c], w, kReportColumns[c].centred), y, t);
    x += columns[c] + l.G;
  }
}

void DrawRules(IReportCanvas& canvas, const ReportLayout& l, const ReportColumns& columns, int64_t lines) {
  const int top = 3 * l.M + l.TH;
  // Three lines need five rules: one above the heading, one below it and one below each line. The
  // fifth lies at top + 4 * LH - 2, which is also where the vertical rules end.
  for (int64_t j = 1; j <= lines + 2; ++j) {
    const int y = static_cast<int>(top + (j - 1) * l.LH - 2);
    canvas.Line(l.XL, y, l.XL + l.TW, y);
  }
  const int bottom = static_cast<int>(top + (lines + 1) * l.LH - 2);
  canvas.Line(l.XL, top - 2, l.XL, bottom);
  canvas.Line(l.XL + l.TW, top - 2, l.XL + l.TW, bottom);
  int x = l.XL;
  // The last column needs no rule here, as its right edge is the table's. When it is not printed,
  // the last printed column's rule falls on that same edge.
  for (int c = 0; c < kReportColumnCount - 1; ++c) {
    if (columns[c] < 0) continue;
    x += columns[c] + l.G;
    canvas.Line(x, top - 2, x, bottom);
  }
}

}  // namespace

void PrintReportPages(IReportCanvas& canvas, const ReportReader& read, const std::string& title,
                      const std::string& totalDuration, const std::string& asOf,
                      const std::vector<std::string>& keys, const ReportColumns& columns, int fontSize,
                      int columnGapPerMille, int rowGapPerMille, const ReportRun& run,
                      const ReportFormat& format) {
  const int64_t n = static_cast<int64_t>(keys.size());
  const ReportLayout l = ComputeReportLayout(canvas, columns, fontSize, columnGapPerMille, rowGapPerMille, n);
  if (l.RPP <= 0) throw ReportPageTooSmall();
  Pacer pacer(run);
  const std::string countLine = ReportCountLine(n, totalDuration);
  const int top = 3 * l.M + l.TH;
  size_t next = 0;
  TTuneRec rec;
  WidthCache cellWidths;  // the cells' font is the same on every page
  for (int64_t p = 1; p <= l.Pages; ++p) {
    if (run.page) run.page(static_cast<int>(p), static_cast<int>(l.Pages));
    pacer.Pump();
    // The canvas is expected to start on an open page, so a new one is asked for from the second
    // page on.
    if (p > 1) canvas.NewPage();
    canvas.SetFont({14, true, false});
    CentredText(canvas, l.PW, (4 * l.M) / 3, title);
    canvas.SetFont({10, false, true});
    CentredText(canvas, l.PW, l.M + l.TH + l.RG, countLine);
    CentredText(canvas, l.PW, l.M + l.TH + l.RG + canvas.TextHeight(asOf), asOf);
    canvas.SetFont({11, true, true});
    const std::string footer = ReportFooter(p, l.Pages);
    CentredText(canvas, l.PW, l.PH - 4 * l.RG - canvas.TextHeight(footer), footer);
    canvas.SetFont({fontSize, true, false});
    // The headings are bold, so they bypass cellWidths, which holds widths of the regular font.
    DrawRow(
        canvas, l, columns, top, [](int c) { return std::string(kReportColumns[c].heading); }, nullptr);
    canvas.SetFont({fontSize, false, false});
    for (int k = 1; k <= l.RPP && next < keys.size(); ++k) {
      pacer.Step();
      int32_t key = 0;
      // next moves on even when the title cannot be read, so the row is used up and the line count
      // below still matches.
      if (!ParseReportKey(keys[next++], key) || !read(key, rec)) continue;  // an empty ruled line
      DrawRow(
          canvas, l, columns, top + k * l.LH, [&](int c) { return ReportCellText(rec, c, format); },
          &cellWidths);
    }
    // The last page is ruled for what remains: 77 keys at 38 rows leave 77 - 76 = 1 line.
    const int64_t lines = p < l.Pages ? l.RPP : n - (l.Pages - 1) * l.RPP;
    DrawRules(canvas, l, columns, lines);
  }
}

}  // namespace tw
