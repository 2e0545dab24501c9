// The main window's player area as it is shown: the black player panel with its coloured texts and
// their flashing, its idle texts, the drop buttons, the output-port button and the position slider's
// wheel.
#include <QAbstractSlider>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>
#include <cstdlib>

#include "../../player/seq/songs.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "platform/appdir.h"
#include "player/ui/cdpanel.h"
#include "temp_dir.h"
#include "wav_output.h"

namespace tw {

class MasterFrmPlayerAreaTest : public QObject {
  Q_OBJECT

  testing::TempDir log_;
  std::string dialogs_ = log_.file("dialogs.log");

  std::string Library(testing::TempDir& dir) {
    const std::string lib = dir.file("lib") + "/";
    return EnsureLibraryFolder(lib) ? lib : std::string();
  }

 private slots:
  void initTestCase() { qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(dialogs_)); }

  void idlePanelSaysNoneAndTheDropButtonsDiffer() {
    testing::TempDir dir;
    TMasterFrm frm(Library(dir), {"X"});
    QVERIFY(frm.FormCreate("/bin/tw"));
    frm.show();
    TCDPanelP* panel = frm.player().CDPanelP1();
    for (TFlashLabel* value : {panel->CategoryValue(), panel->ArtistValue(), panel->TitleValue()}) {
      QCOMPARE(QString::fromStdString(value->FullText()), QStringLiteral("None"));
    }
    QCOMPARE(QString::fromStdString(panel->ProgramMessage()->Caption()), QStringLiteral("No program"));
    // "Add + Play" puts the titles first and plays them: it stands out from "Add".
    QVERIFY(frm.player().PlayReplaceDropButton()->font().bold());
    QVERIFY(!frm.player().PlayDropButton()->font().bold());
  }

  void outPortButtonOpensThePortDialogAndWaitsForTheStartUp() {
    testing::TempDir dir;
    TMasterFrm frm(Library(dir), {"X"});
    QVERIFY(frm.FormCreate("/bin/tw"));
    frm.show();
    QToolButton* outPort = frm.player().Button("OutPort");
    QVERIFY(outPort && outPort->isVisible());
    QVERIFY(!outPort->isEnabled());  // busy until the deferred start-up ends
    frm.EndBusy();
    QVERIFY(outPort->isEnabled());
    QVERIFY(!outPort->statusTip().isEmpty());
    std::remove(dialogs_.c_str());
    outPort->click();
    QVERIFY(testing::ReadBytes(dialogs_).find("MIDI output port") != std::string::npos);
  }

  void wheelOnThePositionSliderSeeks() {
    testing::TempDir dir;
    {
      const testing::SynthesizerToWav toWav(dir.file("out.wav"));
      TMasterFrm frm(Library(dir), {"X"});
      TMyMidi& midi = frm.player().Midi();
      // Ten seconds of pulses, 960 ticks a second.
      testing::WriteBytes(dir.file("song.mid"), testing::PulseSong({0, 4800}, {{0, 500000}}, 9600));
      midi.MidiFile = dir.file("song.mid");
      QCOMPARE(midi.Open(), 0);
      auto* slider = frm.findChild<QAbstractSlider*>(QStringLiteral("MMSlider1"));
      QVERIFY(slider);
      slider->setValue(5);  // where the tick would have put the thumb
      midi.PlayFrom(5000);
      QCOMPARE(midi.GetMode(), mpsPlaying);
      QWheelEvent up(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(slider, &up);
      const int seconds = slider->value();
      QVERIFY(seconds != 5);
      // The music went to where the thumb is, so the next tick leaves the thumb there.
      QVERIFY(midi.GetPosition() >= seconds * 1000);
      QVERIFY(midi.GetPosition() < seconds * 1000 + 2000);
      midi.Close();
    }
  }
};

}  // namespace tw

QTEST_MAIN(tw::MasterFrmPlayerAreaTest)
#include "masterfrm_playerarea_wtest.moc"
