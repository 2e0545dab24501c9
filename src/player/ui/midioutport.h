#pragma once
// The MIDI output port dialog: picks the port the player opens its files on, and asks what should
// happen to a title that is playing when the port changes.
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tw {

class TMyMidi;

class TMIDIOPortFrm : public QDialog {
  Q_OBJECT

 public:
  // The two settings preselect the restart choices.
  TMIDIOPortFrm(TMyMidi& player, bool doRestartOnPortChange, bool restartPosOnPortChange, QWidget* parent = nullptr);

  // What the caller reads once the dialog has closed; the new port is already in the player.
  bool RestartChecked() const;
  bool RestartAtPositionChecked() const;

  QComboBox* ComboBox1() const { return combo_; }
  QGroupBox* RadioGroup1() const { return group_; }
  QRadioButton* RestartRB() const { return restart_; }
  QRadioButton* RadioButton1() const { return position_; }
  QRadioButton* RadioButton2() const { return afterEnds_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void UpdateSwitchGroup(bool portChanged);
  void ComboChanged(int index);
  void OkClicked();

  TMyMidi& player_;
  bool doRestart_;
  bool restartPos_;
  QGroupBox* portBox_;
  QComboBox* combo_;
  QGroupBox* group_;
  QRadioButton* restart_;
  QRadioButton* position_;
  QRadioButton* afterEnds_;
  QButtonGroup* buttons_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace tw
