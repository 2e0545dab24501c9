// The main window's visual effects: the menu switch, the sound they show (the synthesizer's own output
// for the built-in synthesizer, a capture device for an external port) and their settings.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QtTest>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "../../player/seq/songs.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_effects.h"
#include "app/ui/masterfrm_player.h"
#include "patience.h"
#include "platform/appdir.h"
#include "player/mixer/soundcontrols.h"
#include "player/mixer/ui/visualeffectsui.h"
#include "player/ui/cdpanel.h"
#include "temp_dir.h"
#include "wav_output.h"

namespace tw {

class MasterFrmEffectsTest : public QObject {
  Q_OBJECT

  testing::TempDir log_;

  static QAction* SettingsEntry(TMasterFrm& frm, const char* name) {
    auto* settings = frm.findChild<QMenu*>(QStringLiteral("Settings1"));
    if (!settings) return nullptr;
    for (QAction* a : settings->actions()) {
      if (a->objectName() == QLatin1String(name)) return a;
    }
    return nullptr;
  }

  // A block as the synthesizer's renderer hands it over: a loud 440 Hz tone on both channels.
  static void RenderBlock(TMasterFrm& frm) {
    std::vector<float> left(2048), right(2048);
    for (size_t i = 0; i < left.size(); ++i) {
      left[i] = right[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
    }
    TAudioTap::Feeder(frm.player().SynthTap())(left.data(), right.data(), static_cast<int>(left.size()));
  }

 private slots:
  void initTestCase() { qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(log_.file("dialogs.log"))); }

  void tickingTheMenuShowsTheSynthesizersOutput() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    QAction* visual = SettingsEntry(frm, "Visualeffects1");
    QVERIFY(visual);
    QCOMPARE(visual->text(), QStringLiteral("&Visual effects"));
    QVERIFY(visual->isCheckable() && !visual->isChecked());
    QVERIFY(SettingsEntry(frm, "Sound1"));

    TVisualEffectsUi& ui = frm.effects().VisualEffects();
    frm.player().Midi().OutPort = -1;
    RenderBlock(frm);  // dropped: the effects are off
    visual->trigger();
    QVERIFY(visual->isChecked());
    QVERIFY(ui.Effects().Running());
    QCOMPARE(&ui.Effects().Active()->Tap(), frm.player().SynthTap().get());
    QCOMPARE(frm.player().Panel11()->height(), 80);
    ui.Tick();
    QCOMPARE(ui.MMLevel1()->Bar(), 0.0f);  // what came before the switch is not shown
    RenderBlock(frm);
    ui.Tick();
    QVERIFY(ui.MMLevel1()->Bar() > 0.1f);
    QVERIFY(ui.MMLevel2()->Bar() > 0.1f);
    QVERIFY(!ui.MMLevel1()->Recording());

    Settings s;
    bool maximised = false;
    frm.core().ui.collectSettings(s, maximised);
    QVERIFY(s.visE);

    visual->trigger();
    QVERIFY(!ui.Effects().Running());
    QVERIFY(!frm.player().SynthTap()->Enabled());
    QCOMPARE(frm.player().Panel11()->height(), 58);
  }

  void theMetersTakeRoomInTheShownWindow() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    frm.show();
    QWidget* top = frm.player().TopPanel();
    QWidget* frame = frm.player().Panel11();
    QTRY_COMPARE(frame->height(), 58);
    const int topHeight = top->height();
    auto* volume = frm.findChild<QWidget*>(QStringLiteral("Volume"));
    QVERIFY(volume && volume->isVisible());
    QVERIFY(volume->mapTo(top, QPoint()).y() >= frame->mapTo(top, QPoint()).y() + frame->height());

    SettingsEntry(frm, "Visualeffects1")->trigger();
    QTRY_COMPARE(top->height(), topHeight + 22);
    QCOMPARE(frame->height(), 80);  // the layout keeps the room the meters were given
    QVERIFY(frm.effects().VisualEffects().MMLevel2()->geometry().bottom() <
            frm.player().CDPanelP1()->height());
    QCOMPARE(frm.library()->y(), top->geometry().bottom() + 1);

    SettingsEntry(frm, "Visualeffects1")->trigger();
    QTRY_COMPARE(top->height(), topHeight);
    QCOMPARE(frame->height(), 58);
  }

  void theToolCycleShowsTheEffectsPanelInFrontOfTheLibraryAndBack() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    frm.show();
    SettingsEntry(frm, "Visualeffects1")->trigger();
    auto* tools = frm.findChild<QAbstractButton*>(QStringLiteral("ToolsLeft"));
    auto* panel = frm.centralWidget()->findChild<QWidget*>(QStringLiteral("MusicPanel"));
    QVERIFY(tools && panel);
    QWidget* library = frm.library();
    const QPoint middle = library->geometry().center();
    const auto onTop = [&] {
      QWidget* w = frm.centralWidget()->childAt(middle);
      while (w && w->parentWidget() != frm.centralWidget()) w = w->parentWidget();
      return w;
    };
    // Tool row shown -> effects shown (Visual effects is ticked) -> all hidden -> tool row shown.
    for (int i = 0; i < 3 && panel->isHidden(); ++i) tools->click();
    QVERIFY(!panel->isHidden());
    QCOMPARE(tools->statusTip(), QStringLiteral("Hide visual effects"));
    QCOMPARE(panel->geometry(), library->geometry());
    QCOMPARE(onTop(), panel);
    tools->click();
    QVERIFY(panel->isHidden());
    QCOMPARE(onTop(), library);
  }

  void theMetersFollowTheSynthesizerPlaying() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    {
      const testing::SynthesizerToWav toWav(dir.file("out.wav"));
      TMasterFrm frm(lib, {});
      TMyMidi& midi = frm.player().Midi();
      testing::WriteBytes(dir.file("song.mid"), testing::DensePulseSong());
      midi.MidiFile = dir.file("song.mid");
      QCOMPARE(midi.Open(), 0);
      SettingsEntry(frm, "Visualeffects1")->trigger();
      midi.PlayFromStart();
      TVisualEffectsUi& ui = frm.effects().VisualEffects();
      QTRY_VERIFY_WITH_TIMEOUT(ui.MMLevel1()->Bar() > 0.05f, testing::Patience(30000));
      midi.Close();
    }
  }

  void anExternalPortRecordsOrFailsQuietly() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    TVisualEffectsUi& ui = frm.effects().VisualEffects();
    ui.Effects().SetChecked(true);
    frm.player().Midi().OutPort = 2;
    // As the player does when a title starts.
    frm.player().setVisualEffects(true, false, true);
    QVERIFY(frm.effects().Sources().Current().Records());
    QVERIFY(!frm.player().SynthTap()->Enabled());
    if (ui.Effects().Running()) {
      // A machine with a capture device: the user sees that it records.
      QVERIFY(ui.MMLevel1()->Recording());
    } else {
      // Without a sound card the effects simply stay off.
      QVERIFY(!ui.Effects().Checked());
      QVERIFY(!ui.Visualeffects1()->isChecked());
    }
    frm.player().setVisualEffects(false, false, true);
    QVERIFY(!ui.Effects().Running());
    QVERIFY(!ui.MMLevel1()->Recording());
  }

  // The synthesizer's volume, bass and treble stand in for a card's mixer, which keeps its levels: a
  // run that ends keeps them for the next, beside the settings file and not in it.
  void theSynthesizersLevelsAreKeptBetweenRuns() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    struct Levels {
      double gain, bass, treble;
    };
    const auto run = [&lib](const std::function<void(ISequencer&)>& during) {
      TMasterFrm frm(lib, {});
      if (!frm.FormCreate("/bin/tw")) return false;
      frm.show();
      if (!QTest::qWaitFor([&frm] { return frm.core().startupComplete(); }, testing::Patience(30000))) return false;
      during(frm.player().Sequencer());
      frm.close();  // File > Exit's way: the end of the run writes what is kept
      return true;
    };
    for (const Levels set : {Levels{0.05, kMaxToneDb, -kMaxToneDb}, Levels{0.8, -6, 3}}) {
      QVERIFY(run([&set](ISequencer& synth) {
        synth.SetGain(set.gain);
        synth.SetTone(set.bass, set.treble);
      }));
      Levels found{};
      QVERIFY(run([&found](ISequencer& synth) { found = {synth.Gain(), synth.BassDb(), synth.TrebleDb()}; }));
      QCOMPARE(float(found.gain), float(set.gain));
      QCOMPARE(found.bass, set.bass);
      QCOMPARE(found.treble, set.treble);
    }
    // Other versions read the settings file's sections: nothing of the levels is written there.
    const std::string ini = testing::ReadBytes(lib + "Tunewright.ini");
    QVERIFY(!ini.empty());
    QVERIFY(ini.find("Gain") == std::string::npos && ini.find("Bass") == std::string::npos &&
            ini.find("Treble") == std::string::npos);
  }
};

}  // namespace tw

QTEST_MAIN(tw::MasterFrmEffectsTest)
#include "masterfrm_effects_wtest.moc"
