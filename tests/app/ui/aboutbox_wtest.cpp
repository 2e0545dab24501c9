// The about box: its caption, what closes it and its links.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/ui/aboutbox.h"
#include "temp_dir.h"

namespace tw {

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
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
    QCOMPARE(box.result(), 1);
  }

  void linkLabelsOpenTheirAddresses() {
    TAboutBoxD2 box(nullptr, AboutTexts{"https://tunewright.test/", "Our other program", "https://other.test/x"});
    QList<QUrl> opened;
    box.openUrl = [&](const QUrl& url) {
      opened << url;
      return true;
    };
    box.show();
    QVERIFY(box.homePageLabel()->isVisible());
    QCOMPARE(box.homePageLabel()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(box.homePageLabel(), Qt::LeftButton);
    QTest::mouseClick(box.promotionLinkLabel(), Qt::LeftButton);
    QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://tunewright.test/")),
                                  QUrl(QStringLiteral("https://other.test/x"))}));
    QVERIFY(box.isVisible());  // a link leaves the box open
  }

  void runFreesTheBoxAndLogsItWhenUnattended() {
    testing::TempDir dir;
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(dir.file("dialogs.log")));
    QWidget owner;
    bool centred = false;
    RunAboutBox(&owner, [&](QWidget*) { centred = true; }, nullptr);
    qunsetenv("TUNEWRIGHT_DIALOGS");
    QVERIFY(centred);
    QVERIFY(owner.findChildren<TAboutBoxD2*>().isEmpty());
    const std::string log = testing::ReadBytes(dir.file("dialogs.log"));
    QVERIFY2(log.find("|1200|About Tunewright v4.0.5 (tm)") != std::string::npos, log.c_str());
  }
};

}  // namespace tw

QTEST_MAIN(tw::AboutBoxTest)
#include "aboutbox_wtest.moc"
