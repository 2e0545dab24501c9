// The separator drag in a library area: only the line moves while the button is down.
#include <QtTest>

#include "app/ui/separatorbar.h"

namespace tw {

// Takes a separator through one drag and one plain click with synthetic mouse events, comparing
// the separator and the two areas beside it at each stage. The stages build on each other: the
// click starts from the places the drag has left.
class SeparatorBarTest : public QObject {
  Q_OBJECT

 private slots:
  void lineFollowsAndTheReleaseMovesTheDivision() {
    QWidget db;
    db.resize(800, 250);
    auto* alb = new QWidget(&db);
    auto* cat = new QWidget(&db);
    alb->setGeometry(5, 32, 300, 213);
    cat->setGeometry(310, 32, 485, 213);
    auto* sep = new TSeparator(&db, alb, cat);
    sep->setGeometry(305, 32, 5, 213);
    int stored = 0;
    sep->albWidthChanged = [&](int w) { stored = w; };
    db.show();

    QTest::mousePress(sep, Qt::LeftButton, {}, QPoint(2, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(-98, 50), sep->mapToGlobal(QPointF(-98, 50)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(sep, &move);
    QVERIFY(sep->line()->isVisible());
    QCOMPARE(sep->line()->geometry(), QRect(205, 32, 4, 210));
    QCOMPARE(alb->width(), 300);  // nothing moved yet
    QCOMPARE(sep->x(), 305);

    // The point still counts from the separator's place at 305, so the drag runs from 2 to -98,
    // 100 to the left: alb shrinks to 200, and cat starts at 210 and widens to 585, its right edge
    // staying put.
    QTest::mouseRelease(sep, Qt::LeftButton, {}, QPoint(-98, 50));
    QVERIFY(!sep->line()->isVisible());
    QCOMPARE(alb->width(), 200);
    QCOMPARE(sep->x(), 205);
    QCOMPARE(cat->geometry(), QRect(210, 32, 585, 213));
    QCOMPARE(stored, 200);

    QTest::mouseClick(sep, Qt::LeftButton, {}, QPoint(2, 50));  // a click alone changes nothing
    QCOMPARE(sep->x(), 205);
    QCOMPARE(cat->width(), 585);
  }
};

}  // namespace tw

QTEST_MAIN(tw::SeparatorBarTest)
#include "separatorbar_wtest.moc"
