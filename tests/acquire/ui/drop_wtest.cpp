// Files dropped on the main window reach the store; other URLs in the same drop do not.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include "../acquire_fixtures.h"
#include "acquire/ui/droptarget.h"

using tw::testing::Library;
using tw::testing::Smf;

namespace {

// A drag that enters the window and is dropped there; whether both were taken.
bool EnterAndDrop(QWidget& window, const QMimeData& mime) {
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // Clears the accepted flag, so that a set flag after sendEvent can only come from whoever
  // handled the event.
  enter.ignore();
  QApplication::sendEvent(&window, &enter);
  // As in a real drag, a widget that refuses the enter event gets no drop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

}  // namespace

// Each test builds its own Library, window and TDropTarget and sends the events straight to the
// window, so no mouse or window manager takes part and nothing stored by one test is seen by the
// next.
class DropTest : public QObject {
  Q_OBJECT

 private slots:
  void twoLocalFilesAndAWebAddress() {
    Library lib;
    const int32_t jazz = lib.cats.AddCategory("Jazz");
    QWidget window;
    std::vector<std::string> statuses;
    tw::TDropTarget::Wiring wiring;
    wiring.importer = lib.importer.get();
    wiring.lists = lib.lists.get();
    // The target asks for the category through this callback; both stored tunes must come out
    // under "Jazz".
    wiring.activeCategoryKey = [&] { return jazz; };
    wiring.progress.status = [&](const std::string& s) { statuses.push_back(s); };
    new tw::TDropTarget(&window, wiring);
    // A plain QWidget does not accept drops, so constructing the target must have switched this
    // on.
    QVERIFY(window.acceptDrops());

    const std::string first = lib.Put("drop/first_take.live.mid", Smf(1, 60));
    const std::string second = lib.Put("drop/with blanks [2].mid", Smf(2, 61));
    QMimeData mime;
    // The web address stands between the two files, so passing over it must not end the import
    // before the second file.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                  QUrl(QStringLiteral("http://example.com/c.mid")),
                  QUrl::fromLocalFile(QString::fromStdString(second))});

    QVERIFY(EnterAndDrop(window, mime));

    QCOMPARE(lib.store->MyDB.LiveCount(), 2);
    // The title comes from the file name: "first_take.live.mid" loses everything from its first
    // dot and its underscore becomes a blank. The blanks and brackets of the second name stay.
    QCOMPARE(lib.Tune(1).Title, std::string("first take"));
    QCOMPARE(lib.Tune(2).Title, std::string("with blanks [2]"));
    for (int32_t key : {1, 2}) {
      QCOMPARE(lib.Tune(key).CategoryName, std::string("Jazz"));
      QCOMPARE(lib.Tune(key).FullName, std::string("Unknown"));
    }
    QCOMPARE(lib.Tune(2).Origin, second);
    // The web address is not counted as a file left out, so the last text is a bare "Done".
    QCOMPARE(statuses, (std::vector<std::string>{"Importing drag/drop files...", "Done"}));
  }

  // What a drop leaves out is told on the status line, in the words the file dialog's batch uses.
  void aMixedDropTellsWhatWasNotAdded() {
    Library lib;
    QWidget window;
    std::vector<std::string> statuses;
    tw::TDropTarget::Wiring wiring;
    wiring.importer = lib.importer.get();
    wiring.lists = lib.lists.get();
    wiring.progress.status = [&](const std::string& s) { statuses.push_back(s); };
    new tw::TDropTarget(&window, wiring);
    QMimeData mime;
    QList<QUrl> urls;
    // Four local files, of which the plain one and the one wrapped by Rmid are stored: 4 less 1
    // damaged less 1 that is not MIDI leaves the 2 checked below.
    for (const std::string& path :
         {lib.Put("drop/good.mid", Smf(1, 60)), lib.Put("drop/riff.mid", tw::testing::Rmid(Smf(1, 61))),
          lib.Put("drop/damaged.mid", tw::testing::DamagedSmf()), lib.Put("drop/notes.txt", "just words")})
      urls << QUrl::fromLocalFile(QString::fromStdString(path));
    mime.setUrls(urls);
    QVERIFY(EnterAndDrop(window, mime));
    QCOMPARE(lib.store->MyDB.LiveCount(), 2);
    QCOMPARE(statuses, (std::vector<std::string>{"Importing drag/drop files...",
                                                 "Done: 2 of 4 files not added (1 damaged, 1 not MIDI)"}));
    // Files left out are told on the status line alone; nothing may have gone to lib.box.
    QVERIFY(lib.box.shown.empty());
  }

  void aDropWithoutLocalFilesIsRefused() {
    Library lib;
    QWidget window;
    tw::TDropTarget::Wiring wiring;
    wiring.importer = lib.importer.get();
    wiring.lists = lib.lists.get();
    new tw::TDropTarget(&window, wiring);
    QMimeData mime;
    mime.setUrls({QUrl(QStringLiteral("https://example.com/a.mid"))});
    // Sent by hand instead of through EnterAndDrop, whose false result would not tell whether the
    // enter or the drop was refused.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(&window, &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(lib.store->MyDB.LiveCount(), 0);
  }
};

QTEST_MAIN(DropTest)
#include "drop_wtest.moc"
