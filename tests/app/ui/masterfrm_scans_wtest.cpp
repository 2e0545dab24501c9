// The scans in the main window: where their commands are, and a request handed over while a scan
// runs waits for the scan and runs after it.
#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "../process/library_fixture.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "patience.h"
#include "platform/appdir.h"
#include "store/tdmm2.h"

namespace tw {

// Runs a system scan over a small made-up volume and hands over one more file while it is under
// way. The environment variables are set before the window is made, and the window must finish its
// start-up before the scan is triggered. The store then tells the order: the record with the
// highest key must be the handed-over file.
class MasterScansTest : public QObject {
  Q_OBJECT

  testing::TempDir dir_;

 private slots:
  void initTestCase() {
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(dir_.file("dialogs.log")));
    qputenv("TUNEWRIGHT_ANSWERS", "1");  // the system scan dialog: OK
  }

  void handOverDuringAScanRunsAfterIt() {
    const std::string volume = dir_.file("volume");
    // The names cover the top folder, a subfolder and an upper-case extension; the scan must find
    // all three for the count below to reach 4.
    for (const char* name : {"a.mid", "b/c.mid", "b/d.MID"}) {
      std::filesystem::create_directories(std::filesystem::path(volume + "/" + name).parent_path());
      testing::WriteBytes(volume + "/" + name, testing::TinyMidi());
    }
    const std::string extra = dir_.file("extra.mid");
    testing::WriteBytes(extra, testing::TinyMidi());
    testing::WriteBytes(dir_.file("mountinfo"), "5 1 0:88 / " + volume + " rw - ext4 /dev/fixture rw\n");
    qputenv("TUNEWRIGHT_MOUNTINFO", QByteArray::fromStdString(dir_.file("mountinfo")));

    const std::string lib = dir_.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    testing::WriteBytes(lib + "Tunewright.ini",
                        "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
    TMasterFrm frm(lib, {});
    QVERIFY(frm.FormCreate("/bin/tw"));
    frm.show();
    // The start-up keeps the window busy too, so without this wait the busy check below could pass
    // without a scan.
    QVERIFY(QTest::qWaitFor([&] { return frm.core().startupComplete(); }, testing::Patience(30000)));

    // File menu: Open, then the two scans; the tool row: Load, Scan system, Web, Scan drive.
    auto* file = frm.findChild<QMenu*>(QStringLiteral("File1"));
    QVERIFY(file);
    QStringList names;
    for (QAction* a : file->actions()) names << a->objectName();
    const qsizetype open = names.indexOf(QStringLiteral("GetLocal2"));
    QVERIFY(open >= 0);
    QCOMPARE(names.mid(open, 3),
             (QStringList{QStringLiteral("GetLocal2"), QStringLiteral("ScansystemforMIDIfiles1"),
                          QStringLiteral("ScanadriveforMIDIfiles1")}));
    QStringList buttons;
    for (auto* b : frm.library()->GetMIDIsPanel->findChildren<QToolButton*>()) buttons << b->text();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Load"), QStringLiteral("Scan system"), QStringLiteral("Web"),
                                   QStringLiteral("Scan drive")}));

    bool busyWhenHandedOver = false;
    // Queued before the trigger, this can fire only when events are processed. The flag is checked
    // right after trigger() returns, so it is true only if the hand-over happened inside that
    // call.
    QTimer::singleShot(0, &frm, [&] {
      busyWhenHandedOver = frm.core().busy();
      frm.core().OnInstanceRequest(1, {"Z" + extra});
    });
    // The menu order checked above makes open + 1 the system scan.
    file->actions()[open + 1]->trigger();
    QVERIFY(busyWhenHandedOver);
    TMyDB& db = frm.library()->Store().MyDB;
    QVERIFY(QTest::qWaitFor([&] { return db.LiveCount() == 4; }, testing::Patience(30000)));
    TTuneRec rec;
    // The three finds take keys 1 to 3; a hand-over stored during the scan would have a lower key
    // than 4.
    QVERIFY(db.ReadByKey(rec, 4));
    QCOMPARE(rec.Origin, extra);  // stored after every find of the scan
    QCOMPARE(rec.CategoryName, std::string("Windows default"));
    QVERIFY(frm.core().settings.fullScanDone);
    qunsetenv("TUNEWRIGHT_MOUNTINFO");
  }
};

}  // namespace tw

QTEST_MAIN(tw::MasterScansTest)
#include "masterfrm_scans_wtest.moc"
