#pragma once
// The player's event loop on Qt: the 250 ms play tick, and waits that run a nested event loop (so the
// tick, clicks and messages are handled meanwhile) until the awaited state, a shut-down or a timeout.
#include <QObject>
#include <QTimer>
#include <functional>

#include "player/playcontroller.h"

namespace tw {

class QtPlayClock : public QObject, public IPlayerClock {
  Q_OBJECT

 public:
  static constexpr int kTickMs = 250;
  // How often a wait looks at the awaited state.
  static constexpr int kPollMs = 5;

  explicit QtPlayClock(QObject* parent = nullptr);

  std::function<void()> onTick;
  std::function<bool()> shuttingDown;

  bool WaitUntil(const std::function<bool()>& done, int timeoutMs) override;
  void SetTickEnabled(bool on) override;
  bool TickEnabled() const override { return tick_.isActive(); }
  void TickAfter(int ms) override;

 private:
  QTimer tick_;
  QTimer extraTick_;
};

}  // namespace tw
