/*
 * Runs the report code against a canvas that draws nothing but records texts, rules and page
 * changes, then checks what was recorded. Since a character is as wide as the font size, the
 * expected widths and coordinates can be worked out by hand. A Library supplies the tunes through
 * the reader callback, and the report code receives its keys as strings, some of which name no
 * tune. The tests go from fitting (column widths, font size, total time) through paging, refusal
 * and cancelling to the text of single cells.
 */
#include "share/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/duration.h"

namespace tw {
namespace {

// A canvas of fixed metrics: every character is size pixels wide, every text 10 × size high.
class RecordingCanvas : public IReportCanvas {
 public:
  struct Text {
    int page, x, y;
    ReportFont font;
    std::string text;
  };
  struct Rule {
    int page, x1, y1, x2, y2;
  };

  RecordingCanvas(int pw, int ph, bool landscape) : pw_(pw), ph_(ph), landscape_(landscape) {}
  int PageWidth() const override { return pw_; }
  int PageHeight() const override { return ph_; }
  bool Landscape() const override { return landscape_; }
  void SetFont(const ReportFont& font) override { font_ = font; }
  int TextWidth(std::string_view text) override {
    // Measurements in bold or italic leave no trace here, so the set shows just the body sizes
    // that the fitting tried.
    if (!font_.bold && !font_.italic) bodySizes.insert(font_.size);
    return static_cast<int>(text.size()) * font_.size;
  }
  int TextHeight(std::string_view) override { return 10 * font_.size; }
  // A text keeps the page and font in force when it is drawn, so a later SetFont or NewPage does
  // not alter it.
  void TextOut(int x, int y, std::string_view text) override {
    texts.push_back({page, x, y, font_, std::string(text)});
  }
  void Line(int x1, int y1, int x2, int y2) override { rules.push_back({page, x1, y1, x2, y2}); }
  void NewPage() override { ++page; }

  std::vector<Text> OnPage(int p) const {
    std::vector<Text> out;
    for (const Text& t : texts)
      if (t.page == p) out.push_back(t);
    return out;
  }
  int HorizontalRules(int p) const {
    return static_cast<int>(std::count_if(rules.begin(), rules.end(),
                                          [p](const Rule& r) { return r.page == p && r.y1 == r.y2; }));
  }

  std::set<int> bodySizes;  // sizes at which cells were measured
  std::vector<Text> texts;
  std::vector<Rule> rules;
  // Starts at 1 because NewPage is called between pages and not before the first: a three-page
  // report calls it twice.
  int page = 1;

 private:
  int pw_, ph_;
  bool landscape_;
  ReportFont font_;
};

// Tunes keyed 1..n; key 0 and keys above n are missing.
struct Library {
  // Open to the tests, which erase a key or change a record before the report reads it.
  std::map<int32_t, TTuneRec> tunes;
  explicit Library(int n, const std::string& title = "Tune", int seconds = 61) {
    for (int k = 1; k <= n; ++k) {
      TTuneRec r;
      r.TuneKey = k;
      r.Title = title;
      r.CategoryName = "Jazz";
      r.FullName = "Ann Lee";
      r.DurationText = "1:01";
      r.Seconds = seconds;
      tunes[k] = r;
    }
  }
  // The reader holds this Library's address, so the Library must outlive it. For a missing key it
  // returns false and leaves rec as it was.
  ReportReader Reader() const {
    return [this](int32_t key, TTuneRec& rec) {
      const auto it = tunes.find(key);
      if (it == tunes.end()) return false;
      rec = it->second;
      return true;
    };
  }
};

std::vector<std::string> Keys(int n) {
  std::vector<std::string> keys;
  for (int k = 1; k <= n; ++k) keys.push_back(std::to_string(k));
  return keys;
}

// In a ReportColumns array -1 leaves a column out; the 0 shows the title column, and fitting
// replaces it by the measured width.
ReportColumns TitleOnly() {
  ReportColumns c;
  c.fill(-1);
  c[2] = 0;
  return c;
}

// Each case starts at size 9 and reads back what FitReportLayout changed in place: font size,
// column width and total. At size 8 the title takes 102 × 8 = 816 pixels, inside the 900 that
// landscape leaves. Three tunes of 61 seconds make 183 seconds, or 3:03.
TEST(ReportFit, ShrinksTheFontUntilTheTableFits) {
  const struct {
    const char* name;
    size_t titleLength;
    bool landscape;
    int fontSize;
    std::set<int> measured;
    int titleWidth;
  } cases[] = {
      // 102 characters at 9 take 918 of 1000 pixels: inside 94%, outside 90%.
      {"fits portrait at 9", 102, false, 9, {9}, 918},
      {"landscape leaves 10%", 102, true, 8, {9, 8}, 816},
      // Far too wide: the sizes between are not measured, and 4 stands although still too wide.
      {"too wide at 4 stays 4", 1000, false, 4, {9, 4}, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh canvas for each case, or bodySizes would still hold the sizes measured by the case
    // before.
    RecordingCanvas canvas(1000, 1500, c.landscape);
    const Library lib(3, std::string(c.titleLength, 'x'));
    ReportColumns columns = TitleOnly();
    int fontSize = 9;
    std::string total;
    FitReportLayout(canvas, lib.Reader(), Keys(3), columns, fontSize, 20, total);
    EXPECT_EQ(fontSize, c.fontSize);
    EXPECT_EQ(canvas.bodySizes, c.measured);
    EXPECT_EQ(columns[2], c.titleWidth);
    EXPECT_EQ(total, "3:03");
  }
}

TEST(ReportFit, WidestCellOrHeadingPerColumnAndTotalsOfKnownTitles) {
  RecordingCanvas canvas(4000, 1500, false);
  Library lib(2, "Blue");
  lib.tunes[2].Title = "  A longer title  ";  // trimmed before measuring
  lib.tunes[2].Seconds = -1;                  // a corrupt tune's unknown time counts as 0
  ReportColumns columns = DefaultReportColumns();
  int fontSize = 9;
  std::string total = "unchanged";
  // Only keys 1 and 2 name a tune: 77 is unknown, x1 is no number and the last is blank. None of
  // those three adds a width or a second, and none stops the run.
  FitReportLayout(canvas, lib.Reader(), {"1", "2", "77", "x1", ""}, columns, fontSize, 20, total);
  EXPECT_EQ(fontSize, 9);
  EXPECT_EQ(columns[0], 8 * 9);   // heading "Category" is wider than "Jazz"
  EXPECT_EQ(columns[2], 14 * 9);  // "A longer title"
  EXPECT_EQ(columns[4], -1);
  EXPECT_EQ(total, "1:01");

  // With no columns, and then with no keys, the total from before stays: a run without keys does
  // not reset it to zero.
  ReportColumns none;
  none.fill(-1);
  FitReportLayout(canvas, lib.Reader(), {"1"}, none, fontSize, 20, total);
  FitReportLayout(canvas, lib.Reader(), {}, columns, fontSize, 20, total);
  EXPECT_EQ(total, "1:01");
}

// 5442 pixels high: M 163, TH 200, RG 16, LH 106, so 40 rows per page at size 9.
constexpr int kPageHeight40 = 5442;

// Page counts round up: 80 keys fill two pages of 40 exactly, and the 81st opens a third page with
// one line. Its total is 81 × 61 = 4941 seconds, shown as 1:22:21.
TEST(ReportPages, PagesRulesCountLineAndFooter) {
  const struct {
    int keys;
    int pages;
    int lastPageLines;
    const char* countLine;
  } cases[] = {
      {1, 1, 1, "1 title  ---  1:01"},
      {2, 1, 2, "2 titles  ---  2:02"},
      {80, 2, 40, "80 titles  ---  1:21:20"},
      {81, 3, 1, "81 titles  ---  1:22:21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    RecordingCanvas canvas(3000, kPageHeight40, false);
    const Library lib(c.keys);
    const ReportColumns columns = {80, 80, 80, 80, -1, -1, -1, -1, -1};
    // The expected page counts hold only for 40 rows per page, so any other row count ends the
    // test here.
    const ReportLayout l = ComputeReportLayout(canvas, columns, 9, 20, 3, c.keys);
    ASSERT_EQ(l.RPP, 40);
    EXPECT_EQ(l.Pages, c.pages);
    PrintReportPages(canvas, lib.Reader(), "My report", SecondsToDurationText(61 * c.keys), "as of today",
                     Keys(c.keys), columns, 9, 20, 3);
    EXPECT_EQ(canvas.page, c.pages);
    // Above the headings, below them and below each line.
    for (int p = 1; p < c.pages; ++p) EXPECT_EQ(canvas.HorizontalRules(p), 40 + 2);
    // One rule per printed line plus the two around the headings: the last page of 81 keys has 3,
    // a full page 42.
    EXPECT_EQ(canvas.HorizontalRules(c.pages), c.lastPageLines + 2);
    const auto page = canvas.OnPage(c.pages);
    const auto has = [&](const std::string& text) {
      return std::any_of(page.begin(), page.end(), [&](const auto& t) { return t.text == text; });
    };
    EXPECT_TRUE(has(c.countLine));
    EXPECT_TRUE(has(ReportFooter(c.pages, c.pages)));
  }
  EXPECT_EQ(ReportFooter(2, 3), "Tunewright report:  Page 2 of 3");
}

// A column takes its width of 80 plus the gap of 60, so columns repeat every 140 pixels and four
// take 560. Text starts at x0, half a gap to the right of the left rule xl. A line is 90 pixels of
// text plus 16, so rows step by 106 below the headings at top = 689.
TEST(ReportPages, PlacesTitleBlockHeadingsAndCells) {
  RecordingCanvas canvas(3000, kPageHeight40, false);
  Library lib(3);
  // Key 2 is still in the printed list but no longer found, which makes the second line the empty
  // one.
  lib.tunes.erase(2);
  const ReportColumns columns = {80, 80, 80, 80, -1, -1, -1, -1, -1};
  PrintReportPages(canvas, lib.Reader(), "My report", "3:03", "as of today", {"1", "2", "3"}, columns, 9, 20,
                   3);
  // G 60, TW 560, X0 (3000 - 560 + 30) / 2, XL (3000 - 560 - 30) / 2.
  const int x0 = 1235, xl = 1205, top = 3 * 163 + 200;
  // Texts are looked up by exact position. Reading an unused position with [] inserts an empty
  // text, which then fails the comparison; the empty line is therefore asked for with count, at a
  // position not read before.
  std::map<std::pair<int, int>, std::string> at;
  for (const auto& t : canvas.texts) at[{t.x, t.y}] = t.text;
  // Centred text starts at half of what its width leaves over: 9 characters at size 14 take 126 of
  // 3000 pixels, so the title begins at 1437.
  EXPECT_EQ(at[std::make_pair((3000 - 9 * 14) / 2, (4 * 163) / 3)], "My report");
  EXPECT_EQ(at[std::make_pair((3000 - 11 * 10) / 2, 163 + 200 + 16 + 100)], "as of today");
  EXPECT_EQ(at[std::make_pair((3000 - 31 * 11) / 2, kPageHeight40 - 4 * 16 - 110)],
            "Tunewright report:  Page 1 of 1");
  EXPECT_EQ(at[std::make_pair(x0, top)], "Category");
  EXPECT_EQ(at[std::make_pair(x0 + 3 * 140 + (80 - 8 * 9) / 2, top)], "Duration");  // centred
  EXPECT_EQ(at[std::make_pair(x0 + 2 * 140, top + 106)], "Tune");
  EXPECT_EQ(at[std::make_pair(x0 + 2 * 140, top + 3 * 106)], "Tune");
  // The missing tune's line stays empty but ruled.
  EXPECT_EQ(at.count({x0 + 2 * 140, top + 2 * 106}), 0U);
  EXPECT_EQ(canvas.HorizontalRules(1), 3 + 2);
  // Vertical rules: both edges and one after each of the first three columns.
  std::vector<int> xs;
  for (const auto& r : canvas.rules)
    if (r.x1 == r.x2) xs.push_back(r.x1);
  // Sorting makes the check independent of the drawing order, but duplicates still count: the
  // right edge at xl + 560 = 1765 is expected twice.
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<int>{xl, xl + 140, xl + 280, xl + 420, xl + 560, xl + 560}));
}

// The canvas has no way to take back what was drawn, so the exception must come before the first
// text or rule.
TEST(ReportPages, PageTooSmallIsRefusedBeforeDrawing) {
  RecordingCanvas canvas(3000, 400, false);
  const Library lib(3);
  const ReportColumns columns = {80, 80, 80, 80, -1, -1, -1, -1, -1};
  EXPECT_THROW(PrintReportPages(canvas, lib.Reader(), "T", "0:00", "", Keys(3), columns, 9, 20, 3),
               ReportPageTooSmall);
  EXPECT_TRUE(canvas.texts.empty());
  EXPECT_TRUE(canvas.rules.empty());
}

// 200 keys at 40 rows make 5 pages. The callback for page 2 sets the flag, and canvas.page is
// still 1 afterwards, so the flag has to be asked again between that callback and NewPage.
TEST(ReportPages, CancelStopsAtTheNextStep) {
  RecordingCanvas canvas(3000, kPageHeight40, false);
  const Library lib(200);
  const ReportColumns columns = {80, 80, 80, 80, -1, -1, -1, -1, -1};
  bool cancel = false;
  ReportRun run;
  run.page = [&](int p, int pages) {
    EXPECT_EQ(pages, 5);
    if (p == 2) cancel = true;
  };
  run.cancelled = [&] { return cancel; };
  EXPECT_THROW(PrintReportPages(canvas, lib.Reader(), "T", "", "", Keys(200), columns, 9, 20, 3, run),
               ReportCancelled);
  EXPECT_EQ(canvas.page, 1);
}

TEST(ReportCells, TextsPerColumn) {
  TTuneRec r;
  r.CategoryName = " Jazz ";
  r.FullName = "Ann Lee";
  r.Title = "Blue";
  r.DurationText = "4:05";
  r.FileType = "MIDI";
  r.FileSize = 1234567;
  r.DateStamp = 45000.75;  // 2023-03-15, 18:00
  r.Origin = "/m/blue.mid";
  // A date that is not a number gives an empty cell.
  r.DateObtained = std::numeric_limits<double>::quiet_NaN();
  const ReportFormat format;
  const char* const expected[] = {"Jazz",      "Ann Lee",    "Blue",        "4:05", "MIDI",
                                  "1,234,567", "2023-03-15", "/m/blue.mid", ""};
  // The table needs one text per column, in column order; the streamed index tells which column
  // failed.
  for (int c = 0; c < kReportColumnCount; ++c) EXPECT_EQ(ReportCellText(r, c, format), expected[c]) << c;
}

}  // namespace
}  // namespace tw
