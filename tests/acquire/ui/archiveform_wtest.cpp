// Cancel in the archive dialog stops the import before its next entry and keeps what was stored.
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <functional>

#include "../acquire_fixtures.h"
#include "../../app/ui/drop_events.h"
#include "acquire/ui/archiveform.h"
#include "acquire/ui/droptarget.h"

using tw::testing::BuildZip;
using tw::testing::Library;
using tw::testing::Smf;
using tw::testing::ZipEntry;

class ArchiveFormTest : public QObject {
  Q_OBJECT

  struct Setup {
    Library lib;
    tw::TArchiveForm form{nullptr};
    std::unique_ptr<tw::TuneImporter> importer;
    std::string zip;
    Setup() {
      tw::ImportServices s;
      s.store = lib.storeTarget.get();
      s.lists = lib.lists.get();
      s.appDir = lib.dir.slash();
      s.tempZipsDir = lib.tempZips;
      s.archiveDialog = &form;
      importer = std::make_unique<tw::TuneImporter>(s);
      std::vector<ZipEntry> entries;
      for (int i = 0; i < 8; ++i) entries.push_back({"t" + std::to_string(i) + ".mid", Smf(1, char(40 + i))});
      zip = lib.dir.file("eight.zip");
      BuildZip(zip, entries);
    }
    tw::ImportResult Import() {
      tw::ImportRequest r;
      r.fileName = r.origin = zip;
      r.title = "eight.zip";
      r.categoryName = "Windows default";
      r.quiet = true;
      return importer->ImportFile(r);
    }
  };

 private slots:
  void cancelBeforeTheFirstEntry() {
    Setup s;
    QTimer::singleShot(0, s.form.cancelButton(), &QPushButton::click);
    const tw::ImportResult r = s.Import();
    QCOMPARE(r.text, std::string("Import cancelled"));
    QVERIFY(r.keys.empty());
    QCOMPARE(s.lib.store->MyDB.LiveCount(), 0);
    QVERIFY(!s.form.isVisible());
  }

  void cancelDuringTheImport() {
    Setup s;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (s.form.importProgress()->value() >= 2) s.form.cancelButton()->click();
    });
    poll.start(0);
    const tw::ImportResult r = s.Import();
    QCOMPARE(r.text, std::string("OK"));
    QVERIFY(r.keys.size() >= 2 && r.keys.size() < 8);
    QCOMPARE(s.lib.store->MyDB.LiveCount(), static_cast<int32_t>(r.keys.size()));
  }

  // Escape and the window's close button are Cancel: the dialog must not go while the import runs
  // on unseen to the end. The archive is dropped on a window, and the status line at the end says
  // that its import was cancelled and how many of its tunes were added.
  void escapeAndCloseAreCancel() {
    const struct {
      const char* name;
      std::function<void(QWidget&)> leave;
    } ways[] = {
        {"Escape", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close button", [](QWidget& w) { w.close(); }},
    };
    for (const auto& way : ways) {
      Setup s;
      bool left = false;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!left && s.form.importProgress()->value() >= 2) {
          left = true;
          way.leave(s.form);
        }
      });
      poll.start(0);
      QWidget window;
      std::vector<std::string> statuses;
      tw::TDropTarget::Wiring wiring;
      wiring.importer = s.importer.get();
      wiring.lists = s.lib.lists.get();
      wiring.progress.status = [&](const std::string& text) { statuses.push_back(text); };
      new tw::TDropTarget(&window, wiring);
      QMimeData dropped;
      dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(s.zip))});
      QVERIFY2(tw::testing::DropOn(&window, QPoint(5, 5), &dropped), way.name);
      QVERIFY2(left, way.name);
      const int32_t added = s.lib.store->MyDB.LiveCount();
      QVERIFY2(added >= 2 && added < 8, way.name);
      QCOMPARE(statuses.back(), "Cancelled: " + std::to_string(added) + " of 8 tunes of the archive added");
      QVERIFY2(!s.form.isVisible(), way.name);
    }
  }

  // A title and a close button: nothing that would minimise or maximise the modal run out of sight.
  void noMinimiseOrMaximiseButton() {
    tw::TArchiveForm form{nullptr};
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  }
};

QTEST_MAIN(ArchiveFormTest)
#include "archiveform_wtest.moc"
