// The separator's drag line and the progress bar of the main window, the visual-effects panel's place,
// the about box from the Help menu, the support menu of a build without support addresses, and the
// support offer without a support page.
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QtTest>

#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "app/ui/separatorbar.h"
#include "app/ui/splash.h"
#include "app/ui/supportconfig.h"
#include "platform/appdir.h"
#include "temp_dir.h"

namespace tw {

class MasterFrmLayoutTest : public QObject {
  Q_OBJECT

  testing::TempDir dir_;
  std::string lib_;

  std::string NewDialogLines(size_t from) const {
    return testing::ReadBytes(dir_.file("dialogs.log")).substr(from);
  }
  size_t DialogLogSize() const { return testing::ReadBytes(dir_.file("dialogs.log")).size(); }

 private slots:
  void initTestCase() {
    // No box or dialog may wait for a click: each is logged instead.
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(dir_.file("dialogs.log")));
    lib_ = dir_.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib_));
  }

  void theSeparatorDragMovesALineAndNothingElseUntilTheRelease() {
    TMasterFrm frm(lib_, {});
    frm.show();
    frm.core().settings.albPanelWidth = 300;
    frm.resize(1000, 600);
    QCoreApplication::sendPostedEvents();
    TLibraryPanel& lib = *frm.library();
    TSeparator* sep = lib.Separator;
    QCOMPARE(sep->x(), 305);
    const QRect cat = lib.CatPanel->geometry();

    QTest::mousePress(sep, Qt::LeftButton, {}, QPoint(2, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(-98, 50), sep->mapToGlobal(QPointF(-98, 50)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(sep, &move);
    QVERIFY(sep->line()->isVisible());
    QCOMPARE(sep->line()->geometry(), QRect(205, sep->y(), 4, sep->height() - 3));
    QCOMPARE(lib.AlbPanel->width(), 300);  // nothing moved yet
    QCOMPARE(lib.CatPanel->geometry(), cat);

    QTest::mouseRelease(sep, Qt::LeftButton, {}, QPoint(-98, 50));
    QVERIFY(!sep->line()->isVisible());
    QCOMPARE(lib.AlbPanel->width(), 200);
    QCOMPARE(sep->x(), 205);
    QCOMPARE(lib.CatPanel->geometry(), cat.adjusted(-100, 0, 0, 0));
    QCOMPARE(frm.core().settings.albPanelWidth, 200);  // the lasting width
  }

  void theProgressBarStandsBesideTheStatusPanel() {
    TMasterFrm frm(lib_, {});
    frm.show();
    frm.resize(1000, 600);
    QCoreApplication::sendPostedEvents();
    TLibraryPanel& lib = *frm.library();
    lib.SetProgressVisible(true);
    QProgressBar* bar = lib.ProgressBar1;
    QVERIFY(bar->isVisible());
    const QRect inBar(bar->mapTo(frm.statusBar(), QPoint()), bar->size());
    QCOMPARE(inBar.left(), 290);
    QCOMPARE(inBar.right() + 1, frm.statusBar()->width() - 17);
    QVERIFY(inBar.top() >= 0 && inBar.bottom() < frm.statusBar()->height());
    // Its place follows the window.
    frm.resize(1100, 600);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(bar->x() + bar->width(), frm.statusBar()->width() - 17);
  }

  void musicPanelTakesTheLibraryAreasPlace() {
    TMasterFrm frm(lib_, {});
    frm.show();
    frm.resize(900, 600);
    QCoreApplication::sendPostedEvents();
    // The window's own panel, as the visual effects make it.
    auto* own = frm.centralWidget()->findChild<QWidget*>(QStringLiteral("MusicPanel"));
    QVERIFY(own);
    QCOMPARE(own->geometry(), frm.library()->geometry());
    // A panel handed over later takes the place from then on; showing it stays its owner's decision.
    auto* music = new QWidget;
    music->hide();
    frm.SetMusicPanel(music);
    frm.resize(1000, 600);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(music->parentWidget(), frm.centralWidget());
    QVERIFY(music->isHidden());
    QCOMPARE(music->geometry(), frm.library()->geometry());
  }

  void startupSplashHasOneOwner() {
    TMasterFrm frm(lib_, {});
    frm.show();  // a start without requests shows the splash
    TSplashFrm* splash = frm.splashOwner().splash();
    QVERIFY(splash && splash->isVisible());
    // The end of the start-up and a bring-to-front may both free it.
    frm.seams.closeSplash();
    frm.seams.closeSplash();
    QVERIFY(!frm.splashOwner().splash());
  }

  void aboutOpensFromTheHelpMenu() {
    TMasterFrm frm(lib_, {});
    auto* help = frm.findChild<QMenu*>(QStringLiteral("Help1"));
    QVERIFY(help);
    QAction* about = nullptr;
    for (QAction* a : help->actions()) {
      if (a->text() == QStringLiteral("&About...")) about = a;
    }
    QVERIFY(about && about->isVisible());
    const size_t before = DialogLogSize();
    about->trigger();
    QCOMPARE(QString::fromStdString(NewDialogLines(before)),
             QStringLiteral("dialog|0|1200|About Tunewright v4.0.5 (tm)\n"));
  }

  void supportWithoutBuildValues() {
    if (*support::kWebPage || *support::kEmail || *support::kPhoneUS || *support::kPhoneWorld)
      QSKIP("this build has support addresses");
    TMasterFrm frm(lib_, {});
    auto* support = frm.findChild<QMenu*>(QStringLiteral("EMailTWsupport"));
    QVERIFY(support);
    QVERIFY(!support->menuAction()->isVisible());
    for (QAction* a : support->actions()) QVERIFY2(!a->isVisible(), qPrintable(a->text()));
    // No support page: the failure is reported, and nothing is offered.
    const size_t before = DialogLogSize();
    frm.OfferTechSupport("Unable to start visual effects!", false);
    QCOMPARE(QString::fromStdString(NewDialogLines(before)),
             QStringLiteral("0|4|0|Unable to start visual effects!\n"));
  }
};

}  // namespace tw

QTEST_MAIN(tw::MasterFrmLayoutTest)
#include "masterfrm_layout_wtest.moc"
