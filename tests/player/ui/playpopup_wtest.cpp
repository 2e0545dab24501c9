// The play pop-up's separator between the play entries and the title commands.
#include "player/ui/playpopup.h"

#include <QtTest>

namespace tw {

class PlayPopupTest : public QObject {
  Q_OBJECT

 private slots:
  void separatorShowsWithTheTitleCommandsFromTheFirstPopup() {
    TPlayPopup popup;
    QList<QAction*> shown;
    popup.runMenu = [&](QMenu& menu, const QPoint&) {
      shown.clear();
      for (QAction* a : menu.actions()) {
        if (a->isVisible()) shown << a;
      }
    };
    popup.ShowPlayPopup(false, QPoint());
    QVERIFY(!shown.contains(popup.Separator));  // nothing below it to divide off yet

    popup.SetAvailable(popup.Edit3, true);
    popup.SetAvailable(popup.Delete5, true);
    popup.ShowPlayPopup(false, QPoint());
    QCOMPARE(shown.indexOf(popup.Separator), 2);  // "&PLAY", "&Cancel", the separator, Edit, Delete
    QCOMPARE(shown.size(), 5);

    popup.ShowPlayOnlyPopup(true, QPoint());
    QVERIFY(!shown.contains(popup.Separator));
    popup.ShowPlayPopup(true, QPoint());
    QCOMPARE(shown.indexOf(popup.Separator), 4);
  }
};

}  // namespace tw

QTEST_MAIN(tw::PlayPopupTest)
#include "playpopup_wtest.moc"
