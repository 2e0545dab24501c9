// The output-port dialog: its entries, the "when to use" group, and what OK and Cancel change.
#include "player/ui/midioutport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "../seq/songs.h"
#include "fake_sequencer.h"
#include "player/mymidi.h"
#include "player/panelstate.h"
#include "temp_dir.h"

namespace tw {

// Runs the output-port dialog over a TMyMidi that plays through a fake sequencer. Each slot first
// calls SetUpPlayer, because the dialogs are built over midi_ and take their entries and current
// port from it. The slots then act through the combo box and the buttons, and check either the
// dialog's controls or midi_->OutPort. Combo entries are one ahead of port numbers: entry 0 is the
// built-in synthesizer with OutPort -1, and port n is entry n + 1.
class PortDialogTest : public QObject {
  Q_OBJECT

 private:
  void SetUpPlayer(std::vector<std::string> ports, int outPort, bool playing) {
    auto owned = std::make_unique<testing::FakeSequencer>();
    owned->ports = std::move(ports);
    // Taken before the move below, after which owned is null.
    fake_ = owned.get();
    midi_ = std::make_unique<TMyMidi>(std::move(owned));
    midi_->MidiFile = dir_.file("a.mid");
    testing::WriteBytes(midi_->MidiFile, testing::DensePulseSong());
    midi_->OutPort = outPort;
    // On failure QCOMPARE returns from this helper only, so playback is not started but the
    // calling slot carries on.
    QCOMPARE(midi_->Open(), 0);
    if (playing) midi_->PlayFromStart();
  }
  QStringList Entries(const TMIDIOPortFrm& dialog) {
    QStringList entries;
    for (int i = 0; i < dialog.ComboBox1()->count(); ++i) entries << dialog.ComboBox1()->itemText(i);
    return entries;
  }

  // QtTest runs all slots on one object, so this folder is shared and SetUpPlayer writes a.mid
  // again for each player.
  testing::TempDir dir_;
  testing::FakeSequencer* fake_ = nullptr;
  std::unique_ptr<TMyMidi> midi_;

 private slots:
  void listsTheSynthesizerAndThePortsWithTheCurrentOneSelected() {
    SetUpPlayer({"Port A", "Port B", "Port C"}, 1, true);
    TMIDIOPortFrm dialog(*midi_, true, false);
    dialog.show();
    QCOMPARE(Entries(dialog), (QStringList{QString::fromUtf8(kBuiltInSynthesizer), QStringLiteral("Port A"),
                                           QStringLiteral("Port B"), QStringLiteral("Port C")}));
    // OutPort 1 is the second port, "Port B", which the synthesizer in front moves to entry 2.
    QCOMPARE(dialog.ComboBox1()->currentIndex(), 2);
    // With the current port still selected there is nothing to switch, so the group is disabled
    // and has no title even though a title plays.
    QVERIFY(!dialog.RadioGroup1()->isEnabled());
    QVERIFY(!dialog.RestartRB()->isEnabled());
    QCOMPARE(dialog.RadioGroup1()->title(), QString());
    QCOMPARE(dialog.windowTitle(), QStringLiteral(" MIDI output port"));
  }

  // Every caption shows whole, the group's longer one while a title plays too.
  void captionsShowWhole() {
    SetUpPlayer({"Port A"}, -1, true);
    TMIDIOPortFrm dialog(*midi_, true, false);
    dialog.show();
    // The widths compared below are settled by the layout, so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Entry 0 is the current choice (OutPort -1) and leaves the group untitled; entry 1 is a
    // change and brings the long title.
    for (const int entry : {0, 1}) {
      dialog.ComboBox1()->setCurrentIndex(entry);
      QCOMPARE(dialog.RadioGroup1()->title().isEmpty(), entry == 0);
      for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // QGroupBox counts its title in minimumSizeHint, while a button's sizeHint already covers
        // its text.
        const QSize need = qobject_cast<QGroupBox*>(w) ? w->minimumSizeHint() : w->sizeHint();
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w))
          QVERIFY2(w->width() >= need.width(), qPrintable(w->objectName() + dialog.RadioGroup1()->title()));
      }
    }
  }

  void anotherPortWhileATitlePlaysAsksWhenToUseIt() {
    SetUpPlayer({"Port A", "Port B", "Port C"}, 1, true);
    TMIDIOPortFrm dialog(*midi_, true, false);
    dialog.show();
    dialog.ComboBox1()->setCurrentIndex(0);  // back to the built-in synthesizer
    QVERIFY(dialog.RadioGroup1()->isEnabled());
    QVERIFY(dialog.RadioButton2()->isEnabled());
    QCOMPARE(dialog.RadioGroup1()->title(), QStringLiteral(" When to use new MIDI output port? "));
    // The third constructor argument is false here, and the restart choice is the one preselected.
    QVERIFY(dialog.RestartRB()->isChecked());
    // Entry 2 is OutPort 1 again, the port in use, so the question is withdrawn and its answer
    // cleared.
    dialog.ComboBox1()->setCurrentIndex(2);
    QVERIFY(!dialog.RadioGroup1()->isEnabled());
    QVERIFY(!dialog.RestartRB()->isChecked());

    // With the third argument true, RadioButton1 is checked from the start and stays so when
    // another port is picked, in place of the restart choice.
    TMIDIOPortFrm positional(*midi_, true, true);
    positional.show();
    QVERIFY(positional.RadioButton1()->isChecked());
    positional.ComboBox1()->setCurrentIndex(3);
    QVERIFY(positional.RadioButton1()->isChecked());
    QVERIFY(!positional.RestartRB()->isChecked());
  }

  void okTakesTheSelectedPortAndCancelNothing() {
    SetUpPlayer({"Port A", "Port B", "Port C"}, 1, false);
    {
      TMIDIOPortFrm dialog(*midi_, false, false);
      dialog.show();
      dialog.ComboBox1()->setCurrentIndex(3);
      dialog.CancelButton()->click();
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
      QCOMPARE(midi_->OutPort, 1);
    }
    {
      TMIDIOPortFrm dialog(*midi_, false, false);
      dialog.show();
      dialog.ComboBox1()->setCurrentIndex(0);
      dialog.OkButton()->click();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(midi_->OutPort, -1);  // the user can go back to the built-in synthesizer
    }
    {
      TMIDIOPortFrm dialog(*midi_, false, false);
      dialog.show();
      QCOMPARE(dialog.ComboBox1()->currentIndex(), 0);
      // An index of -1 clears the selection. Mapped to a port like the others it would give -2, so
      // OK has to treat it apart.
      dialog.ComboBox1()->setCurrentIndex(-1);
      dialog.OkButton()->click();
      QCOMPARE(midi_->OutPort, -1);  // nothing selected: unchanged
    }
  }

  void withoutPortsOnlyTheSynthesizerIsOffered() {
    SetUpPlayer({}, -1, true);
    TMIDIOPortFrm dialog(*midi_, true, true);
    dialog.show();
    QCOMPARE(Entries(dialog), QStringList{QString::fromUtf8(kBuiltInSynthesizer)});
    QCOMPARE(dialog.ComboBox1()->currentIndex(), 0);
    // OK on the entry already in use leaves OutPort at -1.
    dialog.OkButton()->click();
    QCOMPARE(midi_->OutPort, -1);
  }
};

}  // namespace tw

// The class has Q_OBJECT in a .cpp file, so the .moc include has to come after the class
// definition; it holds the meta-object through which QtTest finds the slots.
QTEST_MAIN(tw::PortDialogTest)
#include "midioutport_wtest.moc"
