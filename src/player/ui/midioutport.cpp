#include "player/ui/midioutport.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "player/mymidi.h"
#include "player/panelstate.h"

namespace tw {

TMIDIOPortFrm::TMIDIOPortFrm(TMyMidi& player, bool doRestartOnPortChange, bool restartPosOnPortChange,
                             QWidget* parent)
    : QDialog(parent), player_(player), doRestart_(doRestartOnPortChange), restartPos_(restartPosOnPortChange) {
  setWindowTitle(QStringLiteral(" MIDI output port"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(280, 197);
  portBox_ = new QGroupBox(QStringLiteral(" Select a MIDI output port "), this);
  portBox_->setGeometry(6, 8, 267, 57);
  QFont bold = portBox_->font();
  bold.setBold(true);
  portBox_->setFont(bold);
  combo_ = new QComboBox(this);
  combo_->setGeometry(18, 30, 247, 21);
  group_ = new QGroupBox(QStringLiteral(" When to use new port? "), this);
  group_->setGeometry(6, 72, 267, 87);
  restart_ = new QRadioButton(QStringLiteral("&Restart play now at beginning of title"), this);
  restart_->setGeometry(20, 92, 240, 17);
  position_ = new QRadioButton(QStringLiteral("Restart play at current &position in title"), this);
  position_->setGeometry(20, 113, 243, 17);
  position_->setChecked(true);
  afterEnds_ = new QRadioButton(QStringLiteral("Activate port after current title &ends play"), this);
  afterEnds_->setGeometry(20, 134, 240, 17);
  buttons_ = new QButtonGroup(this);
  for (QRadioButton* b : {restart_, position_, afterEnds_}) buttons_->addButton(b);
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setGeometry(60, 168, 75, 24);
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel_->setGeometry(144, 168, 75, 24);
  connect(combo_, &QComboBox::currentIndexChanged, this, &TMIDIOPortFrm::ComboChanged);
  connect(ok_, &QPushButton::clicked, this, &TMIDIOPortFrm::OkClicked);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

bool TMIDIOPortFrm::RestartChecked() const { return restart_->isChecked(); }
bool TMIDIOPortFrm::RestartAtPositionChecked() const { return position_->isChecked(); }

void TMIDIOPortFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UpdateSwitchGroup(false);
  const QSignalBlocker block(combo_);
  combo_->clear();
  combo_->setEditText(QString());
  std::vector<std::string> ports;
  if (player_.GetOutPorts(&ports)) {
    for (const std::string& name : PortChoices(ports)) combo_->addItem(QString::fromStdString(name));
  }
  // Entry 0 is the built-in synthesizer, port -1; a port that no longer exists selects nothing.
  const int entry = player_.OutPort + 1;
  combo_->setCurrentIndex(entry >= 0 && entry < combo_->count() ? entry : -1);
  combo_->setFocus();
}

void TMIDIOPortFrm::ComboChanged(int index) {
  if (index >= 0) UpdateSwitchGroup(index - 1 != player_.OutPort);
}

void TMIDIOPortFrm::UpdateSwitchGroup(bool portChanged) {
  const PortSwitchState state = SwitchGroupFor(portChanged, doRestart_, restartPos_, player_.GetMode());
  // Unchecking a button of an exclusive group needs the group lifted for a moment.
  buttons_->setExclusive(false);
  restart_->setChecked(state.restartChecked);
  position_->setChecked(state.positionChecked);
  if (state.clearAfterEnds) afterEnds_->setChecked(false);
  buttons_->setExclusive(true);
  group_->setTitle(QString::fromStdString(state.caption));
  group_->setEnabled(state.enabled);
  for (QRadioButton* b : {restart_, position_, afterEnds_}) b->setEnabled(state.enabled);
}

void TMIDIOPortFrm::OkClicked() {
  if (combo_->count() > 0 && combo_->currentIndex() >= 0) player_.OutPort = combo_->currentIndex() - 1;
  accept();
}

}  // namespace tw
