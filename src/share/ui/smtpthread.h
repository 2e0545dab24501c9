#pragma once
// The send thread of the mail window: it runs only the exchange with the server, and hands every
// report to the window's thread through a relay that drops reports once the window is gone.
#include <QMetaObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "share/mailtransfer.h"

namespace tw {

class TMailForm;

struct MailRelay {
  std::mutex mutex;
  TMailForm* form = nullptr;

  // f runs on the window's thread with the window; a report for a window that went is dropped.
  void Post(std::function<void(TMailForm*)> f);
  void Detach() {
    std::lock_guard<std::mutex> lock(mutex);
    form = nullptr;
  }
};

class TSMTPThread {
 public:
  // Everything the thread reads is its own or shared with it, so a window that could not wait for
  // the thread's end leaves nothing it uses.
  TSMTPThread(std::shared_ptr<MailTransfer> transfer, std::shared_ptr<const PreparedMail> mail, MailSetup setup,
              std::string logPath, int timeoutMs, std::shared_ptr<MailRelay> relay);
  ~TSMTPThread();  // joins a thread that was neither joined nor let go
  TSMTPThread(const TSMTPThread&) = delete;
  TSMTPThread& operator=(const TSMTPThread&) = delete;

  void Start();
  // Waits at most timeoutMs (below 0: without bound) for the thread to end; true when it has ended.
  // A thread that has not ended in time is let go; it then reports to nobody.
  bool Wait(int timeoutMs);

 private:
  void Execute();

  std::shared_ptr<MailTransfer> transfer_;
  std::shared_ptr<const PreparedMail> mail_;
  MailSetup setup_;
  std::string logPath_;
  int timeoutMs_;
  std::shared_ptr<MailRelay> relay_;
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

}  // namespace tw
