// Where windows open: inside the screen's available area whatever the place asked for.
#include <QScreen>
#include <QtTest>

#include "platform/qt/placement.h"

namespace tw {

class PlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void keepInsideMovesInFromEveryEdge_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("expected");
    // The available area is (0, 30) 1280 x 770: a panel takes the top 30 pixels of a 1280 x 800 screen.
    QTest::newRow("inside stays") << QRect(100, 100, 400, 300) << QPoint(100, 100);
    QTest::newRow("past the bottom") << QRect(2, 512, 520, 420) << QPoint(2, 380);
    QTest::newRow("past the right") << QRect(1000, 100, 400, 300) << QPoint(880, 100);
    QTest::newRow("above the panel") << QRect(-20, 10, 400, 300) << QPoint(0, 30);
    QTest::newRow("larger than the area") << QRect(-50, -50, 1400, 900) << QPoint(0, 30);
  }
  void keepInsideMovesInFromEveryEdge() {
    QFETCH(QRect, frame);
    QFETCH(QPoint, expected);
    QCOMPARE(KeepInside(frame, QRect(0, 30, 1280, 770)), expected);
  }

  void centringOverAWindowNearTheEdgeStaysOnTheScreen() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setGeometry(available.right() - 300, available.bottom() - 200, 400, 300);  // partly off-screen
    main.show();
    QWidget dialog;
    dialog.resize(500, 400);
    CenterOver(&dialog, &main);
    QVERIFY(available.contains(QRect(dialog.pos(), dialog.size())));

    QWidget small;
    small.resize(100, 80);
    main.move(available.topLeft() + QPoint(50, 50));
    CenterOver(&small, &main);  // room enough: centred over the window
    QCOMPARE(small.pos(), main.pos() + QPoint((400 - 100) / 2, (300 - 80) / 2));

    CenterOnScreen(&dialog);  // the frame is centred, as the window manager draws it
    const QSize outer = dialog.size().grownBy(FrameMarginsOf(&dialog));
    QCOMPARE(dialog.pos(), available.topLeft() + QPoint((available.width() - outer.width()) / 2,
                                                        (available.height() - outer.height()) / 2));
  }
};

}  // namespace tw

QTEST_MAIN(tw::PlacementTest)
#include "placement_wtest.moc"
