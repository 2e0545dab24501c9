// The main grid's columns as the window shows them on a desktop (a private X server with openbox): a
// long title does not push the columns after it out of view, neither when it is added nor at the next
// start, and the short columns take no more room than their texts need.
#include <QApplication>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "../process/library_fixture.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "grid/ui/tunegridview.h"
#include "patience.h"
#include "platform/appdir.h"
#include "temp_dir.h"
#include "virtual_display.h"

namespace tw {

namespace {

// 108 characters.
const std::string kLongTitle =
    "A very long title of one hundred and eight characters that goes on and on until it reaches its last "
    "word xyz";

enum Column { kDuration = 3, kType = 4, kSize = 5 };

}  // namespace

class MainGridColumnsTest : public QObject {
  Q_OBJECT

  // The main window over a library of three short titles, at its default size, started.
  struct Started {
    Started() {
      lib = dir.file("lib") + "/";
      EnsureLibraryFolder(lib);
      testing::WriteFixtureLibrary(lib, {"Air", "Bourree", "Chaconne"}, dir.path());
      testing::WriteBytes(lib + "Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\n");
      Start();
    }
    void Start() {
      frm = std::make_unique<TMasterFrm>(lib, std::vector<std::string>{});
      frm->FormCreate("/bin/tw");
      frm->show();
      started = QTest::qWaitForWindowExposed(frm.get()) &&
                QTest::qWaitFor([this] { return frm->core().startupComplete(); }, testing::Patience(30000));
    }
    void Restart() {
      frm->close();
      frm.reset();
      Start();
    }
    TuneGridView* view() { return qobject_cast<TuneGridView*>(frm->library()->AllCatTW); }
    // The column's right edge lies within what the grid shows.
    bool InView(int col) {
      TuneGridView* v = view();
      return v->columnViewportPosition(col) >= 0 &&
             v->columnViewportPosition(col) + v->columnWidth(col) <= v->viewport()->width();
    }

    testing::TempDir dir;
    std::string lib;
    std::unique_ptr<TMasterFrm> frm;
    bool started = false;
  };

 private slots:
  void initTestCase() {
    if (!desktop_) QSKIP("Xvfb and openbox are needed (scripts/lib.sh)");
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(log_.file("dialogs.log")));
  }

  void aLongTitleLeavesTheShortColumnsInView() {
    Started s;
    QVERIFY(s.started);
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const int col : {kDuration, kType, kSize}) QVERIFY2(s.InView(col), qPrintable(QString::number(col)));

    // Added as a second start hands a file over.
    const std::string file = s.dir.file(kLongTitle + ".mid");
    testing::WriteBytes(file, testing::TinyMidi());
    s.frm->core().requests().PushBatch({"Z" + file});
    s.frm->core().DrainRequests();
    TMyStringGrid& grid = s.view()->Grid();
    QCOMPARE(grid.RowCount(), 5);
    for (const int col : {kDuration, kType, kSize}) QVERIFY2(s.InView(col), qPrintable(QString::number(col)));
    // The title shows as much of itself as the room allows, then "...".
    const int row = grid.FindRowByKey(4);
    const std::string shown = grid.DrawCellInfo(2, row, s.view()->columnWidth(2), false).Text;
    QVERIFY2(shown.size() > 10 && shown.size() < kLongTitle.size() && shown.substr(shown.size() - 3) == "...",
             shown.c_str());

    // Maximised, the cut title has its room back; the window made small again, the columns follow.
    // (The fit after a resize shares the room among all the wide columns, while an added tune takes
    // only what the others leave, so the title need not come back to the very width it had.)
    const int cut = s.view()->columnWidth(2);
    s.frm->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(s.view()->columnWidth(2) > cut, testing::Patience(30000));
    for (const int col : {kDuration, kType, kSize}) QVERIFY2(s.InView(col), qPrintable(QString::number(col)));
    const int roomy = s.view()->columnWidth(2);
    s.frm->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(s.view()->columnWidth(2) < roomy && s.view()->horizontalScrollBar()->maximum() == 0,
                             testing::Patience(30000));
    for (const int col : {kDuration, kType, kSize}) QVERIFY2(s.InView(col), qPrintable(QString::number(col)));

    // The next start fits the columns to the texts again, within the same room.
    s.Restart();
    QVERIFY(s.started);
    for (const int col : {kDuration, kType, kSize}) QVERIFY2(s.InView(col), qPrintable(QString::number(col)));
    QCOMPARE(s.view()->horizontalScrollBar()->maximum(), 0);  // every column in view at the default size
  }

 public:
  static std::unique_ptr<testing::VirtualDisplay> desktop_;

 private:
  testing::TempDir log_;
};

std::unique_ptr<testing::VirtualDisplay> MainGridColumnsTest::desktop_;

}  // namespace tw

// The application runs on its own X server with a window manager, so that sizes and placement are
// a desktop's; without the tools the test is skipped.
int main(int argc, char** argv) {
  if (tw::testing::OnPath("Xvfb") && tw::testing::OnPath("openbox")) {
    auto display = std::make_unique<tw::testing::VirtualDisplay>("1280x1024x24", true);
    if (!display->name().empty() && display->hasWindowManager()) {
      qputenv("QT_QPA_PLATFORM", "xcb");
      qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
      tw::MainGridColumnsTest::desktop_ = std::move(display);
    }
  }
  int status = 0;
  {
    QApplication app(argc, argv);
    tw::MainGridColumnsTest test;
    status = QTest::qExec(&test, argc, argv);
  }
  tw::MainGridColumnsTest::desktop_.reset();
  return status;
}

#include "maingrid_columns_wtest.moc"
