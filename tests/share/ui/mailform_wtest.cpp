// What the mail window shows and refuses; boxes and dialogs go to the unattended log.
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "../mail_fixture.h"
#include "platform/inifile.h"
#include "share/ui/mailform.h"

namespace tw {

// Each test builds its own form through Make(), whose callbacks read this object's fields. A test
// can therefore change the surroundings of a form that is already open by assigning to a field.
class MailFormTest : public QObject {
  Q_OBJECT
 private:
  testing::TempDir dir_;
  // Both paths are built from dir_ during construction, so dir_ has to stay declared above them.
  std::string dialogs_ = dir_.file("dialogs.log");
  std::string ini_ = dir_.file("Tunewright.ini");
  // Filled once in initTestCase() and shared by the tests; the forms get a pointer to it, so it
  // has to outlive them.
  testing::FakeTuneSource store_;

  bool shuttingDown_ = false;
  int beeps_ = 0;
  bool helpMode_ = false;
  std::vector<int> helpShown_;

  // A server that takes connections and never greets; closed with the test.
  int SilentServer() {
    // Nothing calls accept(): the kernel completes connections into the listen queue, so a client
    // connects and then waits for a greeting. The caller closes the returned descriptor.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 4);
    // The port was left at zero, so bind() picked a free one. getsockname() writes it back into
    // addr for the settings file below.
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // Replaces the whole file. Both a server and a sender are given, since lacking either one ends
    // a send early, as missingSettingsOpenSetupBeforeTheBox() shows.
    testing::WriteBytes(ini_, "[Setup]\r\nServer=127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) +
                                  "\r\nEMail Address=me@x.test\r\n");
    return listener;
  }

  std::unique_ptr<TMailForm> Make() {
    MailFormWiring w;
    w.shuttingDown = [this] { return shuttingDown_; };
    // True means the click was used up by help, so the control must not act on it. The sender's
    // help number is kept in click order.
    w.tryContextHelp = [this](QObject* sender, bool) {
      if (!helpMode_) return false;
      helpShown_.push_back(sender->property("helpContext").toInt());
      return true;
    };
    w.appDir = dir_.slash();
    w.iniFileName = ini_;
    w.tempMailDir = dir_.path();
    w.store = [this]() -> IMailTuneSource* { return &store_; };
    // Long enough that a transfer to the silent server is still running when a test looks at it,
    // and ends by the cancel or the shutdown rather than by itself.
    w.timeoutMs = 20000;
    w.beep = [this] { ++beeps_; };
    return std::make_unique<TMailForm>(std::move(w));
  }
  std::string Dialogs() { return testing::ReadBytes(dialogs_); }

 private slots:
  void initTestCase() {
    ::setenv("TUNEWRIGHT_DIALOGS", dialogs_.c_str(), 1);  // before any box asks for the mode
    store_.Add(1, "Song One", "MThd1", "Ann Lee");
    store_.Add(2, "Song Two", "MThd22", "Bo Diddley");
  }
  void init() {
    // Qt Test runs init() before each test function. With the log removed, Dialogs() holds only
    // what the current test caused.
    shuttingDown_ = helpMode_ = false;
    beeps_ = 0;
    helpShown_.clear();
    ::unlink(dialogs_.c_str());
    ::unlink(ini_.c_str());
  }

  void captionAndRows() {
    auto form = Make();
    form->SetCaption(" Mail the attached 2 title(s)");
    form->ShowWindow();
    form->AttachTunes({"1", "2"});
    QCOMPARE(form->windowTitle(), QStringLiteral(" Mail the attached 2 title(s)"));
    QCOMPARE(form->ListView1->topLevelItemCount(), 2);
    const char* want[2][4] = {{"Folk", "Ann Lee", "Song One", "1:05"}, {"Folk", "Bo Diddley", "Song Two", "1:05"}};
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 4; ++c) QCOMPARE(form->ListView1->topLevelItem(r)->text(c), QString::fromUtf8(want[r][c]));
    }
    // The second tune was added with "MThd22", which is 6 bytes long, and the size column shows
    // that count.
    QCOMPARE(form->ListView1->topLevelItem(1)->text(4).trimmed(), QStringLiteral("6"));
  }

  // Every heading shows whole, and a selected row stays readable once the list has lost the focus.
  void headingsAndSelectedRowStayReadable() {
    auto form = Make();
    form->show();
    form->AttachTunes({"1", "2"});
    QHeaderView* header = form->ListView1->header();
    for (int c = 0; c < header->count(); ++c)
      QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(QString::number(c)));
    QTreeWidgetItem* item = form->ListView1->topLevelItem(0);
    form->ListView1->setCurrentItem(item);
    // Moving the focus to a line edit makes the list paint its selected row in the unfocused
    // colours, which are the ones under test.
    form->findChild<QLineEdit*>()->setFocus();
    QVERIFY(!form->ListView1->hasFocus());
    // visualItemRect() is in viewport coordinates, so the viewport is grabbed and not the list
    // itself, whose header would shift the row.
    const QImage row = form->ListView1->viewport()->grab(form->ListView1->visualItemRect(item)).toImage();
    // The text stands out from the row's background (its commonest shade).
    std::map<int, int> shades;
    for (int y = 0; y < row.height(); ++y)
      for (int x = 0; x < row.width(); ++x) ++shades[qGray(row.pixel(x, y))];
    const int background =
        std::max_element(shades.begin(), shades.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    // Shades run from 0 to 255. With a background of 240, some pixel must be darker than 140 to
    // count as readable text.
    const bool textSeen = std::any_of(shades.begin(), shades.end(),
                                      [&](auto& s) { return std::abs(s.first - background) > 100; });
    QVERIFY2(textSeen, qPrintable(QString::number(background)));
  }

  void closeIsRefusedWhileATransferRuns() {
    const int listener = SilentServer();
    auto form = Make();
    form->ShowWindow();
    form->AttachTunes({"1"});
    form->ToEdit->setText(QStringLiteral("a@x.test"));
    // The click returns while the transfer is still running, so the checks below see the form in
    // its busy state.
    form->SendButtonClick();
    QVERIFY(form->Transferring());
    QVERIFY(!form->SendButton->isEnabled());
    QVERIFY(form->CancelButton->isEnabled());
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QCOMPARE(Dialogs(), std::string("1|4|0|Transfer in Progress.  Click Cancel button first.\n"));
    // A listening socket polls readable once a connection is queued. Waiting for that makes the
    // cancel hit an open connection, which the expected "Connection closed" depends on.
    pollfd pending{listener, POLLIN, 0};
    QCOMPARE(::poll(&pending, 1, 30000), 1);  // connected: the server has the connection waiting
    form->CancelButtonClick();
    // Keeps the event loop turning while it waits, so that the end of the transfer can reach the
    // form.
    QTRY_VERIFY(!form->Transferring());
    // The cancel closes the connection before any mail went: that is told last, with a beep.
    QCOMPARE(QString::fromStdString(form->StatusText()), QStringLiteral("Connection closed"));
    QCOMPARE(beeps_, 1);
    QVERIFY(form->SendButton->isEnabled());
    QCOMPARE(Dialogs(), std::string("1|4|0|Transfer in Progress.  Click Cancel button first.\n"));  // no box
    ::close(listener);
  }

  void theToBoxTakesEveryPastedRecipient() {
    auto form = Make();
    form->ShowWindow();
    std::string to;
    // Each address takes 24 characters, 240000 in all, well beyond the 32767 that a QLineEdit
    // accepts by default. Counting from 100000 keeps the length of each the same.
    for (int i = 0; i < 10000; ++i) to += "user" + std::to_string(100000 + i) + "@example.test;";
    QApplication::clipboard()->setText(QString::fromStdString(to));
    form->ToEdit->setFocus();
    // A real Ctrl+V goes through the box's own paste handling, which setText() would bypass.
    QTest::keyClick(form->ToEdit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->ToEdit->text().toStdString(), to);
  }

  void missingSettingsOpenSetupBeforeTheBox() {
    // A blank server: the setup dialog once, then the box; no sender: the client's error does the same.
    testing::WriteBytes(ini_, "[Setup]\r\nServer=\r\n");
    auto form = Make();
    form->ShowWindow();
    form->ToEdit->setText(QStringLiteral("a@x.test"));
    form->SendButtonClick();
    // The order of the lines matters: setup is offered first and the error box follows.
    QCOMPARE(Dialogs(), std::string("dialog|0|1718|Tunewright mail setup\n1|4|0|Server property is required\n"));
    QCOMPARE(form->StatusText(), std::string("Server property is required"));

    ::unlink(dialogs_.c_str());
    // Nothing needs to listen on this port, because the missing sender is what ends the attempt.
    testing::WriteBytes(ini_, "[Setup]\r\nServer=127.0.0.1:1\r\n");
    auto second = Make();
    second->ShowWindow();
    second->ToEdit->setText(QStringLiteral("a@x.test"));
    second->SendButtonClick();
    // The blank server was reported before the click returned. This error comes from the client
    // during a transfer, so its end has to be awaited before the log is read.
    QTRY_VERIFY(!second->Transferring());
    QCOMPARE(Dialogs(), std::string("dialog|0|1718|Tunewright mail setup\n1|4|0|The address of sender is required\n"));
  }

  void shutDownClosesDuringATransferAndWaitsForTheThread() {
    const int listener = SilentServer();
    auto form = Make();
    form->ShowWindow();
    form->AttachTunes({"1"});
    form->ToEdit->setText(QStringLiteral("a@x.test"));
    form->SendButtonClick();
    QVERIFY(form->Transferring());
    // The form asks for this flag through its callback, so setting it now lifts the refusal that
    // closeIsRefusedWhileATransferRuns() expects.
    shuttingDown_ = true;
    form->CloseForShutdown(5000);
    QVERIFY(form->isHidden());
    QCOMPARE(Dialogs(), std::string());  // neither the refusal nor an error box
    // The address that SilentServer() wrote still reads back after closing this way.
    QCOMPARE(LoadMailSetup(ini_).address, std::string("me@x.test"));
    form.reset();  // the thread has ended: nothing of it outlives the window
    ::close(listener);
  }

  void aClickInHelpModeShowsHelpAndLeavesTheOption() {
    auto form = Make();
    form->ShowWindow();
    helpMode_ = true;
    QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
    QVERIFY(form->CheckBox1->isChecked());
    QTest::mouseClick(form->ToEdit, Qt::LeftButton);
    // One number for each click, in order: 305 from the check box, then 301 from the To box.
    QCOMPARE(helpShown_, (std::vector<int>{305, 301}));
    helpMode_ = false;
    // The same click now clears the box, so it was help mode that held the tick before.
    QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
    QVERIFY(!form->CheckBox1->isChecked());
  }

  void settingsAreWrittenAsReadWhenSetupWasNotConfirmed() {
    testing::WriteBytes(ini_,
                        "[Setup]\r\nShowTools=0\r\nServer=mail.x.test:2525\r\nEMail Address=me@x.test\r\n"
                        "Name=Me Too\r\nRAS=2\r\nLog File=smtp.log\r\nCharSet=1\r\nEncoding=1\r\n");
    // Taken before the form exists, so the comparison after closing covers each setting that
    // MailSetup compares.
    const MailSetup before = LoadMailSetup(ini_);
    auto form = Make();
    form->ShowWindow();
    form->SetupButtonClick();  // answered Cancel
    QVERIFY(form->close());
    QCOMPARE(LoadMailSetup(ini_), before);
    // Shows that the file was really read; two setups full of defaults would also be equal to each
    // other.
    QCOMPARE(before.ras, 2);
    IniFile ini;
    QVERIFY(ini.Load(ini_));
    // The fallback is 1, so getting 0 proves that the key is still in the file although the mail
    // form's setup was saved around it.
    QCOMPARE(ini.ReadInteger("Setup", "ShowTools", 1), 0);
  }
};

}  // namespace tw

// Supplies main() with a QApplication. The moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(tw::MailFormTest)
#include "mailform_wtest.moc"
