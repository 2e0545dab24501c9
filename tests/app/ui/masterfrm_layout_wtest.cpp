// The main window's areas after a resize, the about box from the Help menu, the support menu of a
// build without support addresses, and the support offer without a support page.
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QtTest>

#include "app/layout.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "app/ui/splash.h"
#include "app/ui/supportconfig.h"
#include "platform/appdir.h"
#include "temp_dir.h"

namespace tw {

namespace {

QRect ToQRect(const Rect& r) {
  return QRect(r.left, r.top, r.width, r.height);
}

}  // namespace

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

  void resizePlacesTheAreasAndKeepsBothSidesUsable_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("savedAlbWidth");
    QTest::newRow("1000, usual width") << 1000 << 260;
    QTest::newRow("1100, usual width") << 1100 << 260;
    QTest::newRow("1000, width of a larger screen") << 1000 << 5000;
    QTest::newRow("1100, negative width") << 1100 << -50;
  }

  void resizePlacesTheAreasAndKeepsBothSidesUsable() {
    QFETCH(int, width);
    QFETCH(int, savedAlbWidth);
    TMasterFrm frm(lib_, {});
    frm.show();
    frm.core().settings.albPanelWidth = savedAlbWidth;
    frm.resize(width, 600);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(frm.width(), width);

    const auto [playerIn, libraryIn] = frm.LayoutInputs();
    const MainWindowLayout out = ArrangeMainWindow(playerIn, libraryIn);
    QToolBar* top = frm.player().TopPanel();
    QCOMPARE(top->parentWidget(), frm.centralWidget());
    QCOMPARE(top->geometry(), ToQRect(out.player.topPanel));
    QCOMPARE(frm.library()->geometry(), ToQRect(out.player.dbPanel));
    // The library area fills the client area below the player area.
    QCOMPARE(out.player.dbPanel.width, frm.centralWidget()->width());
    QCOMPARE(out.player.dbPanel.top + out.player.dbPanel.height, frm.centralWidget()->height());

    QSplitter* split = frm.library()->Splitter;
    QCOMPARE(split->widget(0)->width(), out.library.albPanel.width);
    QVERIFY2(split->widget(0)->width() >= kMinSideWidth, "album side too narrow");
    QVERIFY2(split->widget(1)->width() >= kMinSideWidth, "category side too narrow");
    QVERIFY(!split->opaqueResize());  // the drag moves a line, not the sides
    // The chosen width is kept, only squeezed while the window is narrow.
    QCOMPARE(frm.core().settings.albPanelWidth, savedAlbWidth);
  }

  void theAlbumSideGetsItsWidthBackWhenTheWindowGrowsAgain() {
    TMasterFrm frm(lib_, {});
    frm.show();
    frm.resize(1400, 600);
    QCoreApplication::sendPostedEvents();
    frm.core().settings.albPanelWidth = 900;
    frm.ArrangeAreas();
    QSplitter* split = frm.library()->Splitter;
    QCOMPARE(split->widget(0)->width(), 900);
    frm.resize(frm.minimumWidth(), 600);  // squeezed: the category side keeps its least width
    QCoreApplication::sendPostedEvents();
    QVERIFY(split->widget(0)->width() < 900);
    frm.resize(1400, 600);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(split->widget(0)->width(), 900);
  }

  void hidingThePlayerAreaGivesTheLibraryItsRoom() {
    TMasterFrm frm(lib_, {});
    frm.show();
    frm.resize(800, 600);
    QCoreApplication::sendPostedEvents();
    frm.player().TopPanel()->hide();
    QCOMPARE(frm.library()->geometry(), frm.centralWidget()->rect());
    frm.player().TopPanel()->show();
    QCOMPARE(frm.library()->y(), frm.player().TopPanel()->geometry().bottom() + 1);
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
