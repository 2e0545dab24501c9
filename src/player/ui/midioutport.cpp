/*
 * Lets the user pick an output port and choose what happens to the title being played. Each
 * showing refills the port list from the player and selects its current port. Picking an entry
 * runs ComboChanged, which has SwitchGroupFor work out the state of the radio buttons from the two
 * settings and the player's mode. OK writes the port into the player, and Cancel leaves it
 * unchanged. Combo entries are one higher than port numbers throughout, because entry 0 stands for
 * port -1.
 */
#include "player/ui/midioutport.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "player/mymidi.h"
#include "player/panelstate.h"

namespace tw {

// The player is held by reference and must outlive the dialog. Signals are connected last, after
// all the widgets their handlers use have been made.
TMIDIOPortFrm::TMIDIOPortFrm(TMyMidi& player, bool doRestartOnPortChange, bool restartPosOnPortChange,
                             QWidget* parent)
    : QDialog(parent), player_(player), doRestart_(doRestartOnPortChange), restartPos_(restartPosOnPortChange) {
  setWindowTitle(QStringLiteral(" MIDI output port"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  portBox_ = new QGroupBox(QStringLiteral(" Select a MIDI output port "), this);
  QFont bold = portBox_->font();
  bold.setBold(true);
  portBox_->setFont(bold);
  combo_ = new QComboBox(portBox_);
  QFont normal = font();
  normal.setBold(false);  // with its weight set, so that the group's bold does not reach it
  combo_->setFont(normal);
  (new QVBoxLayout(portBox_))->addWidget(combo_);
  group_ = new QGroupBox(QStringLiteral(" When to use new port? "), this);
  restart_ = new QRadioButton(QStringLiteral("&Restart play now at beginning of title"), group_);
  position_ = new QRadioButton(QStringLiteral("Restart play at current &position in title"), group_);
  position_->setChecked(true);
  afterEnds_ = new QRadioButton(QStringLiteral("Activate port after current title &ends play"), group_);
  buttons_ = new QButtonGroup(this);
  auto* switches = new QVBoxLayout(group_);
  for (QRadioButton* b : {restart_, position_, afterEnds_}) {
    buttons_->addButton(b);
    switches->addWidget(b);
  }
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* b : {ok_, cancel_}) {
    b->setMinimumWidth(75);
    row->addWidget(b);
  }
  row->addStretch();
  // Laid out rather than placed: the captions keep their room in any font, the dialog no smaller
  // than its usual 280 x 197.
  auto* all = new QVBoxLayout(this);
  all->addWidget(portBox_);
  all->addWidget(group_);
  all->addLayout(row);
  // Sized for the longer caption the group takes while a title plays.
  group_->setTitle(QStringLiteral(" When to use new MIDI output port? "));
  all->activate();
  setFixedSize(all->totalSizeHint().expandedTo(QSize(280, 197)));
  group_->setTitle(QStringLiteral(" When to use new port? "));
  connect(combo_, &QComboBox::currentIndexChanged, this, &TMIDIOPortFrm::ComboChanged);
  connect(ok_, &QPushButton::clicked, this, &TMIDIOPortFrm::OkClicked);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

bool TMIDIOPortFrm::RestartChecked() const { return restart_->isChecked(); }
bool TMIDIOPortFrm::RestartAtPositionChecked() const { return position_->isChecked(); }

// The list is read anew at each showing, so ports that came or went since the last one are taken
// into account.
void TMIDIOPortFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // No other port has been picked yet, so the choices start in their unchanged state.
  UpdateSwitchGroup(false);
  // Clearing and filling the combo box moves its current index, and without the block each move
  // would reach ComboChanged as if the user had picked a port.
  const QSignalBlocker block(combo_);
  combo_->clear();
  combo_->setEditText(QString());
  std::vector<std::string> ports;
  if (player_.GetOutPorts(&ports)) {
    for (const std::string& name : PortChoices(ports)) combo_->addItem(QString::fromStdString(name));
  }
  // Entry 0 is the built-in synthesizer, port -1; a port that no longer exists selects nothing.
  const int entry = player_.OutPort + 1;
  // With OutPort 2 the entry is 3; if the box holds just 3 entries, 0 to 2, the index becomes -1.
  combo_->setCurrentIndex(entry >= 0 && entry < combo_->count() ? entry : -1);
  combo_->setFocus();
}

// An index of -1 means no selection and leaves the choices alone. Going back to the port in use
// counts as no change again.
void TMIDIOPortFrm::ComboChanged(int index) {
  if (index >= 0) UpdateSwitchGroup(index - 1 != player_.OutPort);
}

void TMIDIOPortFrm::UpdateSwitchGroup(bool portChanged) {
  const PortSwitchState state = SwitchGroupFor(portChanged, doRestart_, restartPos_, player_.GetMode());
  // Unchecking a button of an exclusive group needs the group lifted for a moment.
  buttons_->setExclusive(false);
  restart_->setChecked(state.restartChecked);
  position_->setChecked(state.positionChecked);
  // Otherwise this button keeps its state, so a choice the user made here survives.
  if (state.clearAfterEnds) afterEnds_->setChecked(false);
  buttons_->setExclusive(true);
  group_->setTitle(QString::fromStdString(state.caption));
  group_->setEnabled(state.enabled);
  for (QRadioButton* b : {restart_, position_, afterEnds_}) b->setEnabled(state.enabled);
}

// Entry 0 gives port -1 and entry 1 gives port 0. With nothing selected the old port stays, yet
// the dialog still closes as accepted. The port is set before accept, so the caller finds it in
// place.
void TMIDIOPortFrm::OkClicked() {
  if (combo_->count() > 0 && combo_->currentIndex() >= 0) player_.OutPort = combo_->currentIndex() - 1;
  accept();
}

}  // namespace tw
