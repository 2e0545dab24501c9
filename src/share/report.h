#pragma once
// Printed reports of the library: one ruled table line per title, the columns the user ticked, a
// title block and a footer on every page. The layout is computed here against a small canvas
// interface (text sizes, text, lines, new pages) so it is the same on a printer, a PDF file and the
// recording canvas of the tests. Titles are read one at a time by key while the pages are drawn, so
// the memory a report takes does not grow with the number of titles.
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace tw {

inline constexpr int kReportColumnCount = 9;
// Per column, in the fixed order below: a width in canvas pixels, 0 for a column still to be
// measured, or -1 for a column that is not printed.
using ReportColumns = std::array<int, kReportColumnCount>;

struct ReportColumnInfo {
  const char* boxName;  // the parameter dialog's check box
  const char* boxCaption;
  bool tickedAtStart;
  int helpContext;  // of the check box
  const char* heading;
  bool centred;  // else left-aligned
};
// Category, Artist, Title, Duration, File type, File size, File date, Origin, Date obtained.
extern const std::array<ReportColumnInfo, kReportColumnCount> kReportColumns;

// The columns as the dialog opens: "0" for the boxes ticked at start, "-1" for the others.
ReportColumns DefaultReportColumns();

struct ReportFont {
  int size = 9;
  bool bold = false;
  bool italic = false;
};

// Where a report is drawn. Coordinates are pixels of the page; a text's y is its top.
class IReportCanvas {
 public:
  virtual ~IReportCanvas() = default;
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  virtual bool Landscape() const = 0;
  virtual void SetFont(const ReportFont& font) = 0;
  virtual int TextWidth(std::string_view text) = 0;
  virtual int TextHeight(std::string_view text) = 0;
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  virtual void NewPage() = 0;
};

// The user (or the end of the session) stopped the report; it unwinds without finishing the job.
class ReportCancelled : public std::runtime_error {
 public:
  ReportCancelled() : std::runtime_error("report cancelled") {}
};

// The ties of a running report to the program around it; every hook may be empty.
struct ReportRun {
  // Lets pending events through; called at least every pumpIntervalMs while the report works.
  std::function<void()> letEventsThrough;
  int pumpIntervalMs = 50;
  // Read after every event spell: true aborts the report with ReportCancelled.
  std::function<bool()> cancelled;
  // Page p of pages is about to be drawn (1-based).
  std::function<void(int page, int pages)> page;
};

// How cell texts are made: the thousands separator of sizes and the short date format.
struct ReportFormat {
  std::string thousandsSep = ",";
  std::function<std::string(TDateTime)> shortDate;  // empty: yyyy-mm-dd
};

// A tune by key; false when the store has no live tune with that key.
using ReportReader = std::function<bool(int32_t key, TTuneRec& rec)>;

// The text of one column for a title, trimmed.
std::string ReportCellText(const TTuneRec& rec, int column, const ReportFormat& format);

// A key text that names a tune: the whole text is a decimal 32-bit number.
bool ParseReportKey(std::string_view text, int32_t& key);

// The layout quantities of one report, in canvas pixels.
struct ReportLayout {
  int PW = 0, PH = 0;
  int M = 0;    // margin unit
  int TH = 0;   // height of the report title's font
  int G = 0;    // column gap
  int RG = 0;   // row gap
  int LH = 0;   // line height
  int RPP = 0;  // rows per page
  int64_t Pages = 0;
  int TW = 0;  // table width
  int X0 = 0;  // where the first column's text starts
  int XL = 0;  // left rule
};

inline constexpr int kReportColumnGapPerMille = 20;
inline constexpr int kReportRowGapPerMille = 3;
inline constexpr int kReportStartFontSize = 9;
inline constexpr int kReportMinFontSize = 4;

// Sum of (width + gap) over the printed columns.
int ReportTableWidth(const ReportColumns& columns, int gap);

// The quantities for n titles at this body size; sets the canvas font as it measures.
ReportLayout ComputeReportLayout(IReportCanvas& canvas, const ReportColumns& columns, int fontSize,
                                 int columnGapPerMille, int rowGapPerMille, int64_t n);

// Fits the column widths and the body size to the page: from fontSize down to 4, one point per pass,
// until the table takes at most 90% of a landscape page's width (94% of a portrait one); at 4 the
// widths stand even when the table is still wider. Titles the store does not have are passed over.
// totalDuration becomes the duration text of all titles (unknown times count as 0). Nothing changes
// for no keys or no printed column. Sizes that cannot fit by far are not measured.
void FitReportLayout(IReportCanvas& canvas, const ReportReader& read, const std::vector<std::string>& keys,
                     ReportColumns& columns, int& fontSize, int columnGapPerMille, std::string& totalDuration,
                     const ReportRun& run = {}, const ReportFormat& format = {});

// The report cannot be printed on this page: not even one line fits (RPP <= 0).
class ReportPageTooSmall : public std::runtime_error {
 public:
  ReportPageTooSmall()
      : std::runtime_error("The page is too small for the report: not even one line fits.") {}
};

// The pages of the report. asOf is the date line ("as of <date> at <time>"), taken once by the
// caller. Throws ReportPageTooSmall before drawing anything, ReportCancelled when run says so.
void PrintReportPages(IReportCanvas& canvas, const ReportReader& read, const std::string& title,
                      const std::string& totalDuration, const std::string& asOf,
                      const std::vector<std::string>& keys, const ReportColumns& columns, int fontSize,
                      int columnGapPerMille, int rowGapPerMille, const ReportRun& run = {},
                      const ReportFormat& format = {});

// "12 titles  ---  1:02:09"; one title says "title".
std::string ReportCountLine(int64_t n, const std::string& totalDuration);
// "Tunewright report:  Page 2 of 3"
std::string ReportFooter(int64_t page, int64_t pages);
// The job's name, which is also the PDF's title.
std::string ReportJobTitle(const std::string& title);

}  // namespace tw
