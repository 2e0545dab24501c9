// The send: everything but the exchange with the server runs here on the window's thread.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/qt/qtmessagebox.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "share/ui/mailform.h"
#include "share/ui/smtpthread.h"

namespace tw {

// Takes a snapshot of the window's fields and rows_, so PrepareMail gets plain values and no
// widgets. The body has one entry per text block, that is per paragraph and not per wrapped line:
// "a", a blank line and "b" give three entries.
MailDraft TMailForm::ReadDraft() const {
  MailDraft d;
  d.to = ToEdit->text().toStdString();
  d.subject = SubjectEdit->text().toStdString();
  for (QTextBlock b = BodyMemo->document()->begin(); b.isValid(); b = b.next()) {
    d.body.push_back(b.text().toStdString());
  }
  d.asArchive = CheckBox1->isChecked();
  d.rows = rows_;
  return d;
}

void TMailForm::SendButtonClick() {
  if (sending_) return;  // one send at a time, from the click to its end
  sending_ = true;
  SetSendCommands(false);
  // Undoes the click's locking for exits before the transfer starts. Once the thread is started,
  // SendDone does this instead.
  auto finish = [this] {
    sending_ = false;
    SetSendCommands(true);
  };
  // No dial-up here, so only a blank server brings the setup dialog, and only once.
  if (Trim(setup_.server).empty()) SetupButtonClick();
  // Checked again because the setup dialog may have been closed with the server still blank.
  if (Trim(setup_.server).empty()) {
    SetStatusText("Server property is required");
    if (!ShuttingDown()) ShowMessageDlg("Server property is required");
    return finish();
  }
  SetStatusText("Loading attachments...");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  PrepareContext context;
  context.tempMailDir = wiring_.tempMailDir;
  context.homePage = wiring_.homePage;
  context.shuttingDown = [this] { return ShuttingDown(); };
  auto mail = std::make_shared<PreparedMail>();
  std::string error;
  const PrepareResult prepared = PrepareMail(ReadDraft(), setup_, context, *mail, error);
  QApplication::restoreOverrideCursor();
  SetStatusText("");
  // Only a refusal has a message to show; any other result short of Ready ends the send silently.
  if (prepared != PrepareResult::Ready) {
    if (prepared == PrepareResult::Refused && !ShuttingDown()) {
      if (error == kCompressionProblem) {
        box_->ShowMessage(error);
      } else {
        ShowMessageDlg(error);
      }
    }
    return finish();
  }

  BeginTransferUI();
  if (!relay_) {
    relay_ = std::make_shared<MailRelay>();
    relay_->form = this;
  }
  MailTransferUi ui;
  // The callbacks hold the relay weakly, so they don't keep it alive, and one that finds it gone
  // does nothing. Text and percent are captured by value because the posted work may run after the
  // callback has returned.
  std::weak_ptr<MailRelay> relay = relay_;
  ui.status = [relay](const std::string& text) {
    if (auto r = relay.lock()) r->Post([text](TMailForm* f) { f->SetStatusText(text); });
  };
  ui.progress = [relay](int percent) {
    if (auto r = relay.lock()) r->Post([percent](TMailForm* f) { f->ProgressBar1->setValue(percent); });
  };
  ui.closed = [relay] {
    if (auto r = relay.lock()) r->Post([](TMailForm* f) { f->SendInfoPanel->setEnabled(true); });
  };
  ui.beep = [relay] {
    if (auto r = relay.lock()) r->Post([](TMailForm* f) { if (f->wiring_.beep) f->wiring_.beep(); });
  };
  transfer_ = std::make_shared<MailTransfer>(ui);
  transferring_ = true;
  // This destroys the previous send's thread object. SendDone has called Wait on that one before
  // clearing sending_, which is what lets another click get this far.
  SendThread = std::make_unique<TSMTPThread>(transfer_, mail, setup_, MailLogPath(wiring_.appDir, setup_.logFile),
                                             wiring_.timeoutMs, relay_);
  SendThread->Start();
}

// The wait comes first, then transfer_ is dropped, so a later Cancel finds nothing to act on.
// sending_ stays true while the dialogs below are open, which keeps a second send from starting
// under them.
void TMailForm::SendDone(const MailOutcome& outcome) {
  WaitForThread(-1);
  transferring_ = false;
  transfer_.reset();
  if (!outcome.error.empty() && !ShuttingDown()) {
    if (NamesMissingSetting(outcome.error)) SetupButtonClick();
    ShowMessageDlg(outcome.error);
  }
  EndTransferUI();
  sending_ = false;
  SetSendCommands(true);
}

void TMailForm::WaitForThread(int timeoutMs) {
  if (SendThread) SendThread->Wait(timeoutMs);
}

void TMailForm::DetachRelay() {
  if (relay_) relay_->Detach();
}

// Only passes the request on; the controls come back when SendDone runs. Outside a transfer
// transfer_ is null and the click does nothing.
void TMailForm::CancelButtonClick() {
  if (transfer_) transfer_->Cancel();
}

void TMailForm::SetSendCommands(bool idle) {
  SendButton->setEnabled(idle);
  Send1->setEnabled(idle);
}

// A button whose Tag is 1 works only during a transfer, the others only outside one. A button
// without a Tag reads as 0 and is disabled here.
void TMailForm::BeginTransferUI() {
  for (QToolButton* b : {SendButton, CancelButton, SetupButton, ExitButton}) {
    b->setEnabled(b->property("Tag").toInt() == 1);
  }
  ListView1->setEnabled(false);
  for (QAction* a : {Send1, Exit1, Setup1, Help1}) a->setEnabled(false);
  Cancel1->setEnabled(true);
  SendInfoPanel->setEnabled(false);
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  BodyMemo->setEnabled(false);
  setCursor(Qt::WaitCursor);
  ListView1->setCursor(Qt::WaitCursor);
}

// Mirrors BeginTransferUI with the Tag test reversed, so a control added to one must be added to
// the other.
void TMailForm::EndTransferUI() {
  for (QToolButton* b : {SendButton, CancelButton, SetupButton, ExitButton}) {
    b->setEnabled(b->property("Tag").toInt() != 1);
  }
  ListView1->setEnabled(true);
  for (QAction* a : {Send1, Exit1, Setup1, Help1}) a->setEnabled(true);
  Cancel1->setEnabled(false);
  SendInfoPanel->setEnabled(true);
  ProgressBar1->hide();
  BodyMemo->setEnabled(true);
  unsetCursor();
  ListView1->unsetCursor();
}

}  // namespace tw
