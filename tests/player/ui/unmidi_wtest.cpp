// The device-busy notice: its texts, its own top-level window, and not coming back right after Close.
#include "player/ui/unmidi.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "patience.h"

namespace tw {

class BusyNoticeTest : public QObject {
  Q_OBJECT

 private slots:
  void explainsWhatToDoOnThisSystem() {
    QWidget mainWindow;
    TUnMIDIFrm notice(&mainWindow);
    QVERIFY(notice.isWindow());
    QCOMPARE(notice.windowTitle(), QStringLiteral("MIDI device unavailable"));
    QCOMPARE(notice.CloseButton()->text(), QStringLiteral("&Close"));
    const QStringList lines = notice.Memo1()->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 12);
    QVERIFY(notice.Memo1()->isReadOnly());
    QVERIFY(!notice.Memo1()->toPlainText().contains(QStringLiteral("Windows")));
    QCOMPARE(lines[4], QStringLiteral("Please try one of the following option, A, B or C:"));
    QVERIFY(lines[6].startsWith(QStringLiteral("A.  ")));
    QVERIFY(lines[8].startsWith(QStringLiteral("B.  ")));
    QVERIFY(lines[10].startsWith(QStringLiteral("C.  1. ")));
    QVERIFY(lines[11].startsWith(QStringLiteral("     2. ")));
  }

  void closeKeepsItAwayForTwoSeconds() {
    TUnMIDIFrm notice;
    notice.show();
    QVERIFY(!notice.RecentlyClosed());
    QCOMPARE(notice.CloseButton()->x(), (notice.width() - notice.CloseButton()->width()) / 2);
    QVERIFY(notice.CloseButton()->font().bold());
    QElapsedTimer sinceClose;
    sinceClose.start();
    notice.CloseButton()->click();
    QVERIFY(!notice.isVisible());
    QVERIFY(notice.RecentlyClosed());
    QTRY_VERIFY_WITH_TIMEOUT(!notice.RecentlyClosed(), testing::Patience(30000));
    // Not before two seconds, less the 5% by which a coarse timer may fire early; a busy machine can
    // only make it later.
    QVERIFY2(sinceClose.elapsed() >= 1900, QByteArray::number(sinceClose.elapsed()));
    notice.show();
    QVERIFY(!notice.RecentlyClosed());
  }

  void turningToAnotherWindowClosesIt() {
    TUnMIDIFrm notice;
    QWidget other;
    notice.show();
    QApplication::setActiveWindow(&notice);
    QTRY_VERIFY(notice.isActiveWindow());
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!notice.isVisible());
    QVERIFY(!notice.RecentlyClosed());  // only Close holds it back
  }
};

}  // namespace tw

QTEST_MAIN(tw::BusyNoticeTest)
#include "unmidi_wtest.moc"
