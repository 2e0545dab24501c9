#pragma once
// Blocking hand-overs from a worker thread to the user-interface thread: the worker waits until its
// call has run there. Once the owner closes it, calls not begun are dropped and Run answers false,
// so a window can end its worker without waiting for an event loop that no longer runs.
#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tw {

class HandOver {
 public:
  explicit HandOver(QObject* uiContext) : context_(uiContext), shared_(std::make_shared<Shared>()) {}
  ~HandOver() { Close(); }
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

  // Worker thread: runs f on the user-interface thread and waits; false when the hand-over was closed
  // before f began.
  bool Run(const std::function<void()>& f);
  // User-interface thread: drops every call not begun yet.
  void Close();
  // Worker thread: a closed hand-over runs nothing more.
  bool Closed() const;

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool closed = false;
  };
  QObject* context_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tw
