// The help window asked from a modal box: it belongs to the box while the box waits (so that it can
// be used and comes above it), and goes back to the main window, still open, when the box closes.
#include <QDialog>
#include <QtTest>
#include <memory>

#include "app/ui/helpwindow.h"

namespace tw {

class HelpWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void helpFromABoxOutlivesTheBox() {
    QWidget main;
    main.resize(600, 400);
    main.show();
    QPointer<HelpWindow> help = new HelpWindow(&main);
    auto box = std::make_unique<QDialog>(&main);
    box->setModal(true);
    box->show();

    help->ShowTopic(201, box.get());
    QCOMPARE(help->parentWidget(), box.get());
    QVERIFY(help->isVisible());
    QVERIFY(help->windowFlags() & Qt::WindowStaysOnTopHint);  // the box stays on top: help too
    QCOMPARE(help->currentSource(), HelpTopicUrl(201));

    box->hide();  // answered
    QCOMPARE(help->parentWidget(), &main);
    QVERIFY(help->isVisible());
    QVERIFY(!(help->windowFlags() & Qt::WindowStaysOnTopHint));
    box.reset();
    QVERIFY(help);  // not freed with the box

    help->ShowTopic(202);  // from the main window again
    QCOMPARE(help->parentWidget(), &main);
    QCOMPARE(help->currentSource(), HelpTopicUrl(202));
  }
};

}  // namespace tw

QTEST_MAIN(tw::HelpWindowTest)
#include "helpwindow_wtest.moc"
