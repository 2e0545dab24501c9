// Reports printed by the running program to the PDF file of TUNEWRIGHT_PRINT_FILE: one started from
// the menu with the keyboard, and one cut short by the end of the session.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QPrinter>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "library_fixture.h"
#include "program_harness.h"
#include "share/ui/reportprinter.h"
#include "virtual_display.h"

namespace tw {
namespace {

using testing::OnPath;
using testing::ProgramHarness;
using testing::VirtualDisplay;
using testing::WaitForDialogLine;

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(("LC_ALL=en_US.UTF-8 " + command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
  }
  return out;
}

// Rows per page of a default report on the default page, as the report code computes them.
int RowsPerPage() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  QtReportCanvas canvas(printer, nullptr);
  return ComputeReportLayout(canvas, DefaultReportColumns(), kReportStartFontSize, 20, 3, 0).RPP;
}

struct Program {
  VirtualDisplay display;
  ProgramHarness h;
  std::string home, pdf;
  pid_t pid = -1;

  // before: runs after the library is written and before the program starts.
  explicit Program(int titles, bool emptyCategory = false, const std::function<void(Program&)>& before = {}) {
    ::mkdir(h.home.c_str(), 0700);
    home = h.home + "/";
    std::vector<std::string> names;
    for (int i = 1; i <= titles; ++i) names.push_back("Tune " + std::to_string(i));
    testing::WriteFixtureLibrary(home, names, h.rootPath());
    // A settings file: no first-run questions.
    testing::WriteBytes(home + "Tunewright.ini",
                        "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
    if (emptyCategory) {
      // A category without titles: the end of the run prunes it and saves the category file.
      TCatRec jazz, empty;
      jazz.Key = 1;
      jazz.Name = "Jazz";
      empty.Key = 2;
      empty.Name = "Empty";
      WriteRecordFile(home + "Categories.dex", std::vector<TCatRec>{jazz, empty});
    }
    pdf = h.rootPath() + "/report.pdf";
    display.Use(h);
    h.SetEnv("TUNEWRIGHT_PRINT_FILE", pdf);
    h.SetEnv("TUNEWRIGHT_ANSWERS", "1");  // OK to the parameters
    if (before) before(*this);
    pid = pid < 0 ? h.Start({}) : pid;
  }

  // Categories > Print > All categories. The menu opens on "&Play", so "p", the key "&Print" shares
  // with it, moves on to Print and opens it.
  bool PrintAllCategories() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      display.Tool("search --sync --onlyvisible --name '^Tunewright$' windowfocus --sync");
      display.Tool("key --clearmodifiers alt+c");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      display.Tool("key p");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      display.Tool("key a");
      if (WaitForDialogLine(h, "Set printing parameters", 10000)) return true;
      display.Tool("key Escape Escape Escape");
    }
    return false;
  }
};

TEST(ReportProcess, AllCategoriesByKeyboardToPdf) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/lib.sh)";
  const int rpp = RowsPerPage();
  ASSERT_GT(rpp, 10);
  Program p(2 * rpp + 1);
  ASSERT_GT(p.pid, 0);
  ASSERT_TRUE(p.h.WaitForEvent("startup-done")) << p.h.Stderr(p.pid);
  ASSERT_TRUE(p.PrintAllCategories()) << p.h.Stderr(p.pid);
  EXPECT_EQ(p.h.DialogLines().back(), "4|12|0|Set printing parameters: ALL CATEGORIES");
  ASSERT_TRUE(p.h.WaitForEvent("report-end")) << p.h.Stderr(p.pid);
  EXPECT_EQ(p.h.Events("report-page").size(), 3u);
  const std::string info = Shell("pdfinfo '" + p.pdf + "'");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Tunewright report: ALL CATEGORIES"), std::string::npos) << info;
  p.h.Signal(p.pid, SIGTERM);
  EXPECT_EQ(p.h.Wait(p.pid), 0) << p.h.Stderr(p.pid);
}

TEST(ReportProcess, SessionEndCancelsTheReportThenSavesEverything) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/lib.sh)";
  Program p(20000, /*emptyCategory=*/true);
  ASSERT_GT(p.pid, 0);
  ASSERT_TRUE(p.h.WaitForEvent("startup-done", 1, 60000)) << p.h.Stderr(p.pid);
  ASSERT_TRUE(p.PrintAllCategories()) << p.h.Stderr(p.pid);
  ASSERT_TRUE(p.h.WaitForEvent("report-page", 1, 60000)) << p.h.Stderr(p.pid);
  p.h.Signal(p.pid, SIGTERM);
  EXPECT_EQ(p.h.Wait(p.pid, 60000), 0) << p.h.Stderr(p.pid);

  std::vector<std::string> order;
  for (const auto& t : p.h.Trace()) {
    if (t.event.rfind("report-", 0) == 0 || t.event == "session-end" || t.event == "finished")
      if (t.event != "report-page") order.push_back(t.event);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"report-start", "report-cancelled", "session-end", "finished"}));
  EXPECT_FALSE(FileExists(p.pdf));
  for (const auto& entry : std::filesystem::directory_iterator(p.h.rootPath()))
    EXPECT_EQ(entry.path().string().find("report.pdf"), std::string::npos) << entry.path();
  const std::string ini = testing::ReadBytes(p.home + "Tunewright.ini");
  EXPECT_NE(ini.find("ShowTools"), std::string::npos) << ini;
  std::vector<TCatRec> categories;
  ASSERT_TRUE(ReadRecordFile(p.home + "Categories.dex", categories));
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0].Name, "Jazz");
  std::vector<TTuneRec> stored;
  ASSERT_TRUE(ReadRecordFile(p.home + "Music.dex", stored));
  EXPECT_EQ(stored.size(), 20000u);
}

// A report that cannot be written whole, or whose target is not a regular file, says so and leaves
// no file behind; a FIFO or a device named as the target is never replaced.
TEST(ReportProcess, UnwritableTargetsFailWithTheirReason) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/lib.sh)";
  struct Case {
    const char* name;
    const char* reason;
    std::function<void(Program&)> before;
  } cases[] = {
      {"a FIFO", ": not a regular file", [](Program& p) { ASSERT_EQ(::mkfifo(p.pdf.c_str(), 0600), 0); }},
      {"a full disk", "(is the disk full?)",
       [](Program& p) {
         // Files of the program may grow to 8 KiB: room for its settings, trace and lists, not for
         // a PDF with its fonts. Beyond that a write fails as on a full disk.
         struct sigaction ignore {
         }, old{};
         ignore.sa_handler = SIG_IGN;
         ::sigaction(SIGXFSZ, &ignore, &old);
         rlimit was{};
         ::getrlimit(RLIMIT_FSIZE, &was);
         rlimit small = was;
         small.rlim_cur = 8192;
         ::setrlimit(RLIMIT_FSIZE, &small);
         p.pid = p.h.Start({});
         ::setrlimit(RLIMIT_FSIZE, &was);
         ::sigaction(SIGXFSZ, &old, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p(3, false, c.before);
    ASSERT_GT(p.pid, 0);
    ASSERT_TRUE(p.h.WaitForEvent("startup-done", 1, 30000)) << p.h.Stderr(p.pid);
    ASSERT_TRUE(p.PrintAllCategories()) << p.h.Stderr(p.pid);
    ASSERT_TRUE(p.h.WaitForEvent("report-failed", 1, 30000)) << p.h.Stderr(p.pid);
    ASSERT_TRUE(WaitForDialogLine(p.h, "Printing failed: ", 30000));
    const std::string said = p.h.DialogLines().back();
    EXPECT_EQ(said.rfind("1|4|0|Printing failed: " + p.pdf, 0), 0u) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_TRUE(p.h.Events("report-end").empty());
    p.h.Signal(p.pid, SIGTERM);
    EXPECT_EQ(p.h.Wait(p.pid, 30000), 0) << p.h.Stderr(p.pid);
    struct stat st {};
    if (std::string(c.name) == "a FIFO") {
      ASSERT_EQ(::lstat(p.pdf.c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else {
      EXPECT_NE(::lstat(p.pdf.c_str(), &st), 0);
    }
    for (const auto& entry : std::filesystem::directory_iterator(p.h.rootPath()))
      EXPECT_EQ(entry.path().string().find("report.pdf."), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace tw
