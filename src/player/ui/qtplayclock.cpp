/*
 * Runs the play tick on a repeating timer and adds single early ticks on request. WaitUntil keeps
 * events flowing in a nested loop, so onTick and other handlers can run before it returns.
 */
#include "player/ui/qtplayclock.h"

#include <QElapsedTimer>
#include <QEventLoop>

namespace tw {

QtPlayClock::QtPlayClock(QObject* parent) : QObject(parent) {
  tick_.setInterval(kTickMs);
  connect(&tick_, &QTimer::timeout, this, [this] {
    if (onTick) onTick();
  });
  extraTick_.setSingleShot(true);
  connect(&extraTick_, &QTimer::timeout, this, [this] {
    if (tick_.isActive() && onTick) onTick();
  });
}

// Ignored while the tick is off or an extra tick is pending, so the earlier request stands.
void QtPlayClock::TickAfter(int ms) {
  if (tick_.isActive() && !extraTick_.isActive()) extraTick_.start(ms < 0 ? 0 : ms);
}

void QtPlayClock::SetTickEnabled(bool on) {
  if (on == tick_.isActive()) return;
  if (on) {
    tick_.start();
  } else {
    tick_.stop();
    extraTick_.stop();
  }
}

// A state already reached counts even during a shut-down. The timeout is checked after done() at
// each poll, so a wait can overrun it slightly.
bool QtPlayClock::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto stopping = [this] { return shuttingDown && shuttingDown(); };
  if (done()) return true;
  if (stopping()) return false;
  QEventLoop loop;
  QElapsedTimer since;
  since.start();
  bool reached = false;
  bool polling = false;  // done() may itself wait; the poll must not run again inside it
  QTimer poll;
  poll.setInterval(kPollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (polling) return;
    polling = true;
    const bool isDone = done();
    polling = false;
    if (isDone) {
      reached = true;
      loop.quit();
    } else if (stopping() || since.elapsed() >= timeoutMs) {
      loop.quit();
    }
  });
  poll.start();
  loop.exec();
  return reached;
}

}  // namespace tw
