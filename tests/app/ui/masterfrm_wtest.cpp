// What only the windows can show: the message box's buttons and help, the busy state of the main
// commands, context-help mode, hints, the window's minimum size and its placement.
#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include "app/ui/application.h"
#include "app/ui/helpwindow.h"
#include "app/ui/masterfrm.h"
#include "platform/appdir.h"
#include "platform/qt/placement.h"
#include "platform/qt/qtmessagebox.h"
#include "share/ui/printparamfrm.h"
#include "temp_dir.h"

namespace tw {

class MasterFrmTest : public QObject {
  Q_OBJECT

  // Runs action on the next modal dialog once it is open.
  static void OnModal(std::function<void(QDialog*)> action) {
    QTimer::singleShot(0, [action] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d) return OnModal(action);
      action(d);
    });
  }
  static QStringList Captions(QDialog* d) {
    QStringList out;
    for (auto* b : d->findChildren<QPushButton*>()) out << b->text();
    return out;
  }
  testing::TempDir log_;

  static QPushButton* Button(QDialog* d, const QString& caption) {
    for (auto* b : d->findChildren<QPushButton*>()) {
      if (b->text() == caption) return b;
    }
    return nullptr;
  }

 private slots:
  void initTestCase() {
    // No box of the main window may wait for a click that never comes.
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(log_.file("dialogs.log")));
  }

  void messageBoxButtonsHelpAndEscape() {
    int helpShown = 0;
    QtMessageBox box(
        nullptr, [&](int ctx) { helpShown = ctx; }, nullptr);
    QStringList captions;
    QString text;
    OnModal([&](QDialog* d) {
      captions = Captions(d);
      text = d->findChildren<QLabel*>().last()->text();
      Button(d, QStringLiteral("&Help"))->click();  // shows help, leaves the box open
      QTimer::singleShot(0, [d] { Button(d, QStringLiteral("&No"))->click(); });
    });
    const int r =
        box.ShowMessageDlg("Add C:\\new\\tune.mid?", MsgDlgType::Confirmation, kButtonsYesNoHelp, 201);
    QCOMPARE(r, int(mrNo));
    QCOMPARE(helpShown, 201);
    QCOMPARE(captions, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("&Help")}));
    QCOMPARE(text, QStringLiteral("Add C:\\new\\tune.mid?"));  // quoted text is shown as it is

    OnModal([](QDialog* d) { d->reject(); });  // Escape
    QCOMPARE(box.ShowMessageDlg("x", MsgDlgType::Warning, kButtonsOK | kButtonsCancel, 0), int(mrCancel));
    OnModal([](QDialog* d) { Button(d, QStringLiteral("&Abort"))->click(); });
    QCOMPARE(box.ShowMessageDlg("x", MsgDlgType::Error, kButtonsAbort, 0), int(mrAbort));
  }

  // The busy state lies over each command's own rule: the rule's state shows at the end, also one
  // given while busy.
  void busyStateEndsInEachCommandsOwnState() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    QPushButton open(QStringLiteral("Open")), next(QStringLiteral("Next"));
    QAction titles(QStringLiteral("Titles"));
    frm.AddMainCommand(&open);
    frm.AddMainCommand(&next);
    frm.AddMainCommand(&titles);
    frm.SetCommandEnabled(&next, false);
    QVERIFY(frm.FormCreate("/bin/tw"));  // the commands wait for the deferred start-up
    QVERIFY(!open.isEnabled() && !next.isEnabled() && !titles.isEnabled());
    frm.SetCommandEnabled(&titles, false);
    frm.EndBusy();
    QVERIFY(open.isEnabled());
    QVERIFY(!next.isEnabled());
    QVERIFY(!titles.isEnabled());
    frm.BeginBusy();
    frm.BeginBusy();
    frm.SetCommandEnabled(&next, true);
    QVERIFY(!next.isEnabled());  // held until the end
    frm.EndBusy();               // one EndBusy ends any number of BeginBusy
    QVERIFY(open.isEnabled());
    QVERIFY(next.isEnabled());
    QVERIFY(!titles.isEnabled());
  }

  void contextHelpModeTakesTheNextClick() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    QPushButton button(QStringLiteral("Archive"), &frm);
    button.setProperty("helpContext", 9999);
    QLabel speed(QStringLiteral("no context"), &frm);
    int clicks = 0;
    connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    frm.show();
    frm.Contextsensitive1Click();
    QVERIFY(frm.contextHelpMode());
    QTest::mouseClick(&speed, Qt::LeftButton);  // no context: the mode ends, no help
    QVERIFY(!frm.contextHelpMode());
    QVERIFY(!frm.findChild<HelpWindow*>());
    frm.Contextsensitive1Click();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 0);  // the button's own action did not run
    auto* help = frm.findChild<HelpWindow*>();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->currentSource(), QStringLiteral("qrc:/help/index.html"));  // 9999 has no topic
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QVERIFY(frm.TryContextHelp(&button, true));  // forced: always help
    QCOMPARE(HelpTopicUrl(201), QStringLiteral("qrc:/help/201.html"));
  }

  void eachControlWithAHelpContextShowsItsTopicInHelpMode() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    frm.show();
    // (The Mail button, context 27, is shown only with a mail window.)
    const std::pair<const char*, int> controls[] = {{"Play", 4},        {"PlayReplace", 3}, {"EditCat", 6},
                                                    {"ExportTitle", 8}, {"TrashCat", 9},    {"PrintCat", 31},
                                                    {"Archive", 21}};
    for (const auto& [name, context] : controls) {
      auto* w = frm.findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(w && w->isVisible(), name);
      frm.Contextsensitive1Click();
      QTest::mouseClick(w, Qt::LeftButton);
      QVERIFY2(!frm.contextHelpMode(), name);
      auto* help = frm.findChild<HelpWindow*>();
      QVERIFY2(help && help->isVisible(), name);
      QCOMPARE(help->currentSource(), HelpTopicUrl(context));
      help->close();
    }
  }

  void windowSizeAndPlacement() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    testing::WriteBytes(lib + "Tunewright.ini",
                        "[Format]\r\nTop=-20\r\nLeft=4\r\nWidth=600\r\nHeight=450\r\n");
    TMasterFrm frm(lib, {"X"});
    QVERIFY(frm.FormCreate("/bin/tw"));
    frm.show();
    // Never below 500 x 400, and wide enough for the player area's controls with this platform's
    // fonts: a saved width of 600 grows to it, and no control of the player area is cut.
    QVERIFY(frm.minimumWidth() >= 500);
    QCOMPARE(frm.minimumHeight(), 400);
    QCOMPARE(frm.geometry().top(), 10);
    const int screenWidth = frm.screen()->availableGeometry().width();
    if (frm.width() + 10 <= screenWidth) QCOMPARE(frm.geometry().left(), 10);  // else kept on the screen
    QCOMPARE(frm.geometry().size(), QSize(std::max(600, frm.minimumWidth()), 450));
    QTest::qWait(50);
    for (const char* name : {"Play", "PlayReplace", "Back", "PlayNext", "MMSlider1", "Volume", "OutPort"}) {
      auto* w = frm.findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(w && w->isVisible(), name);
      QVERIFY2(w->width() >= w->minimumSizeHint().width(), name);
      QVERIFY2(w->mapTo(&frm, QPoint(w->width(), 0)).x() <= frm.width(), name);
    }
    // The library's tool row, the acquisition buttons at its right end included, is not cut either.
    for (const char* name : {"NewAlb", "EditCat", "Archive", "ExportTitle", "PrintCat", "TrashCat", "BitBtn1",
                             "GetLocal", "GetWeb", "BitBtn2"}) {
      auto* w = frm.findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(w && w->isVisible(), name);
      QVERIFY2(w->width() >= w->sizeHint().width(), name);
      QVERIFY2(w->mapTo(&frm, QPoint(w->width(), 0)).x() <= frm.width(), name);
    }
    QWidget big;
    big.resize(frm.width() + 300, frm.height() + 250);
    frm.CenterForm(&big);
    // Larger than the window: left of and above it, as far as the screen's available area allows.
    const QRect available = frm.screen()->availableGeometry();
    QVERIFY(big.x() <= frm.x() && big.y() <= frm.y());
    QVERIFY(big.x() >= available.x() && big.y() >= available.y());
  }

  // A dialog takes its size from its layout or its own show handling (the print parameters fix theirs
  // when shown): it is centred on the size it opens with, not on the one it had when it was placed.
  void dialogsAreCentredOnTheSizeTheyOpenWith() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    testing::WriteBytes(lib + "Tunewright.ini", "[Format]\r\nTop=40\r\nLeft=30\r\nWidth=800\r\nHeight=560\r\n");
    TMasterFrm frm(lib, {"X"});
    QVERIFY(frm.FormCreate("/bin/tw"));
    frm.show();
    QPrinter printer(QPrinter::ScreenResolution);
    TPrintParamFrm print(printer, &frm);
    QDialog grown(&frm);  // 100 x 30 until its layout runs
    auto* layout = new QVBoxLayout(&grown);
    auto* content = new QWidget;
    content->setMinimumSize(590, 300);
    layout->addWidget(content);
    for (QDialog* d : {static_cast<QDialog*>(&print), &grown}) {
      frm.CenterForm(d);
      d->show();
      QTRY_VERIFY(d->isVisible());
      // Centred over the main window as far as the screen's available area allows.
      const QRect centred(frm.frameGeometry().center() - QPoint(d->frameGeometry().width() / 2, d->frameGeometry().height() / 2),
                          d->frameGeometry().size());
      const QPoint expected = KeepInside(centred, frm.screen()->availableGeometry());
      const QPoint off = d->frameGeometry().topLeft() - expected;
      QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
               qPrintable(QStringLiteral("%1 x %2 off by %3, %4").arg(d->width()).arg(d->height()).arg(off.x()).arg(off.y())));
      d->hide();
    }
  }

  void escapingExceptionsAreReportedAndTheProgramGoesOn() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    bool waveClosed = false;
    frm.seams.isWaveInputFailure = [](const std::exception& e) { return std::string(e.what()) == "wave"; };
    frm.core().shutdown.closeWaveInput = [&] { waveClosed = true; };
    auto* app = static_cast<TwApplication*>(QCoreApplication::instance());
    app->onException = [&frm](const std::exception& e) { frm.HandleException(e); };
    const std::string log = log_.file("dialogs.log");
    const size_t before = testing::ReadBytes(log).size();
    QTimer::singleShot(0, [] { throw std::runtime_error("wave"); });
    QTimer::singleShot(0, [] { throw std::runtime_error("C:\\new\\x.mid is gone"); });
    QTest::qWait(50);
    app->onException = nullptr;
    QVERIFY(waveClosed);
    // One box: the wave input's failure only closed the wave input; the quoted text keeps its "\n".
    QCOMPARE(QString::fromStdString(testing::ReadBytes(log).substr(before)),
             QStringLiteral("1|4|0|Application exception:\\n\\nC:\\new\\x.mid is gone\n"));
  }

  void statusHintsFollowTheSetting() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    QStatusTipEvent tip(QStringLiteral("Plays the title"));
    QApplication::sendEvent(&frm, &tip);
    QCOMPARE(frm.statusPanel()->text(), QStringLiteral("Plays the title"));
    QPushButton play(QStringLiteral("Play"), &frm);
    play.setToolTip(QStringLiteral("Plays the title"));
    frm.show();
    for (bool hints : {false, true}) {
      frm.core().settings.showAllHints = hints;
      QToolTip::hideText();
      QHelpEvent tooltip(QEvent::ToolTip, QPoint(1, 1), play.mapToGlobal(QPoint(1, 1)));
      QApplication::sendEvent(&play, &tooltip);
      QCOMPARE(QToolTip::isVisible(), hints);
    }
  }
};

}  // namespace tw

// The program's own application object, so escaping exceptions take the program's path.
int main(int argc, char** argv) {
  tw::TwApplication app(argc, argv);
  tw::MasterFrmTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "masterfrm_wtest.moc"
