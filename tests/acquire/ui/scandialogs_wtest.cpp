// The scan dialogs: what each phase enables, what the rows and counts show, the drive scan of a
// folder through to the store on disk, and the drive box's answer to a volume that is not ready.
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <cstdlib>

#include "../acquire_fixtures.h"
#include "acquire/ui/drivebox.h"
#include "acquire/ui/drivescanfrm.h"
#include "acquire/ui/scanrunner.h"
#include "acquire/ui/scanstatus.h"

using tw::testing::Library;
using tw::testing::Smf;
using tw::ScanEntries;

namespace {

// Two fixture volumes of tunes beside a library.
struct Volumes {
  // The importer, lists and store all belong to this library, so a Volumes has to outlive the
  // forms and services that use it.
  Library lib;
  std::string mountInfo;
  std::vector<std::string> points;
  Volumes() {
    // Round 1 makes vol1/t1.mid with the value 61 and round 2 makes vol2/t2.mid with 62. The
    // values differ so that the tunes are not duplicates of one another.
    for (int v = 1; v <= 2; ++v) {
      points.push_back(lib.dir.file("vol" + std::to_string(v)));
      lib.Put("vol" + std::to_string(v) + "/t" + std::to_string(v) + ".mid",
              Smf(1, static_cast<char>(60 + v)));
      // This is a line in the format of Linux's mountinfo: for volume 1, id 1, parent 1, device
      // 8:1, root "/", then the mount point. A scan therefore sees these two folders as its
      // volumes and none of the machine's own.
      mountInfo +=
          std::to_string(v) + " 1 8:" + std::to_string(v) + " / " + points.back() + " rw - ext4 /dev/x rw\n";
    }
    // A third tune lies one folder down with its extension in capitals, so vol1 yields 2 only if
    // the search descends and ignores case. Together the volumes hold 3.
    lib.Put("vol1/sub/deep.MID", Smf(2, 70));
  }
  // The services borrow pointers into the library and to stops.search, so both must live until the
  // scan returns. The form passes its own stops, which ties its Stop buttons to the search.
  tw::ScanServices Services(tw::ScanStops& stops, const std::function<void()>& duringSearch = {}) {
    tw::ScanServices s;
    s.importer = lib.importer.get();
    s.lists = lib.lists.get();
    s.mountInfo = mountInfo;
    s.appDir = lib.dir.slash();
    s.today = [] { return std::string("1/2/27"); };
    const tw::SearchRunner threaded = tw::ThreadedSearchRunner({}, &stops.search);
    // The hook runs on the caller's thread before the threaded search starts, so it may touch
    // widgets. Both callables are captured by copy because the services outlive this call.
    s.runSearch = [threaded, duringSearch](const std::function<void()>& job,
                                           const std::function<void()>& tick) {
      if (duringSearch) duringSearch();
      threaded(job, tick);
    };
    return s;
  }
};

// The row must exist, since topLevelItem gives null outside the list and the result is used
// unchecked.
std::string Text(const QTreeWidget* list, int row, int column) {
  return list->topLevelItem(row)->text(column).toStdString();
}

}  // namespace

// Each scan test builds its own Volumes, so the counts and keys of one do not depend on another.
// The dialog log is shared by them all.
class ScanDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Message boxes are logged and answered, never shown.
    ::setenv("TUNEWRIGHT_DIALOGS", (dialogs_.path() + "/dialogs.log").c_str(), 1);
  }

  void systemScanPhases() {
    Volumes w;
    // Written anew whenever a search starts. It stays false if no search ran, so the later check
    // also proves that the hook was reached.
    bool searchPhaseSeen = false;
    tw::TScanStatus form(nullptr, [&](tw::TScanStatus& f, bool checkDuplicates) {
      // A failing QVERIFY in here leaves only the lambda. The test function goes on and makes its
      // own checks afterwards.
      QVERIFY(checkDuplicates);
      const auto during = [&] {
        searchPhaseSeen = f.searchStop()->isEnabled() && !f.importStop()->isEnabled() &&
                          !f.okButton()->isEnabled() && !f.cancelButton()->isEnabled() &&
                          !f.ignoreDuplicates()->isEnabled();
      };
      // When this returns the form still shows the import phase, so the two Stop buttons can be
      // checked for having changed places.
      tw::ImportSystemScan(w.Services(f.Stops(), during), f, checkDuplicates);
      QVERIFY(!f.searchStop()->isEnabled());
      QVERIFY(f.importStop()->isEnabled());
    });
    form.show();
    QVERIFY(form.okButton()->isEnabled() && !form.searchStop()->isEnabled() &&
            !form.importStop()->isEnabled());
    QVERIFY(form.ignoreDuplicates()->isChecked());
    // The whole scan runs inside this call, so the result and the rows can be read next without
    // waiting.
    form.OKBtnClick();
    QVERIFY(searchPhaseSeen);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.list()->topLevelItemCount(), 2);
    QCOMPARE(Text(form.list(), 0, 0), w.points[0]);
    QCOMPARE(Text(form.list(), 0, 1), std::string("*.mid"));
    QCOMPARE(Text(form.list(), 0, 2), std::string("Done"));
    // Two for vol1, t1.mid and sub/deep.MID, and one for vol2. The label and the bar below show
    // the sum, 3.
    QCOMPARE(Text(form.list(), 0, 4), std::string("2"));
    QCOMPARE(Text(form.list(), 1, 4), std::string("1"));
    QCOMPARE(form.foundLabel()->text(), QStringLiteral("3"));
    QCOMPARE(form.importBar()->value(), 3);
    QCOMPARE(w.lib.store->MyDB.LiveCount(), 3);
  }

  void systemScanSearchStopped() {
    Volumes w;
    // The click comes before the search thread starts, so the search finds its stop already set. A
    // click on a disabled button does nothing, so this also needs the search phase to have enabled
    // it.
    tw::TScanStatus form(nullptr, [&](tw::TScanStatus& f, bool checkDuplicates) {
      // Stop is pressed while the first volume is searched; what it found is imported.
      tw::ImportSystemScan(w.Services(f.Stops(), [&] { f.searchStop()->click(); }), f, checkDuplicates);
    });
    form.show();
    form.addAnyway()->setChecked(true);
    form.OKBtnClick();
    // A stopped scan ends as rejected even though the first volume's row reads "Done" and its
    // finds are kept.
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(Text(form.list(), 0, 2), std::string("Done"));
    QCOMPARE(Text(form.list(), 1, 2), std::string("Pending"));
    // How much is found before the stop takes hold depends on timing, so there is only an upper
    // bound: the 2 tunes of vol1. A third would mean that vol2 was searched too.
    QVERIFY(w.lib.store->MyDB.LiveCount() <= 2);
  }

  void driveScanOfAFolder() {
    Volumes w;
    // Added before the form is made, so that it can be looked for as the first item of the
    // category box.
    w.lib.cats.AddCategory("Rock");
    tw::TDriveScanFrm form(nullptr, &w.lib.cats, w.lib.artists,
                           [&](tw::TDriveScanFrm& f, const std::string& directory, bool checkDuplicates,
                               const tw::ScanEntries& e) {
                             tw::ImportDriveScan(w.Services(f.Stops()), f, directory, checkDuplicates,
                                                 e.categoryName, e.firstName, e.lastName);
                           });
    form.show();
    QCOMPARE(form.artistBox()->currentText(), QStringLiteral("<Select or enter an artist>"));
    QCOMPARE(form.categoryBox()->currentText(), QStringLiteral("<Select or enter a category>"));
    QCOMPARE(form.categoryBox()->itemText(0), QStringLiteral("Rock"));
    form.ShowFolder(w.points[0]);
    QCOMPARE(form.folderEdit()->text().toStdString(), w.points[0]);
    form.OKBtnClick();  // the prompts are no entries
    // The refused click leaves the dialog open with OK enabled, so the same form can be filled in
    // and sent again.
    QVERIFY(form.isVisible());
    QVERIFY(form.okButton()->isEnabled());
    // Typed as "Last, First". It reaches the callback split in two and is stored as "John Smith".
    // "Found" is a category the library does not have yet.
    form.artistBox()->setEditText(QStringLiteral("Smith, John"));
    form.categoryBox()->setEditText(QStringLiteral("Found"));
    form.OKBtnClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The chosen folder counts as well: vol1 and vol1/sub make 2, and each holds one tune.
    QCOMPARE(form.foldersEdit()->text(), QStringLiteral("2"));
    QCOMPARE(form.filesEdit()->text(), QStringLiteral("2"));
    QCOMPARE(form.importBar()->value(), 2);
    // On disk: the store opened again holds both, under the names given.
    w.lib.store->MyDB.Close();
    tw::TMyDB reopened;
    reopened.Open(w.lib.dir.slash() + "Music");
    QCOMPARE(reopened.LiveCount(), 2);
    // The library began empty, so the two imports have the keys 1 and 2. The record is made anew
    // in each round, so nothing from the first can pass for the second.
    for (int32_t key = 1; key <= 2; ++key) {
      tw::TTuneRec rec;
      QVERIFY(reopened.ReadByKey(rec, key));
      QCOMPARE(rec.CategoryName, std::string("Found"));
      QCOMPARE(rec.FullName, std::string("John Smith"));
    }
    // The box of the refused first click was never on screen, so its text is looked for in the
    // log.
    const std::string log = tw::testing::ReadBytes(dialogs_.path() + "/dialogs.log");
    QVERIFY(log.find("|4|0|Please enter a valid artist and category for scanned MIDIs") != std::string::npos);
  }

  // The prompts are the boxes' own texts: a click into one, or the focus coming back to it after a
  // refusal, selects the prompt, so that what is typed replaces it.
  void typingIntoAPromptReplacesIt() {
    Volumes w;
    ScanEntries scanned;
    tw::TDriveScanFrm form(nullptr, &w.lib.cats, w.lib.artists,
                           [&](tw::TDriveScanFrm&, const std::string&, bool, const tw::ScanEntries& e) {
                             // Nothing is scanned here. The callback only keeps the entries so
                             // that they can be compared after the dialog closes.
                             scanned = e;
                           });
    form.show();
    // Key events below go to the application's focus widget, which exists only while a window is
    // active.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OKBtnClick();  // both prompts refused: the focus goes to the artist
    QTRY_VERIFY(form.artistBox()->hasFocus());
    // Focus and selection may arrive through the event loop, hence the retries. Without the
    // selection the typed text would be added to the prompt and the next comparison would fail.
    QTRY_COMPARE(form.artistBox()->lineEdit()->selectedText(), form.artistBox()->currentText());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Scanner"));
    QCOMPARE(form.artistBox()->currentText(), QStringLiteral("Scanner"));
    // A click into the middle of the category's prompt.
    QLineEdit* category = form.categoryBox()->lineEdit();
    // A mouse press normally sets the cursor and drops the selection, so the prompt has to be
    // selected after the press has been handled.
    QTest::mouseClick(category, Qt::LeftButton, {}, category->rect().center());
    QTRY_VERIFY(form.categoryBox()->hasFocus());
    QTRY_COMPARE(category->selectedText(), QStringLiteral("<Select or enter a category>"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Scanned"));
    QCOMPARE(form.categoryBox()->currentText(), QStringLiteral("Scanned"));
    // A name typed there once is the user's text: a later click places the cursor as usual.
    QTest::mouseClick(form.artistBox()->lineEdit(), Qt::LeftButton, {}, {2, category->height() / 2});
    // The click on the artist box just before takes the focus away, so this one enters the
    // category box afresh, as the click on the prompt did.
    QTest::mouseClick(category, Qt::LeftButton, {}, {2, category->height() / 2});
    // Lets a selection that was put off to the event loop happen first. Otherwise the check that
    // nothing is selected could pass too early.
    QTest::qWait(0);
    QVERIFY(!category->hasSelectedText());
    form.OKBtnClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(scanned.categoryName, std::string("Scanned"));
    // A single word without a comma is taken as the last name.
    QCOMPARE(scanned.lastName, std::string("Scanner"));
  }

  // Deep folders keep their whole names in the tree: it scrolls sideways instead of cutting them.
  void deepFolderNamesAreShownWhole() {
    Volumes w;
    std::string deep = w.points[0];
    for (const char* name : {"Music", "Genre", "Artist", "Recordings of the later years", "Live",
                             "A rather long folder name at the bottom"})
      deep += std::string("/") + name;
    // Put wants a path relative to the library's folder, so that folder's prefix is cut off again.
    w.lib.Put(deep.substr(w.lib.dir.slash().size()) + "/x.mid", Smf(1, 60));
    tw::TDriveScanFrm form(nullptr, &w.lib.cats, w.lib.artists, {});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.ShowFolder(deep);
    auto* tree = form.findChild<QTreeView*>();
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    const QModelIndex leaf = model->index(QString::fromStdString(deep));
    // A row has a rectangle only when all its ancestors are expanded, so the walk goes from the
    // leaf's parent up to the root.
    for (QModelIndex i = leaf.parent(); i.isValid(); i = i.parent()) tree->expand(i);
    tree->scrollTo(leaf);
    const QString name = model->fileName(leaf);
    // visualRect counts from the visible edge, so the scroll offset is added to get the place
    // within the column. With a left edge of 120, an offset of 80 and a name 300 wide, the column
    // must be at least 500 wide.
    const auto wholeNameFits = [&] {
      const QRect row = tree->visualRect(leaf);
      return row.isValid() && tree->columnWidth(0) >= row.left() + tree->horizontalScrollBar()->value() +
                                                          tree->fontMetrics().horizontalAdvance(name);
    };
    // QFileSystemModel reads folders on another thread, so the row and its width may come only
    // after some turns of the event loop.
    QTRY_VERIFY(wholeNameFits());
    QVERIFY(tree->columnWidth(0) > tree->viewport()->width());
    QTRY_VERIFY(tree->horizontalScrollBar()->isVisible());
    QVERIFY(tree->horizontalScrollBar()->maximum() > 0);
  }

  // The folder scanned is the tree's current item, however it was reached: here by the keyboard.
  void folderReachedByKeyboardIsTheOneScanned() {
    Volumes w;
    w.lib.Put("vol1/other/x.mid", Smf(1, 71));
    std::string scanned;
    tw::TDriveScanFrm form(nullptr, &w.lib.cats, w.lib.artists,
                           [&](tw::TDriveScanFrm&, const std::string& directory, bool, const tw::ScanEntries&) {
                             scanned = directory;
                           });
    form.show();
    form.ShowFolder(w.points[0]);
    auto* tree = form.findChild<QTreeView*>();
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Right);
    // Right expands the folder, and its children arrive later. Down pressed before that would have
    // no child to go to. The count is 2, sub and other, because the tune t1.mid is not listed.
    QTRY_COMPARE(model->rowCount(tree->currentIndex()), 2);
    QTest::keyClick(tree, Qt::Key_Down);
    const std::string folder = model->filePath(tree->currentIndex()).toStdString();
    // Either child will do, so the test does not rest on the order in which the tree lists them.
    QVERIFY(folder == w.points[0] + "/sub" || folder == w.points[0] + "/other");
    QCOMPARE(form.folderEdit()->text().toStdString(), folder);
    form.artistBox()->setEditText(QStringLiteral("Smith, John"));
    form.categoryBox()->setEditText(QStringLiteral("Found"));
    form.OKBtnClick();
    QCOMPARE(scanned, folder);
  }

  void scanDateInTheLocalesShortForm() {
    // The 17th cannot be a month, so day and month in the wrong order would show.
    const QDate day(2026, 12, 17);
    const struct {
      const char* locale;
      const char* text;
    } cases[] = {{"en_US.UTF-8", "12/17/26"}, {"de_DE.UTF-8", "17.12.26"}, {"C", "17 Dec 2026"}};
    for (const auto& c : cases) {
      ::setenv("LC_ALL", c.locale, 1);
      QCOMPARE(tw::ScanDateText(day), std::string(c.text));
    }
    ::unsetenv("LC_ALL");
  }

  void driveBoxNotReady() {
    const std::string mountInfo = dialogs_.path() + "/mountinfo";
    tw::testing::WriteBytes(mountInfo,
                            "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:2 / /data rw - xfs /dev/sda2 rw\n");
    ::setenv("TUNEWRIGHT_MOUNTINFO", mountInfo.c_str(), 1);
    tw::testing::FakeMessageBox box;
    // The box reads the volumes while it is being made, so the variable is needed only around this
    // line. The count of 2 afterwards shows that it keeps them.
    tw::TDriveBox drives(nullptr, &box);
    ::unsetenv("TUNEWRIGHT_MOUNTINFO");
    QCOMPARE(drives.count(), 2);
    // The folder lies under "/" and not under "/data", so the root volume is the one shown.
    drives.ShowVolumeOf("/home/me");
    QCOMPARE(drives.currentText(), QStringLiteral("/"));
    std::string chosen;
    drives.onDriveChosen = [&](const std::string& mount) { chosen = mount; };
    bool ready = false;
    // The flag is captured by reference, so setting it later changes the answer of the same box.
    drives.isReady = [&](const std::string&) { return ready; };
    box.answers = {tw::mrOk, tw::mrCancel};  // try again, then give up
    // setCurrentIndex does not emit activated, which stands for a choice by the user, so the
    // signal is sent by hand.
    drives.setCurrentIndex(1);
    emit drives.activated(1);
    QCOMPARE(box.shown.size(), size_t{2});
    QCOMPARE(box.shown[0].text, std::string("/data: is not ready.  Insert disk!"));
    // Giving up puts the box back on the volume it showed before, and onDriveChosen is not called.
    QCOMPARE(drives.currentIndex(), 0);
    QVERIFY(chosen.empty());
    ready = true;
    drives.setCurrentIndex(1);
    emit drives.activated(1);
    QCOMPARE(chosen, std::string("/data"));
  }

 private:
  // Lives as long as the test object, so the log's path in the environment stays valid through all
  // the tests.
  tw::testing::TempDir dialogs_;
};

QTEST_MAIN(ScanDialogsTest)
#include "scandialogs_wtest.moc"
