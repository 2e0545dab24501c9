// Times the printed report on a generated library of 100,000 tunes (records as real libraries have
// them; the blobs are never read) and compares it with a plain text listing of the same rows turned
// into PDF by `enscript | ps2pdf`, in the same run, median of 3:
//   - four default columns, A4 portrait (fitting included), and nine columns, A4 landscape;
//   - the peak memory the report adds, for 100,000 titles and for the first 1,000.
//   report_bench [folder] [tunes] [memory]   ("memory": the memory figures only)
// The folder (default: a new one under /tmp) is removed at the end.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPrinter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "share/report.h"
#include "share/ui/reportprinter.h"
#include "store/artistname.h"
#include "store/recordfile.h"
#include "store/tmydb.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The field is given with its colon, as in "VmRSS:", and must match the start of a line. The
// number is parsed after the one separator that follows the colon, and strtol stops at the " kB"
// behind it. The result is -1 if no line starts with the field.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t len = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, len, field) == 0) return std::strtol(line.c_str() + len + 1, nullptr, 10);
  }
  return -1;
}

const char* const kWords[] = {"Moonlight", "Sonata",  "Blue",   "River",    "Night", "Dance",
                              "Waltz",     "Prelude", "Summer", "Rain",     "Fugue", "Theme",
                              "Love",      "Song",    "March",  "Nocturne", "Etude", "Rhapsody",
                              "Swing",     "Groove",  "Minor",  "Major",    "Opus",  "Suite"};
// Indexed by key % 8, with CategoryKey one higher: tune 8 gets category key 1 and "Classical",
// tune 9 gets key 2 and "Jazz".
const char* const kCategories[] = {"Classical",   "Jazz", "Rock",  "Pop",
                                   "Film themes", "Folk", "Games", "Blues"};

void Generate(const std::string& folder, int32_t tunes) {
  // The fixed seed gives the same library on every run, so figures can be compared. Each value
  // depends on the order of the rng() calls below, so adding or moving one changes the records
  // after it.
  std::mt19937 rng(20240611);
  std::vector<tw::TTuneRec> recs;
  recs.reserve(static_cast<size_t>(tunes));
  // Keys run from 1 to tunes without gaps; main builds its key list on the same range.
  for (int32_t key = 1; key <= tunes; ++key) {
    tw::TTuneRec r;
    r.FileType = rng() % 10 ? "MIDI" : "RMI";
    r.Live = true;
    r.SlotNo = key;
    r.BlobOffset = 0;
    r.BlobLength = 1;
    r.CategoryKey = key % 8 + 1;
    r.CategoryName = kCategories[key % 8];
    // Artists repeat after 977 tunes: tune 978 gets artist key 2 and "Artist 1", just as tune 1
    // does.
    r.ArtistKey = key % 977 + 1;
    r.FirstName = "First" + std::to_string(key % 977);
    r.LastName = "Artist " + std::to_string(key % 977);
    r.FullName = tw::MakeFullName(r.FirstName, r.LastName);
    r.TuneKey = key;
    r.Seconds = static_cast<int32_t>(30 + rng() % 400);
    // Seconds lie between 30 and 429, and the padding keeps two digits after the colon: 65 gives
    // "1:05".
    r.DurationText = std::to_string(r.Seconds / 60) + ":" + (r.Seconds % 60 < 10 ? "0" : "") +
                     std::to_string(r.Seconds % 60);
    r.FileSize = static_cast<int32_t>(2000 + rng() % 60000);
    // Draws two to six words, and repeats are possible.
    for (int w = 2 + static_cast<int>(rng() % 5); w > 0; --w) {
      if (!r.Title.empty()) r.Title += ' ';
      r.Title += kWords[rng() % std::size(kWords)];
    }
    r.Origin = "/home/user/Music/MIDI collection/" + r.CategoryName + "/tune " + std::to_string(key) + ".mid";
    r.DateStamp = 38000.5 + key % 1000;
    r.DateObtained = 45000.25 + key % 300;
    recs.push_back(std::move(r));
  }
  if (!tw::WriteRecordFile(folder + "/Music.dex", recs)) std::exit(2);
  // One byte is enough, since every record above points at offset 0 with length 1.
  std::ofstream(folder + "/Music.dax") << 'x';
}

struct Run {
  double ms = 0;
  int pages = 0;
};

// Runs the whole job as one timed step: printer setup, fitting the layout, then printing every key
// to the PDF. Fitting comes first because the page printing takes the same columns, font size and
// total text.
Run Report(tw::TMyDB& db, const std::vector<std::string>& keys, bool nine, const std::string& pdf) {
  const auto start = Clock::now();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(nine ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setOutputFileName(QString::fromStdString(pdf));
  tw::ReportColumns columns = tw::DefaultReportColumns();
  if (nine) columns.fill(0);
  // Holds db by reference, so the database must stay open until the job has ended.
  const tw::ReportReader read = [&db](int32_t key, tw::TTuneRec& rec) { return db.ReadByKey(rec, key); };
  int fontSize = tw::kReportStartFontSize;
  std::string total;
  tw::QtReportCanvas measuring(printer, nullptr);
  tw::FitReportLayout(measuring, read, keys, columns, fontSize, tw::kReportColumnGapPerMille, total);
  Run r;
  tw::ReportRun run;
  // Each call overwrites the count, so the last page number reported is what remains.
  run.page = [&r](int page, int) { r.pages = page; };
  tw::RunReportJob(printer, "Tunewright report: bench", [&](tw::IReportCanvas& canvas) {
    tw::PrintReportPages(canvas, read, "ALL CATEGORIES", total, "as of today", keys, columns, fontSize,
                         tw::kReportColumnGapPerMille, tw::kReportRowGapPerMille, run);
  });
  r.ms = MsSince(start);
  return r;
}

// The same rows as a fixed-width text listing, made into PDF by enscript and ps2pdf.
double Enscript(tw::TMyDB& db, const std::vector<std::string>& keys, bool nine, const std::string& folder) {
  // The clock starts before the listing is written, so reading and formatting the rows count for
  // the peer as they do for the report.
  const auto start = Clock::now();
  {
    // The inner block closes the stream, which flushes list.txt before the shell command reads it.
    std::ofstream out(folder + "/list.txt");
    tw::TTuneRec rec;
    tw::ReportFormat format;
    char line[1024];
    for (const std::string& k : keys) {
      if (!db.ReadByKey(rec, std::atoi(k.c_str()))) continue;
      std::string row;
      for (int c = 0; c < (nine ? tw::kReportColumnCount : 4); ++c) {
        // Columns 2 and 7 are padded to 40 characters, the others to 16, each with a space after
        // it: a four-column row is 17 + 17 + 41 + 17 = 92 characters. Longer text is not cut to
        // its column and pushes the rest of the row to the right.
        std::snprintf(line, sizeof line, "%-*s ", c == 2 || c == 7 ? 40 : 16,
                      tw::ReportCellText(rec, c, format).c_str());
        row += line;
      }
      out << row << '\n';
    }
  }
  // The sync makes the time include getting the PDF onto the disk; it runs only if ps2pdf, the
  // last command of the pipe, succeeds.
  const std::string cmd = "cd '" + folder + "' && enscript -q -B -f Helvetica9 -M A4 " + (nine ? "-r " : "") +
                          "-o - list.txt | ps2pdf - list.pdf && sync list.pdf";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "enscript | ps2pdf failed\n");
  return MsSince(start);
}

double Median(const std::vector<double>& v) {
  return tw::bench::SpreadOf(v).median;
}

// The report's own addition to the peak memory, in a child process: its peak starts at the size it
// has from its parent, and no memory its parent freed earlier hides what the report takes.
long ReportPeakKb(tw::TMyDB& db, const std::vector<std::string>& keys, const std::string& pdf) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(2);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Must be read before the report runs, as it is the base subtracted from the peak.
    const long before = StatusKb("VmRSS:");
    // Writing 5 sets the peak, VmHWM, back to the current resident size. The temporary stream is
    // closed at the end of this statement, so the reset is in force before the report starts.
    std::ofstream("/proc/self/clear_refs") << "5";
    Report(db, keys, false, pdf);
    // With 80,000 kB before and a peak of 95,000 kB, the report added 15,000 kB.
    const long added = StatusKb("VmHWM:") - before;
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // output buffers it inherited from the parent.
    if (::write(fds[1], &added, sizeof added) != sizeof added) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  long added = -1;
  // The parent has closed its own write end, so a child that dies early gives end of file here
  // instead of a hang, and the result is -1.
  if (::read(fds[0], &added, sizeof added) != sizeof added) added = -1;
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return added;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before the QApplication is built, which picks its platform then; no display is
  // needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt sees only the program name, not the benchmark's arguments. QApplication keeps a reference
  // to this variable, so it must live as long as app.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  tw::bench::PrintMachine("start");
  std::string folder = argc > 1 ? argv[1] : "";
  const int32_t tunes = argc > 2 ? std::atoi(argv[2]) : 100000;
  if (folder.empty()) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/tw-report-bench-XXXXXX";
    folder = ::mkdtemp(tmpl);
  } else {
    std::filesystem::create_directories(folder);
  }
  // In a child, so the generator's memory is never part of this process's.
  if (const pid_t gen = ::fork(); gen == 0) {
    Generate(folder, tunes);
    ::_exit(0);
  } else {
    ::waitpid(gen, nullptr, 0);
  }
  tw::TMyDB db;
  // The children of ReportPeakKb inherit the open database; each is waited for, so only one
  // process reads at a time.
  db.Open(folder + "/Music");
  std::vector<std::string> keys;
  for (int32_t k = 1; k <= tunes; ++k) keys.push_back(std::to_string(k));
  // The minimum keeps the range valid when fewer than 1,000 tunes were asked for.
  const std::vector<std::string> first1000(keys.begin(), keys.begin() + std::min<size_t>(1000, keys.size()));
  const std::string pdf = folder + "/report.pdf";

  Report(db, first1000, false, pdf);  // fonts and caches loaded once, before any figure
  const long small = ReportPeakKb(db, first1000, pdf);
  const long large = ReportPeakKb(db, keys, pdf);

  // A third argument other than "memory" leaves the timing on.
  const bool timing = argc <= 3 || std::strcmp(argv[3], "memory") != 0;
  if (timing) {
    tw::bench::PrintPeer(
        std::string("enscript -q -B -f Helvetica9 -M A4 [-r] -o - list.txt | ps2pdf - list.pdf && sync list.pdf") +
        "   (list.txt: the same rows as fixed-width text, written in the timed step)");
  }
  for (bool nine : {false, true}) {
    if (!timing) break;
    std::vector<double> ours, theirs;
    int pages = 0;
    tw::bench::AlternateRounds(
        3,
        [&](int) {
          const Run r = Report(db, keys, nine, pdf);
          ours.push_back(r.ms);
          // Every round prints the same keys and columns, so the last round's count stands for
          // all.
          pages = r.pages;
        },
        [&](int) { theirs.push_back(Enscript(db, keys, nine, folder)); });
    const double a = Median(ours), b = Median(theirs);
    std::printf("%s, %d titles, ms: report %s (%d pages), enscript | ps2pdf %s, ratio of medians %.2f\n",
                nine ? "nine columns landscape" : "four columns portrait", tunes,
                tw::bench::Show(tw::bench::SpreadOf(ours), 1, 0).c_str(), pages,
                tw::bench::Show(tw::bench::SpreadOf(theirs), 1, 0).c_str(), a / b);
  }
  // The memory figures are in units of 1,024 bytes, so a difference of 10,240 kB prints as 10.0
  // MB.
  std::printf("peak memory added by the report: %ld kB for %d titles, %ld kB for 1,000, difference %.1f MB\n",
              large, tunes, small, (large - small) / 1024.0);
  db.Close();
  std::filesystem::remove_all(folder);
  tw::bench::PrintMachine("end");
  return 0;
}
