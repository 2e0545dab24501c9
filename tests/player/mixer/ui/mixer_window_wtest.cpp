// The mixer window on a fake card: its columns and captions, its width, ten device changes, the
// "no device" state, and its life in the main window's holder.
#include <QtTest>

#include "../effect_fakes.h"
#include "../fake_mixer.h"
#include "patience.h"
#include "player/mixer/ui/mixerholder.h"

using namespace tw;
using namespace tw::testing;

namespace {

// Reads the captions from the labels on the screen, not from the model, in the order of the
// columns.
std::vector<std::string> Captions(const std::vector<TMixerBlock*>& blocks) {
  std::vector<std::string> out;
  for (auto* b : blocks) out.push_back(b->Label()->text().toStdString());
  return out;
}
using Names = std::vector<std::string>;

// Counts the blocks that are direct children of the page, the master included. This also finds a
// block that was dropped from the window's column list but never deleted.
int BlocksOn(QWidget* page) { return int(page->findChildren<TMixerBlock*>(Qt::FindDirectChildrenOnly).size()); }

// A card without an element called "Master": "PCM" takes that place, which leaves "Mic Playback"
// as the only playback column. It has no tone elements either.
FakeCard SmallCard(int id) {
  FakeCard c;
  c.card = {id, "USB Audio"};
  c.elements = {PlaybackElement("PCM"), PlaybackElement("Mic Playback"), CaptureElement("Mic")};
  return c;
}

}  // namespace

class MixerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheCardsColumns() {
    FakeMixer mixer;
    mixer.cards = {OnboardCard()};
    TMixerFrmF w(mixer, nullptr, {});
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral(" Tunewright sound control"));
    QCOMPARE(w.MMDCB1()->currentText(), QStringLiteral("Onboard 0"));
    QCOMPARE(w.MasterBlock()->Label()->text(), QStringLiteral("Volume Control"));
    QCOMPARE(w.RecordBlock()->Label()->text(), QStringLiteral("Master"));
    QCOMPARE(Captions(w.PlaybackColumns()), (Names{"PCM", "Line", "CD", "Beep"}));
    QCOMPARE(Captions(w.RecordingColumns()), (Names{"Mic Boost", "Line Capture"}));
    QCOMPARE(w.PlaybackColumns()[0]->Check()->text(), QStringLiteral("&Mute"));
    // isHidden() asks whether the widget itself was hidden. isVisible() would also be false just
    // because a parent is not shown.
    QVERIFY(w.PlaybackColumns()[3]->Check()->isHidden());
    QCOMPARE(w.RecordingColumns()[1]->Check()->text(), QStringLiteral("&Select"));
    QCOMPARE(w.width(), 455);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the edge.
    QCOMPARE(w.PlaybackColumns().back()->geometry().right() + 1, 451);
    QVERIFY(w.BassSlider()->isEnabled());
    // The card's tone elements belong to playback, so the recording page has nothing to control.
    QVERIFY(!w.MasterBass_R()->isEnabled());
    // The tone sliders end 8 pixels before the page's edge.
    QCOMPARE(w.BassSlider()->geometry().right() + 1, w.BassSlider()->parentWidget()->width() - 8);
    QCOMPARE(w.TrebleSlider()->width(), w.BassSlider()->width());
  }

  void controlsWriteTheCard() {
    FakeMixer mixer;
    mixer.cards = {OnboardCard()};
    TMixerFrmF w(mixer, nullptr, {});
    w.show();
    TMixerBlock* pcm = w.PlaybackColumns()[0];
    QCOMPARE(pcm->VolumeSlider()->value(), 50);  // as the card has it
    // setValue() signals before it returns, so the write has reached the fake card by the next
    // line.
    pcm->VolumeSlider()->setValue(80);
    QCOMPARE((mixer.volumes[{"PCM", MixerDir::Playback, 0}]), 80);
    QCOMPARE((mixer.volumes[{"PCM", MixerDir::Playback, 1}]), 80);
    pcm->PanSlider()->setValue(-50);
    // A pan of -50 leaves the left channel at 80 and halves the right one to 40.
    QCOMPARE((mixer.volumes[{"PCM", MixerDir::Playback, 1}]), 40);
    pcm->Check()->click();
    QCOMPARE((mixer.switches[{"PCM", MixerDir::Playback}]), false);  // muted
    QCOMPARE(w.BassSlider()->value(), 8);  // half of 0..16, as the card has it
    w.BassSlider()->setValue(4);
    // The tone slider has 16 steps for 0 to 100 percent: 4 of 16 is 25.
    QCOMPARE((mixer.volumes[{"Bass", MixerDir::Playback, 0}]), 25);
    // A change made elsewhere shows after the refresh.
    mixer.volumes[{"CD", MixerDir::Playback, 0}] = 10;
    mixer.volumes[{"CD", MixerDir::Playback, 1}] = 10;
    // The fake's map was changed directly, so the window has to read the card again to show it.
    w.RefreshValues();
    QCOMPARE(w.PlaybackColumns()[2]->VolumeSlider()->value(), 10);
  }

  void tenDeviceChangesLeaveNoMoreColumnsThanOne() {
    FakeMixer mixer;
    mixer.cards = {OnboardCard(0), SmallCard(1)};
    // Starts at a value that is neither card's id, so the check below proves that the callback
    // ran.
    int lastDevice = -2;
    TMixerFrmF w(mixer, nullptr, {[&](int card) { lastDevice = card; }, nullptr});
    w.show();
    // The pages are looked up once and used after every switch, so a device change must replace
    // the blocks on them and not the pages themselves.
    QWidget* playPage = w.MasterBlock()->parentWidget();
    QWidget* recPage = w.RecordBlock()->parentWidget();
    w.MMDCB1()->setCurrentIndex(1);
    QCOMPARE(lastDevice, 1);
    // Counted with the small card selected. The loop ends on the same card, which makes the two
    // counts comparable. The test does not return to the event loop in between, so a block merely
    // scheduled for deletion would still be counted.
    const int playAfterOne = BlocksOn(playPage), recAfterOne = BlocksOn(recPage);
    QCOMPARE(Captions(w.PlaybackColumns()), Names{"Mic Playback"});
    QCOMPARE(w.MasterBlock()->Label()->text(), QStringLiteral("Volume Control"));
    for (int i = 0; i < 10; ++i) {
      w.MMDCB1()->setCurrentIndex(0);
      w.MMDCB1()->setCurrentIndex(1);
    }
    QCOMPARE(BlocksOn(playPage), playAfterOne);
    QCOMPARE(BlocksOn(recPage), recAfterOne);
    // One column would need only 91 + 90 + 4 = 185 pixels, so the minimum width applies.
    QCOMPARE(w.width(), kMixerMinClientWidth);
    w.MMDCB1()->setCurrentIndex(0);
    // The master block and the four source columns.
    QCOMPARE(BlocksOn(playPage), 1 + 4);
    QCOMPARE(w.width(), 455);
  }

  // With no card listed, the window still opens at its design width with its device box disabled.
  // Its volume slider moves the synthesizer's gain instead, where position 100 stands for the
  // maximum gain.
  void withoutACardTheVolumeColumnDrivesTheSynthesizer() {
    FakeMixer none;
    FakeGain gain;
    TMixerFrmF w(none, &gain, {});
    w.show();
    QVERIFY(w.NoDevice());
    QCOMPARE(w.MMDCB1()->currentText(), QStringLiteral("No mixer device"));
    QVERIFY(!w.MMDCB1()->isEnabled());
    QCOMPARE(w.width(), kMixerDesignClientWidth);
    QVERIFY(w.PlaybackColumns().empty());
    QVERIFY(w.RecordingColumns().empty());
    QVERIFY(!w.BassSlider()->isEnabled());
    QVERIFY(!w.RecordBlock()->VolumeSlider()->isEnabled());
    QCOMPARE(w.MasterBlock()->VolumeSlider()->value(), 50);
    w.MasterBlock()->VolumeSlider()->setValue(100);
    QCOMPARE(gain.gain, kMaxSynthGain);
  }

  void withoutToneControlsBassAndTrebleShapeTheSynthesizer() {
    FakeMixer none;
    FakeGain gain;
    FakeTone tone;
    {
      // The inner scope destroys this window before the second one is built on the same tone
      // object.
      TMixerFrmF w(none, &gain, {}, nullptr, &tone);
      w.show();
      QVERIFY(w.BassSlider()->isEnabled());
      QCOMPARE(w.BassSlider()->value(), 8);  // flat in the middle of 0..16
      w.BassSlider()->setValue(16);
      w.TrebleSlider()->setValue(0);
      // The ends of the slider are the ends of the range: 16 is the full boost and 0 the full cut,
      // with 8 as flat between them.
      QCOMPARE(tone.bass, kMaxToneDb);
      QCOMPARE(tone.treble, -kMaxToneDb);
      QVERIFY(!w.MasterBass_R()->isEnabled());  // recording has nothing to shape
    }
    tone.builtIn = false;  // the music goes to a MIDI port
    TMixerFrmF w(none, &gain, {}, nullptr, &tone);
    w.show();
    QVERIFY(!w.BassSlider()->isEnabled());
    // The slider is not just greyed out; its tool tip gives the reason.
    QCOMPARE(w.TrebleSlider()->toolTip(), QString::fromUtf8(kToneHintMidiPort));
  }

  void holderReusesTheWindowAndFreesItAfterClose() {
    // The raw pointer stays here so that the cards can be filled in; makeBackend passes the
    // ownership on in a unique_ptr. It may therefore run only once, as a second call would give
    // the same object a second owner.
    auto* mixer = new FakeMixer;  // handed to the holder's window
    mixer->cards = {OnboardCard(0), SmallCard(1)};
    std::vector<int> devices;
    int ran = 0;
    TMixerHolder::Deps deps;
    bool made = false;
    deps.makeBackend = [&]() -> std::unique_ptr<IMixerBackend> {
      made = true;
      return std::unique_ptr<IMixerBackend>(mixer);
    };
    // Names the second card, so a window that simply opened the first one in the list would be
    // noticed.
    deps.currentDevice = [] { return 1; };
    deps.deviceChanged = [&](int card) { devices.push_back(card); };
    deps.external.installed = [](const std::string&) { return true; };
    deps.external.running = [](const std::string&) { return false; };
    // The comma expression counts the call and returns 0. An external mixer is reported as
    // installed, so a needless fallback would show up in this count.
    deps.external.run = [&](const std::vector<std::string>&) { return ++ran, 0; };
    TMixerHolder holder(deps);

    QCOMPARE(holder.VolumeClick(), VolumeControlResult::MixerWindow);
    TMixerFrmF* first = holder.MixerFrmF();
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->Device(), 1);  // the main window's card comes first
    first->showMinimized();
    QCOMPARE(holder.VolumeClick(), VolumeControlResult::MixerWindow);
    QCOMPARE(holder.MixerFrmF(), first);  // brought back, not built twice
    QVERIFY(!(first->windowState() & Qt::WindowMinimized));

    first->close();
    // Opening, the second click and closing together report the device exactly once.
    QCOMPARE(devices, std::vector<int>{1});
    QVERIFY(holder.tmrMixerFrm().isActive());
    QCOMPARE(holder.tmrMixerFrm().interval(), 1000);
    // Closing does not free the window at once. This wait runs the event loop until the holder has
    // let go of it, after which the pointer kept in first must not be used.
    QTRY_VERIFY_WITH_TIMEOUT(holder.MixerFrmF() == nullptr, testing::Patience(30000));
    // The timer has to stop once the window is gone and not go on firing every second.
    QVERIFY(!holder.tmrMixerFrm().isActive());
    QVERIFY(made);
    QCOMPARE(ran, 0);
  }
};

QTEST_MAIN(MixerWindowTest)
#include "mixer_window_wtest.moc"
