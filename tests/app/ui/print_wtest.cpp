// Reports in the main window: the Print button and the menus start them with their proposed titles,
// and a close that comes while one runs cancels it first and then closes in full.
#include <QMimeData>
#include <QTimer>
#include <QtTest>

#include "../process/library_fixture.h"
#include "app/ui/dropbutton.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "drop_events.h"
#include "grid/ui/tunegridview.h"
#include "patience.h"
#include "platform/appdir.h"

namespace tw {

namespace {

// The main window over a library of Air, Bourree and Chaconne (category Jazz, album Best), started.
struct Started {
  Started() {
    lib = dir.file("lib") + "/";
    EnsureLibraryFolder(lib);
    testing::WriteFixtureLibrary(lib, {"Air", "Bourree", "Chaconne"}, dir.path());
    testing::WriteBytes(lib + "Tunewright.ini",
                        "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
    frm = std::make_unique<TMasterFrm>(lib, std::vector<std::string>{});
    frm->FormCreate("/bin/tw");
    frm->show();
    started = QTest::qWaitFor([this] { return frm->core().startupComplete(); }, testing::Patience(30000));
  }
  TLibraryPanel& panel() { return *frm->library(); }

  testing::TempDir dir;
  std::string lib;
  std::unique_ptr<TMasterFrm> frm;
  bool started = false;
};

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT

  testing::TempDir log_;
  std::string Log(const char* name) const { return testing::ReadBytes(log_.file(name)); }
  std::string LastBox() const {
    std::string log = Log("dialogs.log");
    while (!log.empty() && log.back() == '\n') log.pop_back();
    return log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
  }

 private slots:
  void initTestCase() {
    // The first report's parameters are answered OK, every later box Cancel.
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(log_.file("dialogs.log")));
    qputenv("TUNEWRIGHT_ANSWERS", "1");
    qputenv("TUNEWRIGHT_TRACE", QByteArray::fromStdString(log_.file("trace.log")));
    qputenv("TUNEWRIGHT_PRINT_FILE", QByteArray::fromStdString(log_.file("report.pdf")));
  }

  void closeDuringAReportCancelsItThenCloses() {
    Started s;
    QVERIFY(s.started);
    // Comes at the report's first spell of events, while it fits the columns.
    QTimer::singleShot(0, s.frm.get(), [&s] { s.frm->close(); });
    s.panel().Action("Allcategories5")->trigger();
    QVERIFY(!s.frm->core().shutdownStarted());  // held until the report has unwound
    QTRY_VERIFY(s.frm->core().shutdownStarted());
    const std::string trace = Log("trace.log");
    const size_t cancelled = trace.find(" report-cancelled");
    QVERIFY2(cancelled != std::string::npos, trace.c_str());
    QVERIFY(trace.find(" close", cancelled) != std::string::npos);
    QVERIFY(trace.find(" finished", cancelled) != std::string::npos);
    QVERIFY(!FileExists(log_.file("report.pdf")));
  }

  void menusAndDropsProposeTheirTitles() {
    Started s;
    QVERIFY(s.started);
    TLibraryPanel& p = s.panel();
    QVERIFY(p.PrintCat->isVisible());
    for (const char* name :
         {"Allcategories5", "Allcategories10", "Titlesselected12", "Albumselected5", "Print3"})
      QVERIFY2(p.Action(name) && p.Action(name)->isVisible(), name);
    QVERIFY(!p.Action("Allalbums12")->isVisible());

    p.Action("Allcategories5")->trigger();
    QCOMPARE(LastBox(), std::string("4|12|0|Set printing parameters: ALL CATEGORIES"));

    // Chaconne dragged from the all-tunes grid onto Print: Titles > Print on the categories side.
    auto* view = qobject_cast<TuneGridView*>(p.AllCatTW);
    bool dropped = false;
    view->SetDragRunner([&](QMimeData* data) {
      const std::unique_ptr<QMimeData> owned(data);
      dropped = testing::DropOn(p.PrintCat, QPoint(5, 5), data);
      return dropped ? Qt::CopyAction : Qt::IgnoreAction;
    });
    const QPoint from = view->CellCenter(2, 3);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), view->viewport()->mapToGlobal(QPointF(from)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    const QPoint to = from + QPoint(QApplication::startDragDistance() + 4, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QVERIFY(dropped);
    QTRY_COMPARE(LastBox(), std::string("4|12|0|Set printing parameters: One title from: ALL CATEGORIES"));
  }
};

}  // namespace tw

QTEST_MAIN(tw::PrintTest)
#include "print_wtest.moc"
