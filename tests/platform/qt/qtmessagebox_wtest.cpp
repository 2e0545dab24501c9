// The message box's owner and place: the box belongs to the window the user is in, and opens centred
// over it on the size its text gives it.
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "platform/qt/qtmessagebox.h"

namespace tw {

class QtMessageBoxTest : public QObject {
  Q_OBJECT

  struct Seen {
    QWidget* owner = nullptr;
    QRect frame;
  };

  // Shows a box and notes, while it is open, whose it is and where it stands; then closes it.
  static Seen ShowAndClose(QtMessageBox& box, const std::string& text) {
    Seen seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      seen.owner = d->parentWidget();
      seen.frame = d->frameGeometry();
      d->done(mrOk);
    });
    poll.start();
    box.ShowMessageDlg(text, MsgDlgType::Information, kButtonsOK, 0);
    return seen;
  }

 private slots:
  void theMainWindowsBoxBelongsToTheActiveWindow() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.setGeometry(available.x() + 10, available.y() + 10, 600, 400);
    main.show();
    QWidget web;
    web.setWindowTitle(QStringLiteral("web"));
    web.setGeometry(available.x() + 200, available.y() + 150, 420, 320);
    web.show();
    web.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &web);

    const std::string text =
        "/tmp/x/long name of a file that is not what it says.mid is not a valid MIDI file.\r\n"
        "It will not be added to the database";
    QtMessageBox box(&main, nullptr, nullptr);
    Seen seen = ShowAndClose(box, text);
    QCOMPARE(seen.owner, &main);  // a window's own box stays its own

    web.activateWindow();  // the closed box gave the activation back to its own window
    QTRY_COMPARE(QApplication::activeWindow(), &web);
    box.setFollowActiveWindow(true);
    seen = ShowAndClose(box, text);
    QCOMPARE(seen.owner, &web);
    // Centred over the web window on its final size (to a pixel of rounding).
    QVERIFY2(std::abs(seen.frame.center().x() - web.frameGeometry().center().x()) <= 1,
             qPrintable(QString::number(seen.frame.x())));
    QVERIFY2(std::abs(seen.frame.center().y() - web.frameGeometry().center().y()) <= 1,
             qPrintable(QString::number(seen.frame.y())));
  }
};

}  // namespace tw

QTEST_MAIN(tw::QtMessageBoxTest)
#include "qtmessagebox_wtest.moc"
