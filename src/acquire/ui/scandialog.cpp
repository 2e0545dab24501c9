/*
 * Runs a scan, given as a function, behind a dialog with a progress bar and two stop buttons.
 * PrepareRun sets the starting state, RunScan then calls the scan on its own thread of control and
 * closes the dialog with the result. A stop only sets flags in stops_, so the scan has to read
 * them itself and call Pump to let clicks come in.
 */
#include "acquire/ui/scandialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/enterpress.h"
#include "platform/qt/qtmessagebox.h"

namespace tw {

TScanDialog::TScanDialog(QWidget* owner, const char* title, const char* choiceCaption)
    : QDialog(owner), box_(std::make_unique<QtMessageBox>(this, nullptr)) {
  setWindowTitle(QString::fromUtf8(title));
  RadioGroup1 = new QGroupBox(QString::fromUtf8(choiceCaption), this);
  RadioButton1 = new QRadioButton(QStringLiteral("Ignore it (recommended)"), RadioGroup1);
  RadioButton2 = new QRadioButton(QStringLiteral("Add it to the database anyway"), RadioGroup1);
  auto* choice = new QVBoxLayout(RadioGroup1);
  choice->addWidget(RadioButton1);
  choice->addWidget(RadioButton2);
  OKBtn = new QPushButton(this);
  CancelBtn = new QPushButton(QStringLiteral("&Exit"), this);
  BitBtn1 = new QPushButton(QStringLiteral("Stop"), this);
  ExtProgressBar1 = new QProgressBar(this);
  BitBtn2 = new QPushButton(QStringLiteral("Stop"), this);
  for (QPushButton* b : {OKBtn, CancelBtn, BitBtn1, BitBtn2}) {
    b->setAutoDefault(false);
    PressOnEnter(b);
  }
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

TScanDialog::~TScanDialog() = default;

void TScanDialog::PrepareRun() {
  for (QRadioButton* r : {RadioButton1, RadioButton2}) r->setEnabled(true);
  RadioButton1->setChecked(true);
  ExtProgressBar1->setRange(0, 100);
  ExtProgressBar1->setValue(0);
  // RunScan does not clear the flags, so one left from an earlier run would make the next end as
  // Rejected.
  stops_.search = false;
  stops_.import = false;
  OKBtn->setEnabled(true);
  CancelBtn->setEnabled(true);
  BitBtn1->setEnabled(false);
  BitBtn2->setEnabled(false);
  RadioGroup1->setEnabled(true);
}

void TScanDialog::RunScan(const std::function<void()>& scan) {
  BitBtn1->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{OKBtn, CancelBtn, RadioButton1, RadioButton2, RadioGroup1})
    w->setEnabled(false);
  running_ = true;
  // If the scan throws, the dialog is still closed, as Rejected, before the exception goes on to
  // the caller.
  try {
    scan();
  } catch (...) {
    running_ = false;
    done(QDialog::Rejected);
    throw;
  }
  running_ = false;
  // Either stop alone is enough for Rejected, even when the scan returned normally.
  done(stops_.search || stops_.import ? QDialog::Rejected : QDialog::Accepted);
}

// Ends the search only; the second button is enabled so that the import can still be stopped.
void TScanDialog::BitBtn1Click() {
  stops_.search = true;
  BitBtn2->setEnabled(true);
  BitBtn1->setEnabled(false);
}

// Closes the dialog at once, but a running scan continues until it returns to RunScan, so the
// dialog must not be destroyed before that.
void TScanDialog::BitBtn2Click() {
  stops_.import = true;
  hide();
  QDialog::reject();
}

void TScanDialog::closeEvent(QCloseEvent* event) {
  // Closing the dialog during a run stops it.
  stops_.search = true;
  stops_.import = true;
  QDialog::closeEvent(event);
}

// Escape comes here as well, even while the Exit button is disabled, so a running scan must be
// told to stop.
void TScanDialog::reject() {
  stops_.search = true;
  stops_.import = true;
  QDialog::reject();
}

void TScanDialog::EnterImportPhase() {
  BitBtn1->setEnabled(false);
  BitBtn2->setEnabled(true);
}

void TScanDialog::SetImportRange(int min, int max) {
  ExtProgressBar1->setRange(min, max);
}

void TScanDialog::SetImportPosition(int position) {
  ExtProgressBar1->setValue(position);
}

// Click handlers run inside this call, so the stop flags may differ afterwards.
void TScanDialog::Pump() {
  QApplication::processEvents();
}

int TScanDialog::ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext) {
  return box_->ShowMessageDlg(text, kind, buttons, helpContext);
}

}  // namespace tw
