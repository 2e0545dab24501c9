// The web window offscreen against a local web server: harvest, the first find's tab switch, drops
// into the queue with their dialog, trash and the Go rule's error box.
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <sys/stat.h>

#include "../../support/fake_messagebox.h"
#include "../../support/temp_dir.h"
#include "acquire/ui/fdinfo.h"
#include "acquire/ui/webform.h"
#include "acquire/ui/webviewer.h"
#include "patience.h"
#include "web_server.h"

using tw::TWebForm;
using tw::testing::TempDir;
using tw::testing::WebServer;

namespace {

QStringList L(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* s : items) out << QString::fromUtf8(s);
  return out;
}

// Top-level items are read in their present order, so sorting a list changes the result.
QStringList Column(const QTreeWidget* list, int column) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
  return out;
}

// Links are matched by their ending because the server's address comes before the path. The
// earlier selection is dropped, and a link that matches no row passes silently, so callers check
// what came of it.
void SelectRows(QTreeWidget* list, const QStringList& links, int linkColumn) {
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    for (const QString& l : links) {
      if (item->text(linkColumn).endsWith(l)) item->setSelected(true);
    }
  }
}

// What a mouse drag from the found list onto the queue ends in.
bool DropOnQueue(TWebForm& form) {
  // Has to come before the events: the queue decides by where the drag began. The mime data is
  // empty and plays no part.
  form.FFStartDrag();
  QMimeData mime;
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.queueList()->viewport(), &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // Cleared so that an accepted event afterwards can only be the work of the queue's handler.
  drop.ignore();
  QApplication::sendEvent(form.queueList()->viewport(), &drop);
  form.FFEndDrag();
  return drop.isAccepted();
}

}  // namespace

// Qt Test runs all the slots on one object, so the artist, category, answer and dialog count carry
// over from test to test. init renews only the server and the recorded boxes.
class WebFormTest : public QObject {
  Q_OBJECT

 private:
  // Declared before the server, whose request log lies in it, so that the folder is removed after
  // the server has gone.
  TempDir dir;
  std::unique_ptr<WebServer> server;
  tw::testing::FakeMessageBox box;
  QString artist = QStringLiteral("Smith, John");
  QString category = QStringLiteral("Jazz");
  int answer = QDialog::Accepted;
  // Never set back to zero. The tests that compare it rely on no earlier test having opened the
  // dialog.
  int dialogs = 0;
  QSize dialogSize;

  std::unique_ptr<TWebForm> MakeForm() {
    tw::WebFormWiring w;
    w.tempTrashDir = dir.path();
    w.box = &box;
    // Stands in for running the dialog: it fills in the entries and returns the answer at once.
    // They are read from the fields at the time of the drop, so a test can change them between two
    // drops on the same form.
    w.runInfoDialog = [this](tw::TFDInfo& d) {
      ++dialogs;
      dialogSize = d.size();
      d.artistBox()->setEditText(artist);
      d.categoryBox()->setEditText(category);
      return answer;
    };
    w.openExternal = [](const QString&) { return false; };
    return std::make_unique<TWebForm>(std::move(w));
  }

  // Goes to a page of the local server and waits until it is loaded. If the wait times out, only
  // this helper returns and the calling test goes on.
  void Load(TWebForm& form, const std::string& path) {
    form.addressBox()->setText(QString::fromStdString(server->url(path)));
    form.GoGetClick();
    QTRY_VERIFY(!form.viewer()->Loading());
  }

 private slots:
  void init() {
    server = std::make_unique<WebServer>(dir.file("requests.log"));
    box.shown.clear();
  }
  void cleanup() { server.reset(); }

  void harvestListsEachMidiLinkOnceAndTurnsToDownloadsOnce() {
    auto form = MakeForm();
    form->show();
    QCOMPARE(form->pages()->currentIndex(), 0);
    Load(*form, "/p1.html");
    const QStringList links = Column(form->foundList(), 3);
    QStringList paths;
    // Only the paths are compared, since the address in front of them is the server's.
    for (const QString& l : links) paths << QUrl(l).path();
    QCOMPARE(paths, L({"/ok.mid", "/sub/e.mid", "/r1.mid", "/r2.mid", "/missing.mid", "/file.mid",
                                 "/pack.zip"}));
    QCOMPARE(Column(form->foundList(), 1).first(), QStringLiteral("ok"));
    QCOMPARE(Column(form->foundList(), 2).last(), QStringLiteral("ZIP"));
    QCOMPARE(form->pages()->currentIndex(), 1);
    // Turned back by hand, so that a second switch would be seen after the next load.
    form->pages()->setCurrentIndex(0);
    Load(*form, "/p2.html");
    QCOMPARE(form->foundList()->topLevelItemCount(), 8);  // slow.mid is new; ok.mid was seen
    QCOMPARE(form->pages()->currentIndex(), 0);          // the switch happens once
    // A trashed link is listed again when its page comes back.
    form->FFStartDrag();
    SelectRows(form->foundList(), L({"/slow.mid"}), 3);
    // The trash takes the rows selected in the found list, for which a drag from that list was
    // begun above. The list falls from 8 to 7.
    form->TrashFileDragDrop();
    QCOMPARE(form->foundList()->topLevelItemCount(), 7);
    // Of the links on this page only the trashed one comes back, making 8. ok.mid is still listed
    // and is not added twice.
    Load(*form, "/p2.html");
    QCOMPARE(form->foundList()->topLevelItemCount(), 8);
  }

  void dropsQueueNewRowsAndCancelRemovesOnlyThose() {
    auto form = MakeForm();
    form->show();
    Load(*form, "/p1.html");
    SelectRows(form->foundList(), L({"/ok.mid", "/sub/e.mid"}), 3);
    QVERIFY(DropOnQueue(*form));
    QCOMPARE(dialogs, 1);
    QVERIFY2(dialogSize.width() >= 349 && dialogSize.height() >= 124, "smaller than its design");
    // "Smith, John" from the dialog is shown first name first.
    QCOMPARE(Column(form->queueList(), 2), L({"John Smith", "John Smith"}));
    QCOMPARE(Column(form->queueList(), 1), L({"Jazz", "Jazz"}));
    QVERIFY(form->downloadButton()->isEnabled());

    answer = QDialog::Rejected;
    // ok is queued already, while r1 and missing are new. Cancel takes back those two and leaves
    // the earlier ok and e, so the count stays 2.
    SelectRows(form->foundList(), L({"/ok.mid", "/r1.mid", "/missing.mid"}), 3);
    QVERIFY(DropOnQueue(*form));
    QCOMPARE(dialogs, 2);  // the dialog opens also when some rows were queued already
    QCOMPARE(form->queueList()->topLevelItemCount(), 2);
    QCOMPARE(Column(form->queueList(), 3), L({"ok", "e"}));

    answer = QDialog::Accepted;
    // Entries of nothing but spaces count as empty and are replaced by "Various" and "Unknown".
    artist = category = QStringLiteral("  ");
    SelectRows(form->foundList(), L({"/r1.mid"}), 3);
    QVERIFY(DropOnQueue(*form));
    QCOMPARE(Column(form->queueList(), 2).last(), QStringLiteral("Various"));
    QCOMPARE(Column(form->queueList(), 1).last(), QStringLiteral("Unknown"));

    // A drag that did not start in the found list is refused by the queue.
    QMimeData mime;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    // Marks the drag as coming from the queue itself. The same drop event that was taken before is
    // now refused, and the dialog count stays at 3.
    form->FSStartDrag();
    QApplication::sendEvent(form->queueList()->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(dialogs, 3);
    form->queueList()->clearSelection();
    // Row 0 is ok, so e and r1 remain.
    form->queueList()->topLevelItem(0)->setSelected(true);
    form->TrashFile2DragDrop();
    QCOMPARE(Column(form->queueList(), 3), L({"e", "r1"}));
  }

  // An address typed without its scheme is a web address; another scheme is refused, saying why.
  void goTakesAddressesWithoutSchemeAndRefusesOtherSchemesWithABox() {
    auto form = MakeForm();
    for (const char* other : {"file:///etc/hostname", "ftp://127.0.0.1/a.mid"}) {
      form->addressBox()->setText(QString::fromUtf8(other));
      form->GoGetClick();
      QVERIFY(box.texts() ==
              std::vector<std::string>{"Invalid URL: only http:// and https:// addresses can be shown."});
      // The texts are compared as a whole list, so the box of the first address must be gone
      // before the second is tried.
      box.shown.clear();
      QCOMPARE(form->viewer()->GetLinkCount(), 0);
    }
    const std::string typed = server->url("/p2.html").substr(std::string("http://").size());
    form->addressBox()->setText(QString::fromStdString(typed));
    form->GoGetClick();
    QTRY_VERIFY(!form->viewer()->Loading());
    QVERIFY(box.texts().empty());
    QCOMPARE(form->viewer()->PageURL(), QString::fromStdString(server->url("/p2.html")));
    QCOMPARE(form->viewer()->GetLinkCount(), 2);
  }

  void onlyMailAndFtpLinksGoToTheDesktop() {
    std::vector<QString> opened;
    tw::WebFormWiring w;
    w.box = &box;
    w.openExternal = [&](const QString& url) {
      opened.push_back(url);
      return false;  // no program for it: the box says so
    };
    TWebForm form(std::move(w));
    struct Case {
      const char* url;
      bool desktop;
    };
    // Only the scheme at the start counts, in either case. The last two addresses have "mailto:"
    // and "ftp:" further in and must not go to the desktop.
    for (const Case c : {Case{"mailto:someone@example.com", true}, Case{"FTP://files.example/a.mid", true},
                         Case{"file:///x.sh#mailto:", false}, Case{"http://h/ftp:x.mid", false}}) {
      QString url = QString::fromUtf8(c.url);
      bool cancel = false;
      // The signal hands cancel over by reference and its slot runs within the emit, so the answer
      // can be read on the next line.
      emit form.viewer()->DoClickURL(url, cancel);
      QCOMPARE(cancel, c.desktop);
    }
    QCOMPARE(opened.size(), size_t(2));
    QVERIFY(box.texts() ==
            (std::vector<std::string>{"Your system has no default application for url: mailto:someone@example.com",
                                      "Your system has no default application for url: FTP://files.example/a.mid"}));
  }

  void aMailLinkNoProgramTakesShowsTheBox() {
    // The desktop's opener starts, says "no method available" and fails.
    TempDir bin;
    const std::string opened = bin.file("opened");
    // The script appends its first argument to a file, so the test can see later what it was
    // called with, and how often.
    tw::testing::WriteBytes(bin.file("xdg-open"), "#!/bin/sh\necho \"$1\" >> '" + opened +
                                                    "'\necho 'xdg-open: no method available' >&2\nexit 3\n");
    ::chmod(bin.file("xdg-open").c_str(), 0755);
    const QByteArray path = qgetenv("PATH");
    // Put in front of the old path, so that this xdg-open is found before the system's own. The
    // old value is set again once the box has come.
    qputenv("PATH", QByteArray::fromStdString(bin.path()) + ":" + path);
    // openExternal is left unset here, so the window uses its own way of opening a link.
    tw::WebFormWiring w;
    w.box = &box;
    TWebForm form(std::move(w));
    QString url = QStringLiteral("mailto:someone@example.com");
    bool cancel = false;
    emit form.viewer()->DoClickURL(url, cancel);
    // The click is cancelled at once. The failure is known only when the opener has exited, so the
    // box is waited for separately.
    QVERIFY(cancel);
    QTRY_VERIFY_WITH_TIMEOUT(!box.texts().empty(), 30000);
    qputenv("PATH", path);
    QVERIFY(box.texts() ==
            std::vector<std::string>{"Your system has no default application for url: mailto:someone@example.com"});
    QCOMPARE(tw::testing::ReadBytes(opened), std::string("mailto:someone@example.com\n"));
  }

  void windowOpensCentredWithItsHintsSplit() {
    tw::WebFormWiring w;
    w.box = &box;
    TWebForm form(std::move(w));
    const QRect area = form.screen()->availableGeometry();
    // Centres are whole pixels, so odd sizes can put them slightly apart. A distance of 2, across
    // and down together, is allowed.
    QVERIFY2((form.geometry().center() - area.center()).manhattanLength() <= 2, "not centred on the screen");
    auto* go = form.findChild<QWidget*>(QStringLiteral("GoGet"));
    QVERIFY(go);
    QCOMPARE(form.addressBox()->toolTip(), QStringLiteral("URL"));
    QCOMPARE(go->toolTip(), QStringLiteral("Go"));
    // The long part shows in the window's status bar while the pointer is over the control.
    QStatusTipEvent tip(go->statusTip());
    QApplication::sendEvent(go, &tip);
    QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Go to URL"));
    // An empty tip is what Qt sends when the pointer leaves, and it clears the message.
    QStatusTipEvent gone{QString()};
    QApplication::sendEvent(go, &gone);
    QVERIFY(form.statusBar()->currentMessage().isEmpty());
    QStatusTipEvent address(form.addressBox()->statusTip());
    QApplication::sendEvent(form.addressBox(), &address);
    QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Type in address of Web location"));
  }

  void enterInTheArtistBoxMovesToCategoriesAndEnterThereAccepts() {
    // The dialog works without a parent and without lists to fill its boxes from.
    tw::TFDInfo dialog(nullptr, nullptr, nullptr);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.artistBox()->setFocus();
    QTRY_VERIFY(dialog.artistBox()->hasFocus());
    // The keys go where a keyboard sends them: to the widget with the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Smith, John"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Zero is also the value of Rejected, so the result alone would not tell an open dialog from a
    // cancelled one. Hence the check that it is visible.
    QVERIFY2(dialog.isVisible() && dialog.result() == 0, "Enter in Artists closed the dialog");
    QVERIFY(dialog.categoryBox()->hasFocus());
    // Selects what the box already holds, so that the typed text replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Jazz"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.artistBox()->currentText(), QStringLiteral("Smith, John"));
    QCOMPARE(dialog.categoryBox()->currentText(), QStringLiteral("Jazz"));
  }

  void viewerShowsAnErrorPageForWhatIsNoPageAndNeverReadsLocalFiles() {
    auto form = MakeForm();
    for (const char* path : {"/pack.zip", "/missing.mid", "/file.mid", "/ok.mid"}) {
      // The good page is loaded again before each bad one, so the fall from 11 links to 0 is seen
      // every time.
      Load(*form, "/p1.html");
      QCOMPARE(form->viewer()->GetLinkCount(), 11);  // mailto: and file: are no web links
      Load(*form, path);
      QVERIFY2(form->viewer()->toPlainText().contains(QStringLiteral("The page cannot be shown")), path);
      QCOMPARE(form->viewer()->GetLinkCount(), 0);
    }
    // Four loads of the same page have added nothing to the 7 found links, and the error pages
    // have removed none.
    QCOMPARE(form->foundList()->topLevelItemCount(), 7);  // the lists keep what they had
    QVERIFY(box.texts().empty());
  }

  // The window may go at any moment of a page load, while the loader makes the page's document above
  // all: the viewer waits for that document, which goes with it on its own thread, and no loader hands
  // a page to it afterwards (the sanitizer build sees what is freed, leaked or used too late).
  void aWindowGoingAtAnyMomentOfAPageLoadLeavesNothingBehind() {
    // Each round lets the load run one step of about 2 ms longer, from none at all to 39, so the
    // window is destroyed at a different moment each time. A load that finishes sooner ends the
    // waiting.
    for (int spins = 0; spins < 40; ++spins) {
      tw::WebFormWiring w;
      w.box = &box;
      auto form = std::make_unique<TWebForm>(std::move(w));
      form->addressBox()->setText(QString::fromStdString(server->url("/hostile-list.html")));
      form->GoGetClick();
      for (int i = 0; i < spins && form->viewer()->Loading(); ++i) {
        QThread::msleep(2);
        QCoreApplication::processEvents();
      }
      form.reset();
      // Handles what was still queued when the window went, so that a late delivery shows up in
      // this round.
      QCoreApplication::processEvents();
    }
    QVERIFY(box.texts().empty());
  }

  // While a file is fetched, "Current" names it from its start, however long the names are.
  void downloadRunsOnTheWorkerAndCancelKeepsTheRest() {
    auto form = MakeForm();
    std::vector<std::string> imported;
    form->show();
    Load(*form, "/p2.html");
    SelectRows(form->foundList(), L({"/slow.mid", "/ok.mid"}), 3);
    const QString shortArtist = artist;
    // Long enough to overflow the field. The field artist is shared with the other tests, so it is
    // set back right after the drop.
    artist = QStringLiteral("Featherstonehaugh-Cholmondeley, Bartholomew Maximilian Augustus");
    QVERIFY(DropOnQueue(*form));
    artist = shortArtist;
    // Downloads start from the top row, and the slow file must be first so that there is time to
    // cancel it.
    form->queueList()->sortItems(3, Qt::DescendingOrder);  // slow before ok
    form->downLoadClick();
    QVERIFY(!form->downloadButton()->isEnabled());
    // Once the server has logged the request, the fetch is known to be under way, and the cancel
    // below hits a running download.
    QTRY_VERIFY(!server->Requests().empty() && server->Requests().back() == "/slow.mid");
    QLineEdit* current = form->findChild<QLineEdit*>(QStringLiteral("DName"));
    QVERIFY(current->text().contains(QStringLiteral("Featherstonehaugh-Cholmondeley")));
    // Makes sure that the text does not fit. Otherwise the next check would hold wherever the
    // cursor stood.
    QVERIFY(current->fontMetrics().horizontalAdvance(current->text()) > current->width());
    // The character at the field's left edge is the text's first.
    QCOMPARE(current->cursorPositionAt({1, current->height() / 2}), 0);
    form->EndDownLoadClick();
    QTRY_VERIFY_WITH_TIMEOUT(form->ThreadEnded(), tw::testing::Patience(30000));
    // Waited for separately, since the window may learn of the thread's end only through its event
    // loop.
    QTRY_VERIFY(form->downloadButton()->isEnabled());
    QCOMPARE(Column(form->doneList(), 1), L({"Download canceled"}));
    // The cancelled file has left the queue for the done list. The one not yet begun stays and can
    // be downloaded later.
    QCOMPARE(Column(form->queueList(), 3), L({"ok"}));
    QVERIFY(box.texts().empty());
  }
};

QTEST_MAIN(WebFormTest)
#include "webform_wtest.moc"
