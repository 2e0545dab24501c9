#include "acquire/ui/handover.h"

#include <QMetaObject>

namespace tw {

namespace {

struct Task {
  std::function<void()> f;
  bool running = false;
  bool done = false;
};

}  // namespace

bool HandOver::Run(const std::function<void()>& f) {
  auto shared = shared_;
  auto task = std::make_shared<Task>();
  task->f = f;
  {
    std::lock_guard lock(shared->mutex);
    if (shared->closed) return false;
  }
  QMetaObject::invokeMethod(
      context_,
      [shared, task] {
        {
          std::lock_guard lock(shared->mutex);
          if (shared->closed) return;
          task->running = true;
        }
        try {
          task->f();
        } catch (...) {
        }
        std::lock_guard lock(shared->mutex);
        task->done = true;
        shared->cv.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(shared->mutex);
  // A call already running (it may show a box) is waited for even after a close: it holds the
  // worker's values.
  shared->cv.wait(lock, [&] { return task->done || (shared->closed && !task->running); });
  return task->done;
}

void HandOver::Close() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  shared_->cv.notify_all();
}

bool HandOver::Closed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->closed;
}

}  // namespace tw
