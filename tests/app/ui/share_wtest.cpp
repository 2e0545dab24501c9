// Saving, archiving and mailing from the main window: drops on the Save and Archive buttons act once
// the drag is over, and the mail commands appear with a mail window.
#include <QGroupBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "../process/library_fixture.h"
#include "app/ui/dropbutton.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "grid/ui/tunegridview.h"
#include "patience.h"
#include "platform/appdir.h"
#include "share/ui/createarchiveform.h"

namespace tw {

namespace {

// Runs the main window over a three-tune library, with synthetic mouse events for the user and
// logged, pre-answered dialogs for the screens. A drag started in the grid calls a replaceable
// runner, which drops the data on a button at once; the dialogs log then shows whether anything
// opened before the drag was over. A fake mail window records what the mail commands hand it. The
// archive dialog is tested alone, with a callback in place of the real work.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// The move goes 4 pixels beyond the start distance, since a shorter one still counts as a click.
// The grid calls its drag runner from within these events, so the drop is over when this returns.
void StartDrag(QWidget* w, QPoint from) {
  SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 4, 0), Qt::NoButton,
            Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
}

// Follows the order Qt uses: a target that refuses the enter event never gets the drop, and the
// result is then false. The data stays the caller's.
bool DropOn(QWidget* target, const QMimeData* data) {
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// Writes captions and attachment counts into the caller's vector, held by reference; the other
// calls leave no entry, so the log can be compared whole.
struct FakeMail : IMailWindow {
  explicit FakeMail(std::vector<std::string>& log) : log(log) {}
  void SetCaption(const std::string& c) override { log.push_back(c); }
  void ShowWindow() override {}
  void SetStatusText(const std::string&) override {}
  void AttachTunes(const std::vector<std::string>& keys) override {
    log.push_back("attach " + std::to_string(keys.size()));
  }
  std::vector<std::string>& log;
};

}  // namespace

class ShareTest : public QObject {
  Q_OBJECT

  testing::TempDir dir_;
  // Reads the file afresh on each call, so two sizes taken around a step tell whether that step
  // logged a dialog.
  std::string Log() const { return testing::ReadBytes(dir_.file("dialogs.log")); }

 private slots:
  void initTestCase() {
    // The save dialog and the archive's name dialog take these answers in turn.
    testing::WriteBytes(dir_.file("answers"), "1|" + dir_.file("x.mid") + "\n1|" + dir_.file("arch") + "\n");
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(dir_.file("dialogs.log")));
    qputenv("TUNEWRIGHT_FILE_ANSWERS", QByteArray::fromStdString(dir_.file("answers")));
  }

  void dropsOnSaveAndArchiveActAfterTheDragAndMailAppearsWithItsWindow() {
    const std::string lib = dir_.file("lib") + "/";
    EnsureLibraryFolder(lib);
    testing::WriteFixtureLibrary(lib, {"Air", "Bourree", "Chaconne"}, dir_.path());
    TMasterFrm frm(lib, {});
    QVERIFY(frm.FormCreate("/bin/tw"));
    frm.show();
    QVERIFY(QTest::qWaitFor([&] { return frm.core().startupComplete(); }, testing::Patience(30000)));
    TLibraryPanel& p = *frm.library();
    auto* view = qobject_cast<TuneGridView*>(p.AllCatTW);
    QVERIFY(view != nullptr);

    // Save comes before Archive because the prepared answers are used in that order.
    for (DropButton* target : {p.ExportTitle, p.Archive}) {
      bool quietDuringDrag = false;
      view->SetDragRunner([&](QMimeData* data) {
        // The runner owns the data and frees it on return, so what follows the drag can't lean on
        // it.
        const std::unique_ptr<QMimeData> owned(data);
        const size_t before = Log().size();
        const bool took = DropOn(target, data);
        quietDuringDrag = Log().size() == before;
        return took ? Qt::CopyAction : Qt::IgnoreAction;
      });
      StartDrag(view->viewport(), view->CellCenter(2, 3));
      // The flag starts false, so this also fails when the drag never reached the runner.
      QVERIFY(quietDuringDrag);
    }
    // Waiting here lets the event loop run the work put off by the drops. The archive's closing
    // message is the last to come, so the checks below need no wait of their own.
    QTRY_VERIFY(Log().find("2|4|0|Archiving successfully completed!") != std::string::npos);
    QVERIFY(Log().find("dialog|0|1080|Save Chaconne to...\n") != std::string::npos);
    QVERIFY(Log().find("dialog|0|0|Enter the name for this 1-title archive...\n") != std::string::npos);
    QCOMPARE(testing::ReadBytes(dir_.file("x.mid")), testing::TinyMidi());
    // The answer "arch" gains its .zip, while "x.mid" already has its extension and must not get a
    // second one.
    QVERIFY(QFile::exists(QString::fromStdString(dir_.file("arch.zip"))));
    QVERIFY(!QFile::exists(QString::fromStdString(dir_.file("x.mid.mid"))));

    // No mail window yet: nothing of mail shows.
    QVERIFY(!p.MailTitle->isVisibleTo(&frm));
    for (const char* name : {"Mail3", "Titlesselected1", "Allcategories1", "Allcategories7"})
      QVERIFY2(!p.Action(name)->isVisible(), name);
    std::vector<std::string> mailLog;
    int made = 0;
    // Setting the factory is enough to bring the mail commands out; made counts its calls and
    // shows that both commands share one window.
    frm.SetMailWindowFactory([&] {
      ++made;
      return std::make_unique<FakeMail>(mailLog);
    });
    QVERIFY(p.MailTitle->isVisibleTo(&frm));
    for (const char* name : {"Mail3", "Titlesselected1", "Allcategories1", "Allcategories7"})
      QVERIFY2(p.Action(name)->isVisible(), name);
    p.Action("Allcategories1")->trigger();
    p.Action("Allcategories7")->trigger();
    QCOMPARE(made, 1);
    // Each command sets the caption first and attaches second, and both cover all 3 tunes.
    QCOMPARE(mailLog, (std::vector<std::string>{" Mail the attached 3 title(s)", "attach 3",
                                                " Mail the attached 3 title(s)", "attach 3"}));
    QVERIFY(!frm.core().busy());
  }

  void archiveDialogShowsTheCountsAndCancelOnlyMarksTheRun() {
    TCreateArchiveForm form(nullptr);
    form.Prepare("/tmp/a.zip", {"1", "2", "3"});
    QCOMPARE(form.windowTitle(), QStringLiteral("Archiving..."));
    QCOMPARE(form.size(), QSize(493, 163));
    QCOMPARE(form.GroupBox1->title(), QStringLiteral(" Preparing 3 files for archiving "));
    QCOMPARE(form.GroupBox2->title(), QStringLiteral(" Archiving 3 files "));
    QCOMPARE(form.EPB1->maximum(), 3);
    QCOMPARE(form.Timer1.interval(), 50);
    // Clicked before the run begins, to show that the mark outlasts the start of Run.
    form.BitBtn1->click();
    QVERIFY(form.Cancelled());
    // The run still comes to its end and reports what it made of the cancel.
    bool sawCancel = false;
    // Run calls the work even after a cancel and returns its result unchanged; the work itself
    // must ask cancelled() and choose the outcome.
    const ArchiveResult r = form.Run([&](const ArchiveProgress& p) {
      sawCancel = p.cancelled();
      ArchiveResult result;
      result.outcome = ArchiveOutcome::CancelledPreparing;
      return result;
    });
    QVERIFY(sawCancel);
    QCOMPARE(r.outcome, ArchiveOutcome::CancelledPreparing);
  }
};

}  // namespace tw

QTEST_MAIN(tw::ShareTest)
#include "share_wtest.moc"
