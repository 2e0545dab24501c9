// The page panel and its receiver against a fake main window on a private bus.
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "platform/msgbus.h"
#include "platform/qt/buspump.h"
#include "plugin/ui/msgrcvfrm.h"
#include "patience.h"
#include "plugin/ui/pluginpanel.h"
#include "temp_dir.h"

namespace tw::plugin {

// The main window's endpoint, recording what the panel posts to it.
struct FakeMain {
  FakeMain() {
    server.SetHandler([this](const BusMessage& m) {
      received.push_back({m.name, m.wParam});
      return int64_t{0};
    });
    claimed = server.Claim(BusFolder(), kMainWindowClass) == BusServer::ClaimResult::Claimed;
    pump = std::make_unique<BusPump>(server);
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& r : received) n += r.first == name ? 1 : 0;
    return n;
  }
  BusServer server;
  std::unique_ptr<BusPump> pump;
  std::vector<std::pair<std::string, int64_t>> received;
  bool claimed = false;
};

void ToReceiver(const char* name, int64_t wParam) {
  BusMessage msg;
  msg.name = name;
  msg.wParam = wParam;
  BusPost(BusFolder(), kPluginReceiverClass, msg);
}

QPoint HandleCentre(QSlider* s) {
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = s->orientation();
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = s->sliderPosition();
  opt.sliderValue = s->value();
  return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class PanelTest : public QObject {
  Q_OBJECT

  testing::TempDir runtime_;

 private slots:
  void initTestCase() { qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.path())); }

  void followsThePositionButNotWhileDragging() {
    FakeMain main;
    QVERIFY(main.claimed);
    TPluginTestForm form(nullptr);
    form.resize(559, 309);
    form.show();
    QTRY_VERIFY(TMsgRcvFrm::Current()->listening());
    QTRY_VERIFY(form.trackBar()->isEnabled());

    ToReceiver(kMsgTrackBarPerc, 400);
    QTRY_COMPARE(form.trackBar()->value(), 400);
    QCOMPARE(form.trackBar()->selEnd(), 400);
    ToReceiver(kMsgTrackBarPerc, 5000);  // beyond the end: the end
    QTRY_COMPARE(form.trackBar()->value(), 1000);
    ToReceiver(kMsgTrackBarPerc, 400);
    QTRY_COMPARE(form.trackBar()->value(), 400);

    TMyTrackBar* bar = form.trackBar();
    const QPoint grab = HandleCentre(bar);
    SendMouse(bar, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    QVERIFY(form.dragging());
    SendMouse(bar, QEvent::MouseMove, grab + QPoint(60, 0), Qt::LeftButton);
    const int dragged = bar->value();
    QVERIFY(dragged > 400);
    QCOMPARE(bar->selEnd(), dragged);
    ToReceiver(kMsgTrackBarPerc, 100);
    QTest::qWait(600);  // two ticks of the panel: the bar stays under the mouse
    QCOMPARE(bar->value(), dragged);
    SendMouse(bar, QEvent::MouseButtonRelease, grab + QPoint(60, 0), Qt::NoButton);
    QVERIFY(!form.dragging());
    QTRY_COMPARE(main.Count(kMsgTrackBarSetPos), 1);
    QCOMPARE(main.received.back().second, int64_t{dragged});
    QTRY_COMPARE(bar->value(), 100);  // and follows again
    QTest::qWait(300);
    QCOMPARE(main.Count(kMsgTrackBarSetPos), 1);

    QTest::mouseClick(form.bringToFrontButton(), Qt::LeftButton);
    QTest::mouseClick(form.mixerButton(), Qt::LeftButton);
    QTRY_COMPARE(main.Count(kMsgBringToFront), 1);
    QTRY_COMPARE(main.Count(kMsgShowMixerWindow), 1);
  }

  void mainGoneDisablesAndResets() {
    auto main = std::make_unique<FakeMain>();
    TPluginTestForm form(nullptr);
    form.show();
    QTRY_VERIFY(TMsgRcvFrm::Current()->listening());
    QTRY_VERIFY(form.trackBar()->isEnabled());
    ToReceiver(kMsgTrackBarPerc, 600);
    QTRY_COMPARE(form.trackBar()->value(), 600);
    // The program goes while the user holds the handle: the bar stays under the hand until it is let
    // go, and only then is disabled and reset.
    TMyTrackBar* bar = form.trackBar();
    const QPoint grab = HandleCentre(bar);
    SendMouse(bar, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    QVERIFY(form.dragging());
    main.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!form.bringToFrontButton()->isEnabled(), testing::Patience(30000));
    QVERIFY(!form.mixerButton()->isEnabled());
    QVERIFY(bar->isEnabled());
    SendMouse(bar, QEvent::MouseMove, grab + QPoint(30, 0), Qt::LeftButton);
    QVERIFY(bar->value() > 600);
    SendMouse(bar, QEvent::MouseButtonRelease, grab + QPoint(30, 0), Qt::NoButton);
    QVERIFY(!form.dragging());
    QTRY_VERIFY_WITH_TIMEOUT(!form.trackBar()->isEnabled() && form.trackBar()->value() == 0,
                             testing::Patience(30000));
    FakeMain again;
    QTRY_VERIFY(form.trackBar()->isEnabled());
    // Back with the program, the bar follows the play position again.
    ToReceiver(kMsgTrackBarPerc, 300);
    QTRY_COMPARE(bar->value(), 300);
    QCOMPARE(again.Count(kMsgTrackBarSetPos), 0);
  }

  // A press made while the bar waits for the program, let go once it is enabled: the user never
  // dragged, so nothing is sought. Through the window, so that the press picks its widget as Qt does.
  void aReleaseWithoutADragOnTheBarSeeksNothing() {
    TPluginTestForm form(nullptr);
    form.resize(559, 309);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TMyTrackBar* bar = form.trackBar();
    QVERIFY(!bar->isEnabled());
    const QPoint at = bar->mapTo(&form, HandleCentre(bar));
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(!form.dragging());
    FakeMain main;
    QVERIFY(main.claimed);
    QTRY_VERIFY_WITH_TIMEOUT(bar->isEnabled(), testing::Patience(5000));
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(!form.dragging());
    // A real drag still seeks. Its message comes after anything the lone release sent (each post is
    // written whole before it returns, and the program takes connections in order), so the seek
    // that arrives must be the drag's alone.
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(form.dragging());
    QTest::mouseMove(form.windowHandle(), at + QPoint(60, 0));
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, Qt::NoModifier, at + QPoint(60, 0));
    const auto dragSeek = [&] {
      return std::any_of(main.received.begin(), main.received.end(),
                         [](const auto& m) { return m.first == kMsgTrackBarSetPos && m.second > 0; });
    };
    QTRY_VERIFY(dragSeek());
    QCOMPARE(main.Count(kMsgTrackBarSetPos), 1);
  }

  void badFileNoticeHidesOnOkAndByItself() {
    TPluginTestForm form(nullptr);
    TMsgRcvFrm* receiver = TMsgRcvFrm::Current();
    QTRY_VERIFY(receiver->listening());
    QVERIFY(!receiver->isVisible());
    QCOMPARE(receiver->windowTitle(), QStringLiteral("Tunewright plugin message"));
    ToReceiver(kMsgShowBadFileBitmap, 0);
    QTRY_VERIFY(receiver->isVisible());
    QCOMPARE(receiver->okButton()->text(), QStringLiteral("&OK"));
    QTest::mouseClick(receiver->okButton(), Qt::LeftButton);
    QVERIFY(!receiver->isVisible());
    ToReceiver(kMsgShowBadFileBitmap, 0);
    QTRY_VERIFY(receiver->isVisible());
    QElapsedTimer t;
    t.start();
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isVisible(), testing::Patience(30000));
    QVERIFY(t.elapsed() >= 4500);  // by its own timer, not at once
  }

  void oneReceiverSharedByTheForms() {
    FakeMain main;
    auto first = std::make_unique<TPluginTestForm>(nullptr);
    TPluginTestForm second(nullptr);
    TMsgRcvFrm* receiver = TMsgRcvFrm::Current();
    QTRY_VERIFY(receiver->listening());
    first.reset();
    QCOMPARE(TMsgRcvFrm::Current(), receiver);
    ToReceiver(kMsgTrackBarPerc, 300);
    QTRY_COMPARE(second.trackBar()->value(), 300);
  }

  void receiverRetriesAnEndpointHeldElsewhere() {
    auto other = std::make_unique<BusServer>();
    QCOMPARE(other->Claim(BusFolder(), kPluginReceiverClass), BusServer::ClaimResult::Claimed);
    TPluginTestForm form(nullptr);
    QVERIFY(!TMsgRcvFrm::Current()->listening());
    other.reset();
    QTRY_VERIFY_WITH_TIMEOUT(TMsgRcvFrm::Current()->listening(), testing::Patience(30000));
  }

  void lastFormTakesTheReceiverAway() {
    { TPluginTestForm form(nullptr); }
    QCOMPARE(TMsgRcvFrm::Current(), nullptr);
    QVERIFY(!BusEndpointAlive(BusFolder(), kPluginReceiverClass));
  }

  void arrangesItsControlsBySize() {
    TPluginTestForm form(nullptr);
    form.show();
    const struct {
      QSize size;
      QRect logo;
      int barTop;
    } cases[] = {
        {{559, 309}, {92, 8, 374, 94}, 105},
        {{600, 200}, {113, 8, 374, 94}, 105},
        {{40, 30}, {20, 8, 0, 4}, 7},
    };
    for (const auto& c : cases) {
      form.resize(c.size);
      QCOMPARE(form.panel1()->geometry(), QRect(QPoint(0, 0), c.size));
      QCOMPARE(form.panel2()->geometry(), c.logo);
      QCOMPARE(form.trackBar()->y(), c.barTop);
      QCOMPARE(form.trackBar()->height(), 21);
      QCOMPARE(form.bringToFrontButton()->y(), c.barTop + 22);
    }
  }
};

}  // namespace tw::plugin

QTEST_MAIN(tw::plugin::PanelTest)
#include "panel_wtest.moc"
