// The about box: its caption, what closes it and its links.
#include <sys/stat.h>

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/ui/aboutbox.h"
#include "patience.h"
#include "temp_dir.h"

namespace tw {

// Each slot builds its own box and drives it with synthetic keys and clicks, then checks either
// the widget's state or the text that the boxes leave behind. Link clicks are observed in two
// ways: through a replaced openUrl callback, or through a fake opener placed on PATH, whose
// failure must end up in the shared log. As that log grows across slots, the checks compare
// against its earlier content or search within it.
class AboutBoxTest : public QObject {
  Q_OBJECT

  // Boxes are logged instead of shown: the unattended mode is read once per run, so all tests share
  // one log.
  testing::TempDir dialogs_;
  // Built from dialogs_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string log_ = dialogs_.file("dialogs.log");

 private slots:
  // Qt Test runs this before the other slots, so the variable is set before the first box could
  // read it.
  void initTestCase() { qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(log_)); }

  void captionAndVisibleCloseButton() {
    TAboutBoxD2 box(nullptr, AboutTexts{});
    QCOMPARE(box.windowTitle(), QStringLiteral("About Tunewright v4.0.5 (tm)"));
    box.show();
    QVERIFY(box.closeButton()->isVisible());
    QVERIFY(box.closeButton()->isDefault());
    QVERIFY(box.rect().contains(box.closeButton()->geometry()));
    // Nothing configured: no address of anyone else shows.
    QVERIFY(!box.homePageLabel()->isVisible());
    QVERIFY(!box.promotionLinkLabel()->isVisible());
  }

  void escapeAndTheCloseButtonCloseIt() {
    TAboutBoxD2 box(nullptr, AboutTexts{});
    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(!box.isVisible());
    box.show();
    QTest::mouseClick(box.closeButton(), Qt::LeftButton);
    QVERIFY(!box.isVisible());
    // Escape rejects a dialog with result 0, so 1 shows that the button accepted it.
    QCOMPARE(box.result(), 1);
  }

  void linkLabelsOpenTheirAddresses() {
    TAboutBoxD2 box(nullptr, AboutTexts{"https://tunewright.test/", "Our other program", "https://other.test/x"});
    QList<QUrl> opened;
    box.openUrl = [&](const QUrl& url) { opened << url; };
    box.show();
    QVERIFY(box.homePageLabel()->isVisible());
    QCOMPARE(box.homePageLabel()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(box.homePageLabel(), Qt::LeftButton);
    QTest::mouseClick(box.promotionLinkLabel(), Qt::LeftButton);
    QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://tunewright.test/")),
                                  QUrl(QStringLiteral("https://other.test/x"))}));
    QVERIFY(box.isVisible());  // a link leaves the box open
  }

  // The links go to the desktop's opener; one that starts and finds no application is reported,
  // for each link.
  void aLinkNothingTakesIsReported() {
    testing::TempDir dir;
    const std::string opened = dir.file("opened");
    testing::WriteBytes(dir.file("xdg-open"), "#!/bin/sh\necho \"$1\" >> '" + opened +
                                                  "'\necho 'xdg-open: no method available' >&2\nexit 3\n");
    ::chmod(dir.file("xdg-open").c_str(), 0755);
    const QByteArray path = qgetenv("PATH");
    // Put first, the temporary directory wins over an installed xdg-open, while the rest of PATH
    // still finds sh.
    qputenv("PATH", QByteArray::fromStdString(dir.path()) + ":" + path);
    const std::string before = testing::ReadBytes(log_);

    TAboutBoxD2 box(nullptr, AboutTexts{"https://tunewright.test/", "Our other program", "https://other.test/x"});
    box.show();
    const std::string home = "1|8|0|Your system has no default application for url: https://tunewright.test/\n";
    const std::string other = "1|8|0|Your system has no default application for url: https://other.test/x\n";
    QTest::mouseClick(box.homePageLabel(), Qt::LeftButton);
    // The report arrives after the click returns, hence the wait. Finishing it before the second
    // click also fixes the order of the two log lines.
    QVERIFY(QTest::qWaitFor([&] { return testing::ReadBytes(log_) == before + home; }, testing::Patience(30000)));
    QTest::mouseClick(box.promotionLinkLabel(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return testing::ReadBytes(log_) == before + home + other; },
                            testing::Patience(30000)));
    qputenv("PATH", path);
    QCOMPARE(testing::ReadBytes(opened), std::string("https://tunewright.test/\nhttps://other.test/x\n"));
    QVERIFY(box.isVisible());
  }

  void runFreesTheBoxAndLogsItWhenUnattended() {
    QWidget owner;
    bool centred = false;
    RunAboutBox(&owner, [&](QWidget*) { centred = true; }, nullptr);
    QVERIFY(centred);
    // The owner is still alive here, so an empty list means that the box was freed by the run
    // itself and not along with its parent.
    QVERIFY(owner.findChildren<TAboutBoxD2*>().isEmpty());
    const std::string log = testing::ReadBytes(log_);
    QVERIFY2(log.find("|1200|About Tunewright v4.0.5 (tm)") != std::string::npos, log.c_str());
  }
};

}  // namespace tw

QTEST_MAIN(tw::AboutBoxTest)
#include "aboutbox_wtest.moc"
