// The archive dialog on a desktop with a window manager: it opens centred over its window, frame
// included, at every import, however long the window manager takes to frame it.
#include "acquire/ui/archiveform.h"
#include "desktop_qtest.h"

using namespace tw::testing;

class ArchiveFormDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void opensCentredOverItsWindowAtEveryImport() {
    if (!Desktop()->hasWindowManager()) QSKIP("Xvfb and openbox are needed (scripts/lib.sh)");
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Archive owner"));
    owner.setGeometry(70, 140, 760, 540);
    owner.show();
    const VirtualDisplay::Frame main = FrameWhenShown("^Archive owner$");
    QVERIFY(!main.id.empty());
    tw::TArchiveForm form(&owner);
    for (int run = 1; run <= 2; ++run) {
      VirtualDisplay::Frame seen;
      form.Run("songs.zip", 8, [&] {
        seen = FrameWhen("^Archive processing status$",
                         [&main](const VirtualDisplay::Frame& f) { return Centred(f, main); });
      });
      QVERIFY2(
          Centred(seen, main),
          qPrintable(QStringLiteral("import %1: %2 over %3").arg(run).arg(Describe(seen), Describe(main))));
    }
  }
};

TW_DESKTOP_QTEST_MAIN(ArchiveFormDesktopTest)
#include "archiveform_desktop_wtest.moc"
