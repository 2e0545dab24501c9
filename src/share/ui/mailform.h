#pragma once
// The mail window: recipients, subject, text and the attached tunes; Send hands the finished message
// to a send thread that only talks to the server, and every window change comes back to this
// window's thread. There is one such window; closing hides it.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "share/mailattach.h"
#include "share/mailsetup.h"
#include "share/mailtransfer.h"
#include "share/mailwindow.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace tw {

class QtMessageBox;
struct MailRelay;
class TSMTPThread;

// What the window needs of the program around it.
struct MailFormWiring {
  std::string appDir;
  std::string iniFileName;
  std::string tempMailDir;
  std::string homePage;  // the listing's home-page line; empty leaves it out
  std::function<IMailTuneSource*()> store;  // null while no store is open
  std::function<bool()> shuttingDown;
  // The main window's context help: true when the click showed help (the click then does nothing).
  std::function<bool(QObject* sender, bool force)> tryContextHelp;
  std::function<void()> useHelpCursor;
  std::function<void(int helpContext)> showHelp;
  std::function<void(QWidget* owner)> showAbout;
  std::function<void()> beep;
  int timeoutMs = 90000;
};

class TMailForm : public QMainWindow, public IMailWindow {
  Q_OBJECT
 public:
  explicit TMailForm(MailFormWiring wiring);
  ~TMailForm() override;  // cancels a send and waits a bounded time for its thread

  // IMailWindow.
  void SetCaption(const std::string& caption) override;
  void ShowWindow() override;
  void SetStatusText(const std::string& text) override;
  void AttachTunes(const std::vector<std::string>& keys) override;

  void SaveMailSetup();
  // The shut-down: saves the settings, closes the window (cancelling a send) and waits at most
  // timeoutMs for the send thread.
  void CloseForShutdown(int timeoutMs);
  bool Transferring() const { return transferring_; }
  const MailSetup& setup() const { return setup_; }
  const std::vector<MailRow>& rows() const { return rows_; }
  std::string StatusText() const;

  // Handlers.
  void SendButtonClick();
  void CancelButtonClick();
  void SetupButtonClick();
  void ExitButtonClick() { close(); }
  // The send thread's end, on the window's thread: the error box unless cancelled or shutting down.
  void SendDone(const MailOutcome& outcome);

  QLineEdit* ToEdit;
  QLineEdit* SubjectEdit;
  QPlainTextEdit* BodyMemo;
  QCheckBox* CheckBox1;
  QTreeWidget* ListView1;
  QToolButton* SendButton;
  QToolButton* CancelButton;
  QToolButton* SetupButton;
  QToolButton* ExitButton;
  QWidget* SendInfoPanel;
  QStatusBar* StatusBar1;
  QProgressBar* ProgressBar1;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenus();
  void BuildControls();
  bool Help(QObject* sender);
  void FormShow();
  void FormClose();
  void BeginTransferUI();
  void EndTransferUI();
  void SetSendCommands(bool idle);
  void ClearAttachments();
  void AddRow(const MailRow& row);
  void FitColumns();
  MailDraft ReadDraft() const;
  void WaitForThread(int timeoutMs);
  void DetachRelay();
  int ShowMessageDlg(const std::string& text, int helpContext = 0);
  bool ShuttingDown() const { return wiring_.shuttingDown && wiring_.shuttingDown(); }
  void StatusBar1Resize();

  MailFormWiring wiring_;
  MailSetup setup_;
  std::vector<MailRow> rows_;
  std::unique_ptr<QtMessageBox> box_;
  std::shared_ptr<MailRelay> relay_;
  std::shared_ptr<MailTransfer> transfer_;
  std::unique_ptr<TSMTPThread> SendThread;  // the last send's
  bool sending_ = false;       // from the Send click to the end of the send
  bool transferring_ = false;  // the send thread runs
  bool closed_ = false;
  QAction* Send1 = nullptr;
  QAction* Cancel1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Setup1 = nullptr;
  QAction* Help1 = nullptr;
  QLabel* statusPanels_[3] = {};
};

}  // namespace tw
