// The visual effects in their widgets: the player display's frame at 80 and 58 pixels, the rollback
// of a failed start as the menu shows it, the meters and the spectrum fed from a generated tone.
#include <QFrame>
#include <QtTest>
#include <cmath>
#include <numbers>

#include "../effect_fakes.h"
#include "../fake_mixer.h"
#include "player/mixer/ui/musicpanel.h"
#include "player/mixer/ui/soundsliders.h"
#include "player/mixer/ui/visualeffectsui.h"

using namespace tw;
using namespace tw::testing;

namespace {

// A main window's player area in small: the frame, the display inside it, the music panel.
struct Rig {
  // The source is held by reference, so it has to outlive the rig; the tests declare it first.
  explicit Rig(IEffectSource& source, bool withCard = true) : controls(&mixer, &gain) {
    // The card is put in the list before SetDevice, so that the controls have one to bind to.
    if (withCard) mixer.cards = {OnboardCard()};
    controls.SetDevice(-1);
    window.resize(700, 500);
    panel11 = new QFrame(&window);
    panel11->setGeometry(0, 0, 520, 58);
    cdPanel = new QWidget(panel11);
    // The display is 80 high inside a frame of 58, so its lowest 22 pixels stay cut off until the
    // effects enlarge the frame.
    cdPanel->setGeometry(0, 0, 516, 80);
    music = new TMusicPanel(&window);
    music->setGeometry(0, 140, 600, 249);
    sliders = new TSoundSliders(controls, &window);
    TVisualEffectsUi::Hooks hooks;
    hooks.arrangeAreas = [this] { ++arranged; };
    hooks.offerTechSupport = [this](const std::string& text) { reports.push_back(text); };
    hooks.effectsSwitched = [this](bool on) { switched.push_back(on); };
    ui = new TVisualEffectsUi(panel11, cdPanel, music, controls, sliders,
                              [&source]() -> IEffectSource& { return source; }, hooks, &window);
    // isVisible() is true only when the parents are shown too, so the checks on the meters need a
    // shown window.
    window.show();
  }
  // The order of these members matters. The mixer and the gain must exist before the controls that
  // receive their addresses, and the window, declared later, is destroyed first, while the
  // controls its child widgets use are still alive.
  FakeMixer mixer;
  FakeGain gain;
  TSoundControls controls;
  QWidget window;
  QFrame* panel11;
  QWidget* cdPanel;
  TMusicPanel* music;
  TSoundSliders* sliders;
  TVisualEffectsUi* ui;
  int arranged = 0;
  std::vector<std::string> reports;
  std::vector<bool> switched;
};

// Puts the same sine wave on both channels, counted at 44100 frames a second, so 2048 frames are
// about 46 ms or 20 periods of 440 Hz. Amplitude 0 gives silence. The samples only go into the
// source's tap; the tests call Tick() to bring them to the displays.
void PushTone(IEffectSource& source, double hz, float amplitude, int frames) {
  std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    l[size_t(i)] = r[size_t(i)] = amplitude * float(std::sin(2 * std::numbers::pi * hz * i / 44100.0));
  }
  source.Tap().Push(l.data(), r.data(), frames);
}

}  // namespace

class MixerEffectsTest : public QObject {
  Q_OBJECT

 private slots:
  void panelIs80WithEffectsAnd58WithoutThem() {
    FakeSource source;
    Rig rig(source);
    rig.ui->Visualeffects1()->trigger();
    QVERIFY(rig.ui->Visualeffects1()->isChecked());
    QCOMPARE(rig.panel11->height(), 80);
    QCOMPARE(rig.arranged, 1);
    QVERIFY(rig.ui->MMLevel1()->isVisible());
    // The meters lie inside the 80 pixels and are cut off at 58.
    QVERIFY(rig.ui->MMLevel2()->geometry().bottom() < 80);
    // With its top at 58 or below, the second meter is out of sight whenever the frame has its
    // small height.
    QVERIFY(rig.ui->MMLevel2()->geometry().top() >= 58);

    rig.ui->PausedOrStopped();  // a pause keeps the room
    QCOMPARE(rig.panel11->height(), 80);
    QVERIFY(rig.ui->Visualeffects1()->isChecked());

    rig.ui->Visualeffects1()->trigger();
    QVERIFY(!rig.ui->Visualeffects1()->isChecked());
    QCOMPARE(rig.panel11->height(), 58);
    // One entry for each real switch: the pause in between must not report anything.
    QCOMPARE(rig.switched, (std::vector<bool>{true, false}));
  }

  void failedStartRollsBackTheSwitchAndTheVolumeSlider() {
    FakeSource source;
    // Makes the start of the effects fail; the same text has to come back at the end of the
    // report.
    source.startError = "no capture device";
    Rig rig(source);
    rig.gain.gain = 0.2;
    // The gain was changed behind the slider's back, so the slider has to read it again.
    rig.sliders->Refresh();
    rig.ui->Visualeffects1()->trigger();
    QVERIFY(!rig.ui->Visualeffects1()->isChecked());
    QCOMPARE(rig.panel11->height(), 58);
    // The areas were not rearranged even once, so the failed start does not make the layout jump.
    QCOMPARE(rig.arranged, 0);
    QCOMPARE(rig.reports, std::vector<std::string>{"Unable to start visual effects!\r\n\r\nno capture device"});
    // The volume slider shows the synthesizer's gain, not the card's master.
    QCOMPARE(rig.controls.Target(), VolumeTarget::Synthesizer);
    QCOMPARE(rig.sliders->mmsMIDI()->value(), 50);
    // Opens the menu to check the state it really shows. popup() returns at once, where exec()
    // would block the test.
    rig.ui->VisEPopUp()->popup(QPoint(0, 0));
    QVERIFY(!rig.ui->ShowVE()->isChecked());
    QVERIFY(rig.ui->DisableVE()->isChecked());
    QVERIFY(!rig.ui->LogAmp1()->isEnabled());
    rig.ui->VisEPopUp()->hide();
  }

  void volumeSliderFollowsTheBinding() {
    FakeSource source;
    Rig rig(source);
    // Both channels are set because the slider shows the louder one. With the effects on it
    // follows the card's master, and with them off the synthesizer's gain.
    rig.mixer.volumes[{"Master", MixerDir::Playback, 0}] = 90;
    rig.mixer.volumes[{"Master", MixerDir::Playback, 1}] = 90;
    rig.ui->ShowVEClick();
    QCOMPARE(rig.sliders->mmsMIDI()->value(), 90);
    rig.ui->DisableVEClick();
    QCOMPARE(rig.sliders->mmsMIDI()->value(), PositionFromGain(rig.gain.gain));
    QVERIFY(rig.sliders->mmsBass()->isEnabled());
  }

  void toneLightsTheMetersAndPeaksTheSpectrumSilenceLeavesThemEmpty() {
    FakeSource source;
    Rig rig(source);
    rig.ui->ShowVEClick();
    // Silence goes first and has to give bars of exactly zero, so the levels found afterwards can
    // only come from the tone.
    PushTone(source, 440.0, 0.0f, 2048);
    rig.ui->Tick();
    QCOMPARE(rig.ui->MMLevel1()->Lit(), 0);
    QCOMPARE(rig.ui->MMLevel2()->Lit(), 0);
    for (float bar : rig.music->MMSpectrum1()->Bars()) QCOMPARE(bar, 0.0f);

    PushTone(source, 440.0, 0.5f, 2048);
    rig.ui->Tick();
    QVERIFY(rig.ui->MMLevel1()->Lit() > 0);
    QVERIFY(rig.ui->MMLevel2()->Lit() > 0);
    const auto& bars = rig.music->MMSpectrum1()->Bars();
    QVERIFY(!bars.empty());
    // Index of the highest bar. On that scale 440 Hz lies at ln(440/30) / ln(22000/30), about 0.41
    // of the way, so neither the first bar nor one in the upper half may win.
    const auto loudest = std::max_element(bars.begin(), bars.end()) - bars.begin();
    // 440 Hz lies in the lower half of a 30 Hz .. 22 kHz log scale.
    QVERIFY(loudest > 0 && loudest < qsizetype(bars.size()) / 2);

    rig.ui->PausedOrStopped();
    QCOMPARE(rig.ui->MMLevel1()->Lit(), 0);
    // Stopped differs from silent: the bars are gone altogether, not merely at zero.
    QVERIFY(rig.music->MMSpectrum1()->Bars().empty());
  }

  void recordingFromAnInputDeviceIsShown() {
    FakeSource mic(true, "default");
    Rig rig(mic);
    rig.ui->ShowVEClick();
    QVERIFY(rig.ui->MMLevel1()->Recording());
    QCOMPARE(rig.ui->MMLevel1()->toolTip(), QStringLiteral("Recording from default"));
    rig.ui->DisableVEClick();
    QVERIFY(!rig.ui->MMLevel1()->Recording());
  }

  void metersStretchWithTheDisplay() {
    FakeSource source;
    Rig rig(source);
    // The meters keep 8 pixels free on each side: 716 - 16 = 700. The resize alone has to move
    // them, without a tick.
    rig.cdPanel->resize(716, 80);
    QCOMPARE(rig.ui->MMLevel1()->width(), 700);
    QCOMPARE(rig.ui->MMLevel2()->width(), 700);
    QCOMPARE(rig.ui->MMLevel2()->x(), 8);
  }

  void musicPanelStacksItsDisplays() {
    TMusicPanel panel;
    panel.resize(600, 249);
    panel.show();
    panel.SetChoice({true, true, true});
    // Each of n displays gets (249 - 2 * (n + 1)) / n pixels, rounded down, with gaps of 2 around
    // them: 80 for three, 121 for two and 245 for one. The width is 600 less 4 on each side.
    QCOMPARE(panel.MMSpectrum1()->geometry(), QRect(4, 2, 592, 80));
    QCOMPARE(panel.MMOscope2()->geometry(), QRect(4, 84, 592, 80));
    QCOMPARE(panel.MMSpectrogram1()->geometry(), QRect(4, 166, 592, 80));
    panel.Lights1()->trigger();  // the menu item toggles its display off
    QVERIFY(!panel.MMOscope2()->isVisible());
    // Two displays are left, so the second one starts at 2 + 121 + 2 = 125.
    QCOMPARE(panel.MMSpectrogram1()->geometry().top(), 125);
    panel.SetChoice({false, false, false});
    // An empty choice is not accepted: the spectrum comes back and fills the panel.
    QVERIFY(panel.Spectrumbars1()->isChecked());
    QCOMPARE(panel.MMSpectrum1()->geometry(), QRect(4, 2, 592, 245));
  }
};

QTEST_MAIN(MixerEffectsTest)
#include "mixer_effects_wtest.moc"
