/*
 * Runs one SMTP send and turns the client's events into status texts, progress and a beep, then
 * folds the result into a MailOutcome. The handlers capture this, so the MailTransfer must stay
 * alive while its client can still fire them. The handlers and the outcome share sent_.
 */
#include "share/mailtransfer.h"

#include "platform/text.h"

namespace tw {

bool NamesMissingSetting(const std::string& error) {
  return AsciiUpperCopy(error).find("REQUIRED") != std::string::npos;
}

MailOutcome MailTransfer::Run(const MailSetup& setup, const PreparedMail& mail, const std::string& logPath,
                              int timeoutMs) {
  client_.server = setup.server;
  client_.timeoutMs = timeoutMs;
  client_.logFile = logPath;
  SmtpClient::Events& e = client_.events;
  e.open = [this] { Status("Opening connection"); };
  e.prepare = [this] { Status("Preparing message"); };
  e.sending = [this] { Status("Sending message"); };
  e.progress = [this](int percent, int64_t) {
    if (ui_.progress) ui_.progress(percent);
  };
  // Only the server's acceptance of the final "." makes the mail sent.
  e.mailSent = [this] {
    sent_ = true;
    Status("Message has been sent");
  };
  e.closing = [this] { Status("Closing connection"); };
  e.closed = [this] {
    if (ui_.closed) ui_.closed();
    // The acceptance event must come before this one for the closing text to read "Mail sent"; any
    // other ending beeps.
    if (sent_) {
      Status("Mail sent");
    } else {
      Status("Connection closed");
      if (ui_.beep) ui_.beep();
    }
  };
  e.cancel = [this] { Status("Operation has been canceled"); };
  e.error = [this](const std::string& text) { Status(text); };
  MailOutcome outcome;
  try {
    client_.Send(mail.sender, mail.recipients, mail.data);
  } catch (const SmtpError& err) {
    // A cancel leaves the error text empty.
    outcome.cancelled = err.cancelled();
    if (!outcome.cancelled) outcome.error = err.what();
  }
  // Taken after the catch, so an error raised after the server accepted the mail still leaves sent
  // true.
  outcome.sent = sent_;
  return outcome;
}

}  // namespace tw
