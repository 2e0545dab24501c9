// The start-up splash: where it opens, what closes it, and its single owner.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include "app/ui/splash.h"
#include "temp_dir.h"

namespace tw {

class SplashTest : public QObject {
  Q_OBJECT

  static QPoint ScreenCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

  // Centres compared to the pixel: an odd difference of widths rounds differently in QRect::center.
  static bool Near(QPoint a, QPoint b) { return (a - b).manhattanLength() <= 2; }

 private slots:
  void centredOnTheSavedRectangleOrTheScreen() {
    testing::TempDir dir;
    const std::string ini = dir.file("Tunewright.ini");
    struct Case {
      const char* what;
      const char* file;  // nullptr: no settings file
      QPoint centre;
    };
    const Case cases[] = {
        {"no settings file", nullptr, ScreenCentre()},
        {"saved rectangle", "[Format]\r\nTop=50\r\nLeft=60\r\nWidth=640\r\nHeight=520\r\n", QPoint(380, 310)},
        {"no width: 500", "[Format]\r\nTop=50\r\nLeft=60\r\nHeight=520\r\n", QPoint(310, 310)},
    };
    for (const Case& c : cases) {
      if (c.file) testing::WriteBytes(ini, c.file);
      TSplashFrm splash([] { return false; }, ini);
      splash.show();
      QVERIFY2(Near(splash.geometry().center(), c.centre), c.what);
      QVERIFY2(QGuiApplication::primaryScreen()->availableGeometry().contains(splash.geometry()), c.what);
    }
  }

  void savedRectangleOffTheScreenStillShowsTheSplash() {
    testing::TempDir dir;
    const std::string ini = dir.file("Tunewright.ini");
    testing::WriteBytes(ini, "[Format]\r\nTop=-4000\r\nLeft=9000\r\nWidth=585\r\nHeight=400\r\n");
    TSplashFrm splash([] { return false; }, ini);
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(splash.geometry()));
  }

  void aClickClosesItBeforeTheStartUpIsDone() {
    TSplashFrm splash([] { return false; }, "/nonexistent/Tunewright.ini");
    splash.show();
    QVERIFY(splash.isVisible());
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    // A click on the picture reaches the window through its panels.
    QLabel* picture = nullptr;
    for (QLabel* l : splash.findChildren<QLabel*>()) {
      if (!l->pixmap().isNull()) picture = l;
    }
    QVERIFY(picture);
    QTest::mouseClick(picture, Qt::LeftButton);
    QVERIFY(!splash.isVisible());
    QTRY_VERIFY(!(splash.windowFlags() & Qt::WindowStaysOnTopHint));  // back to the normal style
  }

  void closesItselfOnlyAfterTheStartUpAndThreeTicks() {
    bool done = false;
    TSplashFrm splash([&] { return done; }, "/nonexistent/Tunewright.ini");
    splash.show();
    for (int i = 0; i < 5; ++i) splash.Timer1Timer();
    QVERIFY(splash.isVisible());  // however long the loading takes
    done = true;
    splash.hide();
    splash.show();  // showing again starts the count again
    QCOMPARE(splash.ticks(), 0);
    for (int i = 0; i < 3; ++i) splash.Timer1Timer();
    QVERIFY(splash.isVisible());
    splash.Timer1Timer();
    QVERIFY(!splash.isVisible());
  }

  void theOwnerFreesItOnceWhateverTheOrder() {
    SplashOwner owner([] { return false; }, "/nonexistent/Tunewright.ini");
    owner.Free();  // nothing to free yet
    owner.Show();
    owner.Show();  // one window, not two
    QPointer<TSplashFrm> first = owner.splash();
    QCOMPARE(QApplication::topLevelWidgets().count(first.data()), 1);
    QVERIFY(first->isVisible());
    owner.Free();  // the end of the start-up
    QVERIFY(first.isNull());
    owner.Free();  // "TW_BringToFront" afterwards
    QVERIFY(!owner.splash());

    owner.Show();
    QTest::mouseClick(owner.splash(), Qt::LeftButton);  // closed by a click: only hidden
    QVERIFY(owner.splash() && !owner.splash()->isVisible());
    owner.Free();
    owner.Free();
    QVERIFY(!owner.splash());
  }
};

}  // namespace tw

QTEST_MAIN(tw::SplashTest)
#include "splash_wtest.moc"
