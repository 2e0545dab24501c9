/*
 * Runs one mail transfer on a worker thread and queues its outcome to the window's thread. The
 * worker sets a shared flag as its last act, and Wait polls it because std::thread has no timed
 * join.
 */
#include "share/ui/smtpthread.h"

#include <algorithm>
#include <chrono>

#include "share/ui/mailform.h"

namespace tw {

// The lock is held while queueing, so Detach cannot come between reading the form and posting to
// it.
void MailRelay::Post(std::function<void(TMailForm*)> f) {
  std::lock_guard<std::mutex> lock(mutex);
  TMailForm* target = form;
  if (target) QMetaObject::invokeMethod(target, [target, f = std::move(f)] { f(target); }, Qt::QueuedConnection);
}

TSMTPThread::TSMTPThread(std::shared_ptr<MailTransfer> transfer, std::shared_ptr<const PreparedMail> mail,
                         MailSetup setup, std::string logPath, int timeoutMs, std::shared_ptr<MailRelay> relay)
    : transfer_(std::move(transfer)),
      mail_(std::move(mail)),
      setup_(std::move(setup)),
      logPath_(std::move(logPath)),
      timeoutMs_(timeoutMs),
      relay_(std::move(relay)) {}

TSMTPThread::~TSMTPThread() {
  if (thread_.joinable()) thread_.join();
}

void TSMTPThread::Start() {
  // The lambda holds its own references: a thread that is let go outlives this object.
  thread_ = std::thread([transfer = transfer_, mail = mail_, setup = setup_, log = logPath_, timeout = timeoutMs_,
                         relay = relay_, done = done_] {
    const MailOutcome outcome = transfer->Run(setup, *mail, log, timeout);
    // Posted before the flag is set, so once Wait sees the flag the report is already queued or
    // dropped.
    relay->Post([outcome](TMailForm* form) { form->SendDone(outcome); });
    *done = true;
  });
}

bool TSMTPThread::Wait(int timeoutMs) {
  // Nothing to join: the thread was never started (flag still false), or was joined or let go
  // earlier.
  if (!thread_.joinable()) return *done_;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
  while (timeoutMs >= 0 && !*done_ && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (timeoutMs < 0 || *done_) {
    thread_.join();
    return true;
  }
  // Still inside a name lookup that cannot be interrupted.
  relay_->Detach();
  thread_.detach();
  return false;
}

}  // namespace tw
