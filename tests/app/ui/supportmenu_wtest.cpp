// Help > Contact Tunewright support as a build with support addresses has it: each way of contact
// is offered, and an address that nothing on the desktop takes (the opener starts, finds no
// application and fails) is reported with the command's own text.
#include <sys/stat.h>

#include <QAction>
#include <QMenu>
#include <QtTest>

#include "app/ui/supportmenu.h"
#include "patience.h"
#include "temp_dir.h"

namespace tw {

namespace {

// Builds the support menu over a plain QMenu with a message callback that records each box instead
// of showing it. One test compares the items' visibility with the addresses given; the other puts
// a failing opener first on PATH, triggers the commands in turn and compares the boxes and the
// opened addresses in order. The opener's failure arrives later through the event loop, so each
// step waits for its box before the next begins.
struct Shown {
  std::string text;
  MsgDlgType kind;
  MsgDlgButtons buttons;
};

// Matches the whole label, ampersand included. Hidden actions are found too, which the visibility
// checks rely on.
QAction* Item(QMenu* menu, const char* text) {
  for (QAction* a : menu->actions())
    if (a->text() == QString::fromUtf8(text)) return a;
  return nullptr;
}

const SupportAddresses kAll{"https://support.tunewright.test/help", "help@tunewright.test", "1-800-555-0100",
                            "+1 555 0100"};

}  // namespace

class SupportMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void itemsFollowTheAddresses() {
    const struct {
      const char* name;
      SupportAddresses addresses;
      // One number is enough for Phone, and one way of contact is enough for the menu itself.
      bool menu, email, phone, web;
    } cases[] = {
        {"all", kAll, true, true, true, true},
        {"phone abroad only", {"", "", "", "+1 555 0100"}, true, false, true, false},
        {"none", {}, false, false, false, false},
    };
    for (const auto& c : cases) {
      QWidget owner;
      QMenu help;
      SupportMenu support(&owner, &help, c.addresses, [](const MsgText&, MsgDlgType, MsgDlgButtons, int) { return 0; });
      QCOMPARE(support.menu()->objectName(), QStringLiteral("EMailTWsupport"));
      QVERIFY2(support.menu()->menuAction()->isVisible() == c.menu, c.name);
      QVERIFY2(Item(support.menu(), "&Email")->isVisible() == c.email, c.name);
      QVERIFY2(Item(support.menu(), "&Phone")->isVisible() == c.phone, c.name);
      QVERIFY2(Item(support.menu(), "&Web")->isVisible() == c.web, c.name);
    }
  }

  void anAddressNothingTakesIsReported() {
    testing::TempDir bin;
    const std::string opened = bin.file("opened");
    testing::WriteBytes(bin.file("xdg-open"), "#!/bin/sh\necho \"$1\" >> '" + opened +
                                                  "'\necho 'xdg-open: no method available' >&2\nexit 3\n");
    ::chmod(bin.file("xdg-open").c_str(), 0755);
    const QByteArray path = qgetenv("PATH");
    // Put in front, the folder hides a real xdg-open, while the rest of PATH still serves the
    // script.
    qputenv("PATH", QByteArray::fromStdString(bin.path()) + ":" + path);

    QWidget owner;
    QMenu help;
    std::vector<Shown> shown;
    SupportMenu support(&owner, &help, kAll, [&](const MsgText& text, MsgDlgType kind, MsgDlgButtons buttons, int) {
      shown.push_back({text.str(), kind, buttons});
      // Each box is answered Yes; this matters for the Yes/No offer, which then goes on to open
      // the page.
      return mrYes;
    });
    // n is the total since the start, not the number of new boxes.
    const auto waitFor = [&](size_t n) {
      return QTest::qWaitFor([&] { return shown.size() >= n; }, testing::Patience(30000));
    };

    Item(support.menu(), "&Email")->trigger();
    QVERIFY(waitFor(1));
    Item(support.menu(), "&Web")->trigger();
    QVERIFY(waitFor(2));
    // A failure that offers the support page: Yes, and the page cannot be opened either.
    support.OfferTechSupport("Unable to start visual effects!", false);
    // The offer adds two boxes to the earlier two: the question, then the failure to open the
    // page.
    QVERIFY(waitFor(4));
    // Phone shows its box at once and starts no opener, so there is nothing to wait for and PATH
    // can go back.
    Item(support.menu(), "&Phone")->trigger();
    qputenv("PATH", path);

    const std::vector<std::pair<std::string, MsgDlgButtons>> expected = {
        {"Unable to open email application for help@tunewright.test\r\n\r\nPlease try manually !", kButtonsOK},
        {"Unable to browse to https://support.tunewright.test/help\r\n\r\nPlease try manually !", kButtonsOK},
        {"Unable to start visual effects!\r\n\r\nDo you wish to get help from Technical Support (you must be "
         "connected to the Internet) ?",
         kButtonsYesNo},
        {"Unable to open url: https://support.tunewright.test/help\r\n\r\nPlease try connecting mannually.",
         kButtonsAbort},
        {"Please call 1-800-555-0100 toll free in the United States\r\n\r\nPlease call +1 555 0100 from the rest "
         "of the world",
         kButtonsOK},
    };
    // Comparing the sizes first keeps the loop's indexes within shown.
    QCOMPARE(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      QCOMPARE(shown[i].text, expected[i].first);
      QCOMPARE(shown[i].buttons, expected[i].second);
    }
    // The page stands twice, once for Web and once for the accepted offer; the email address gets
    // its mailto: prefix.
    QCOMPARE(testing::ReadBytes(opened), std::string("mailto:help@tunewright.test\n"
                                                     "https://support.tunewright.test/help\n"
                                                     "https://support.tunewright.test/help\n"));
  }
};

}  // namespace tw

QTEST_MAIN(tw::SupportMenuTest)
#include "supportmenu_wtest.moc"
