// Whole reports written to PDF files, read back with poppler's tools.
#include <QCheckBox>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>

#include "fake_messagebox.h"
#include "platform/fileio.h"
#include "share/ui/printparamfrm.h"
#include "share/ui/reportprinter.h"
#include "share/ui/titlesreport.h"
#include "temp_dir.h"

using tw::testing::FakeMessageBox;
using tw::testing::TempDir;

namespace {

// The command goes through the shell, so callers put paths in single quotes. Error output is
// folded into the result, which makes a complaint from the tool show up in the failure message of
// the check that prints it. The exit status is dropped, and a pipe that can't be opened gives an
// empty string.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(("LC_ALL=en_US.UTF-8 " + command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
  }
  return out;
}

// Tunes keyed 1..n, each field telling its kind apart.
std::map<int32_t, tw::TTuneRec> Tunes(int n) {
  std::map<int32_t, tw::TTuneRec> tunes;
  for (int k = 1; k <= n; ++k) {
    tw::TTuneRec r;
    r.TuneKey = k;
    r.CategoryName = "Jazz";
    r.FullName = "Ann Lee";
    r.Title = "Tune " + std::to_string(k);
    r.DurationText = "1:01";
    // 61 seconds agrees with the text "1:01", so the column and the report's total can be checked
    // against each other.
    r.Seconds = 61;
    r.FileType = "MIDI";
    // Large enough to need a thousands separator: the first test looks for "123,456" in the PDF.
    r.FileSize = 123456;
    r.Origin = "/music/tune" + std::to_string(k) + ".mid";
    r.DateStamp = 45000.5;
    r.DateObtained = 45100.25;
    tunes[k] = r;
  }
  return tunes;
}

// Rows per page of an A4 portrait report at the starting size, as the report code computes them.
int RowsPerPage() {
  // No output file is named, since just the layout's row count is wanted. The tests size their
  // reports by it instead of by a fixed number, because it depends on the font metrics of the
  // machine.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  tw::QtReportCanvas canvas(printer, nullptr);
  return tw::ComputeReportLayout(canvas, tw::DefaultReportColumns(), tw::kReportStartFontSize, 20, 3, 0).RPP;
}

// Harness for one report run. The inputs (tunes, onRead, prepare, allColumns) must be set before
// Print; the box, events, busy and lastProgressMax are read after it returns.
struct Report {
  std::map<int32_t, tw::TTuneRec> tunes;
  FakeMessageBox box;
  std::vector<std::string> events;
  std::vector<bool> busy;               // each change of the busy state
  int lastProgressMax = -1;             // 0: the progress bar is hidden
  std::function<void(int32_t)> onRead;  // may throw, to fail the report part-way
  std::function<void(QPrinter&)> prepare;
  bool allColumns = false;

  void Print(const std::string& file, const std::string& title, int keys) {
    // The variable names the output file for the whole process, so it is unset after the run to
    // keep it from reaching a later report.
    qputenv("TUNEWRIGHT_PRINT_FILE", QByteArray::fromStdString(file));
    tw::ReportWiring w;
    // The hook runs before the lookup, so it sees keys without a tune too and can throw in place
    // of any answer. An unknown key returns false and leaves the record as it was.
    w.read = [this](int32_t key, tw::TTuneRec& rec) {
      if (onRead) onRead(key);
      const auto it = tunes.find(key);
      if (it == tunes.end()) return false;
      rec = it->second;
      return true;
    };
    w.box = &box;
    w.busy = [this](bool on) { busy.push_back(on); };
    w.progress = [this](int, int maximum) { lastProgressMax = maximum; };
    w.trace = [this](const std::string& e, const std::string& d) {
      // An event and its detail are joined by one blank, as in "report-start ALL CATEGORIES";
      // without a detail the name stands alone, as in "report-end".
      events.push_back(d.empty() ? e : e + " " + d);
    };
    w.preparePrinter = prepare;
    w.aboutToShow = [this](tw::TPrintParamFrm& f) {
      if (allColumns)
        for (QCheckBox* b : f.Boxes) b->setChecked(true);
      // A zero timer fires when the event loop next runs, which is after this callback has
      // returned. The click thus reaches a dialog that is already waiting for input, and the test
      // needs no user.
      QTimer::singleShot(0, f.BitBtn1, &QPushButton::click);
    };
    tw::TitlesReport report(w);
    std::vector<std::string> list;
    // Keys travel as decimal text. With 0 keys the list stays empty, which is the case
    // noKeysNoReport relies on.
    for (int k = 1; k <= keys; ++k) list.push_back(std::to_string(k));
    report.PrintTitlesReport(title, list);
    qunsetenv("TUNEWRIGHT_PRINT_FILE");
  }
};

}  // namespace

class ReportPdfTest : public QObject {
  Q_OBJECT

 private slots:
  void threePagesWithEveryColumnKindAndFont() {
    TempDir dir;
    const std::string pdf = dir.file("list.pdf");
    const int rpp = RowsPerPage();
    // Guards the arithmetic below: a layout with hardly any rows would make the page counts
    // meaningless.
    QVERIFY(rpp > 10);
    Report r;
    // One row more than two full pages forces a third: at 50 rows a page, 101 tunes fill 50, 50
    // and 1.
    r.tunes = Tunes(2 * rpp + 1);
    r.allColumns = true;
    r.Print(pdf, "ALL CATEGORIES", 2 * rpp + 1);
    // The message argument may be evaluated even when the check passes, so shown[0] is reached
    // only after the list is known to have an entry.
    QVERIFY2(r.box.shown.empty(), r.box.shown.empty() ? "" : r.box.shown[0].text.c_str());
    QCOMPARE(r.events.front(), std::string("report-start ALL CATEGORIES"));
    QCOMPARE(r.events.back(), std::string("report-end"));
    const std::string info = Run("pdfinfo '" + pdf + "'");
    // pdfinfo pads its labels to a fixed column, so the run of blanks is part of the text to
    // match.
    QVERIFY2(info.find("Pages:           3") != std::string::npos, info.c_str());
    QVERIFY2(info.find("Title:           Tunewright report: ALL CATEGORIES") != std::string::npos,
             info.c_str());
    const std::string text = Run("pdftotext -layout '" + pdf + "' -");
    // The total begins with its hour, so "1:" holds for 60 to 118 titles: 60 times 61 s is 3660 s
    // and 118 times 61 s is 7198 s, while 119 titles would reach two hours. "Tune rpp + 1" is the
    // first row of page 2.
    for (const std::string& expected :
         {std::string("Tunewright report: Page 2 of 3"), std::to_string(2 * rpp + 1) + " titles --- 1:",
          std::string("Date obtained"), std::string("Date stamp"), std::string("Category"),
          std::string("Ann Lee"), std::string("Tune " + std::to_string(rpp + 1)), std::string("1:01"),
          std::string("MIDI"), std::string("123,456"), std::string("/music/tune1.mid")}) {
      QVERIFY2(text.find(expected) != std::string::npos, expected.c_str());
    }
    // pdftotext writes one blank for a run of them; the footer's two show as a double gap.
    const std::string words = Run("pdftotext -bbox -f 2 -l 2 '" + pdf + "' -");
    std::vector<double> left, right;
    // Captures the left and right edges of three words of page 2's footer: "report:", "Page" and
    // "2". The closing tag in the pattern makes the whole word match, so "2" doesn't match inside
    // "23".
    const std::regex word("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>(report:|Page|2)</word>");
    for (auto it = std::sregex_iterator(words.begin(), words.end(), word); it != std::sregex_iterator();
         ++it) {
      left.push_back(std::stod((*it)[1]));
      right.push_back(std::stod((*it)[2]));
      if (left.size() == 3) break;
    }
    QCOMPARE(left.size(), size_t(3));
    // Compares the gap between "report:" and "Page" with the single blank between "Page" and "2".
    // Two blanks should give twice the width; 1.8 leaves room for rounding in the coordinates.
    QVERIFY(left[1] - right[0] > 1.8 * (left[2] - right[1]));
    const std::string fonts = Run("pdffonts '" + pdf + "'");
    // The blank after each name ends it. Without it, "LiberationSans" would also be found inside
    // "LiberationSans-Bold" and the regular face would go unchecked.
    for (const char* face : {"LiberationSans ", "LiberationSans-Bold ", "LiberationSans-Italic ",
                             "LiberationSans-BoldItalic "}) {
      QVERIFY2(fonts.find(face) != std::string::npos, fonts.c_str());
    }
  }

  void failuresLeaveNoFileAndKeepAnExistingOne() {
    const int rpp = RowsPerPage();
    // A failAtKey of 0 never fires, because keys start at 1. Those cases fail through the folder
    // or the page size instead.
    const struct {
      const char* name;
      bool existing;
      bool missingFolder;
      bool tinyPage;
      int failAtKey;
      const char* message;
    } cases[] = {
        {"error after page 1", false, false, false, rpp + 1, "Printing failed: disk on fire"},
        {"error after page 1 over a report", true, false, false, rpp + 1, "Printing failed: disk on fire"},
        {"missing folder", false, true, false, 0, "the folder does not exist"},
        {"page too small", true, false, true, 0,
         "The page is too small for the report: not even one line fits."},
    };
    for (const auto& c : cases) {
      TempDir dir;
      const std::string pdf = c.missingFolder ? dir.file("gone/list.pdf") : dir.file("list.pdf");
      if (c.existing) tw::testing::WriteBytes(pdf, "an earlier report");
      Report r;
      r.tunes = Tunes(2 * rpp + 1);
      bool printing = false;
      // With 50 rows a page, the fitting reads keys 1 to 101 and the last one sets the flag. On
      // the second pass key 51 throws, when the first page is full and the second has just begun.
      r.onRead = [&](int32_t key) {
        // The fitting reads every key first; fail only once the pages are being drawn.
        if (key == 2 * rpp + 1)
          printing = true;
        else if (printing && key == c.failAtKey)
          throw std::runtime_error("disk on fire");
      };
      if (c.tinyPage) {
        r.prepare = [](QPrinter& p) {
          // ExactMatch keeps the odd size from being replaced by a standard one close to it. At 12
          // mm high, the page has no room for a single line.
          p.setPageSize(QPageSize(QSizeF(40, 12), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
          p.setPageMargins(QMarginsF(0, 0, 0, 0));
        };
      }
      r.Print(pdf, "Jazz", 2 * rpp + 1);
      QVERIFY2(r.box.shown.size() == 1, c.name);
      QVERIFY2(r.box.shown[0].text.find(c.message) != std::string::npos, r.box.shown[0].text.c_str());
      QCOMPARE(r.box.shown[0].kind, tw::MsgDlgType::Error);
      QCOMPARE(r.box.shown[0].buttons, tw::kButtonsOK);
      if (c.missingFolder) QVERIFY(r.box.shown[0].text.find(pdf) != std::string::npos);
      if (c.existing) {
        QCOMPARE(tw::testing::ReadBytes(pdf), std::string("an earlier report"));
      } else {
        QVERIFY2(!tw::FileExists(pdf), c.name);
      }
      // Counts the entries of the test folder. In the missing folder case, 0 also shows that
      // "gone" was not created on the way.
      QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
               std::ptrdiff_t(c.existing ? 1 : 0));  // no temporary left behind
      // Searching backwards from position 0 can match only at the start, so this is a prefix test
      // and the detail after the event name is free.
      QCOMPARE(r.events.back().rfind("report-failed", 0), size_t(0));
      // The busy state and the progress bar are back before the message.
      QCOMPARE(r.busy, (std::vector<bool>{true, false}));
      QCOMPARE(r.lastProgressMax, 0);
    }
  }

  // A target that is a symbolic link stays a link: the report replaces the file it names (made when
  // missing), with no temporary left beside the link or the file. A loop of links is refused whole.
  void aLinkedTargetKeepsItsLink() {
    namespace fs = std::filesystem;
    const struct {
      const char* name;
      const char* link;     // the chosen link's text; "" for the absolute path of the named file
      const char* named;    // the file it names in the end, in the test folder; "": none (a loop)
      const char* second;   // a second link beside the first, "name=text"; "": none
      bool existing;
    } cases[] = {
        {"absolute link to a report", "", "keep/list.pdf", "", true},
        {"relative link to a report", "../keep/list.pdf", "keep/list.pdf", "", true},
        {"link to a file not yet there", "../keep/new.pdf", "keep/new.pdf", "", false},
        {"chain of two links", "second.pdf", "keep/list.pdf", "second.pdf=../keep/list.pdf", true},
        {"loop of links", "loop.pdf", "", "loop.pdf=list.pdf", false},
    };
    for (const auto& c : cases) {
      TempDir dir;
      fs::create_directory(dir.file("keep"));
      fs::create_directory(dir.file("chosen"));
      const std::string chosen = dir.file("chosen/list.pdf");
      const std::string named = *c.named ? dir.file(c.named) : "";
      if (c.existing) tw::testing::WriteBytes(named, "an earlier report");
      // The temporary folder's path is known only at run time, so the absolute link text is built
      // here and the table leaves it empty.
      const std::string text = *c.link ? c.link : named;
      // The text is stored as given and its target need not exist. A relative one is resolved from
      // the link's own folder, so "../keep/list.pdf" leads from "chosen" to "keep".
      fs::create_symlink(text, chosen);
      const std::string second = c.second;
      if (!second.empty()) {
        // "second.pdf=../keep/list.pdf" gives a link second.pdf with the text after the sign. In
        // the loop case, list.pdf and loop.pdf name each other.
        const size_t eq = second.find('=');
        fs::create_symlink(second.substr(eq + 1), dir.file("chosen/" + second.substr(0, eq)));
      }
      Report r;
      r.tunes = Tunes(3);
      r.Print(chosen, "Jazz", 3);
      QVERIFY2(fs::is_symlink(chosen), c.name);
      // The link's text must be unchanged, not merely lead to the same file.
      QCOMPARE(fs::read_symlink(chosen).string(), text);
      QCOMPARE(std::distance(fs::directory_iterator(dir.file("chosen")), {}),
               std::ptrdiff_t(second.empty() ? 1 : 2));
      if (named.empty()) {
        QVERIFY2(r.box.shown.size() == 1, c.name);
        QVERIFY2(r.box.shown[0].text.find(tw::ErrnoText(ELOOP)) != std::string::npos, r.box.shown[0].text.c_str());
        // A loop names no file in the end, so there is nothing to open or count.
        continue;
      }
      QVERIFY2(r.box.shown.empty(), r.box.shown.empty() ? c.name : r.box.shown[0].text.c_str());
      // A PDF starts with these five characters, so the earlier text has been replaced or a new
      // file made.
      QCOMPARE(tw::testing::ReadBytes(named).substr(0, 5), std::string("%PDF-"));
      QCOMPARE(std::distance(fs::directory_iterator(dir.file("keep")), {}), std::ptrdiff_t(1));
    }
  }

  void noKeysNoReport() {
    TempDir dir;
    Report r;
    r.Print(dir.file("none.pdf"), "Empty album", 0);
    // An empty key list ends before even the start event is traced.
    QVERIFY(r.events.empty());
    QVERIFY(!tw::FileExists(dir.file("none.pdf")));
  }
};

// Supplies the application object that the print dialog's widgets need, then runs the private
// slots as tests.
QTEST_MAIN(ReportPdfTest)
#include "reportpdf_wtest.moc"
