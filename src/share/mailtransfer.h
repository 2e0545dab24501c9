#pragma once
// One send's exchange with the server, on the send thread: the client's events become the texts of
// the window's status panel, and the outcome tells the window whether to show a box.
#include <functional>
#include <string>

#include "platform/smtpclient.h"
#include "share/mailcompose.h"
#include "share/mailsetup.h"

namespace tw {

// Called on the send thread; the window hands each to its own thread.
struct MailTransferUi {
  std::function<void(const std::string& text)> status;
  std::function<void(int percent)> progress;
  std::function<void()> beep;
  std::function<void()> closed;  // the connection ended after it was open
};

struct MailOutcome {
  bool sent = false;       // the server accepted the message
  bool cancelled = false;  // our own Cancel or Close stopped it: no box
  std::string error;       // the text of the box, when neither
};

// An error that names a missing setting (its text holds "required" in any letter case): the window
// opens its setup dialog before the error box.
bool NamesMissingSetting(const std::string& error);

class MailTransfer {
 public:
  explicit MailTransfer(MailTransferUi ui) : ui_(std::move(ui)) {}
  MailOutcome Run(const MailSetup& setup, const PreparedMail& mail, const std::string& logPath,
                  int timeoutMs = 90000);
  // From any thread; also before Run starts.
  void Cancel() {
    client_.Cancel();
    client_.Close();
  }

 private:
  void Status(const std::string& text) {
    if (ui_.status) ui_.status(text);
  }
  MailTransferUi ui_;
  SmtpClient client_;
  bool sent_ = false;
};

}  // namespace tw
