#pragma once
#include <QApplication>
#include <functional>
#include <utility>

namespace tw {

// The hourglass and the busy state for as long as one import runs, also when it throws.
class BusyScope {
 public:
  explicit BusyScope(std::function<void(bool)> busy) : busy_(std::move(busy)) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (busy_) busy_(true);
  }
  ~BusyScope() {
    if (busy_) busy_(false);
    QApplication::restoreOverrideCursor();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  std::function<void(bool)> busy_;
};

}  // namespace tw
