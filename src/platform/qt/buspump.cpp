/*
 * Polls the server when a watched descriptor turns readable or the timer ticks, then matches the
 * notifiers to the descriptors it now has.
 */
#include "platform/qt/buspump.h"

#include <QSocketNotifier>
#include <set>

namespace tw {

BusPump::BusPump(BusServer& server, QObject* parent) : QObject(parent), server_(server) {
  expiry_.setInterval(500);
  connect(&expiry_, &QTimer::timeout, this, &BusPump::Pump);
  Sync();
}

BusPump::~BusPump() {
  for (auto& [fd, n] : notifiers_) delete n;
}

void BusPump::Pump() {
  server_.Poll();
  Sync();
}

// With notifiers on 5 and 7 and descriptors 7 and 9 wanted, 5 goes, 7 stays and 9 is added.
void BusPump::Sync() {
  const std::vector<int> fds = server_.WatchedFds();
  const std::set<int> wanted(fds.begin(), fds.end());
  for (auto it = notifiers_.begin(); it != notifiers_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    it->second->setEnabled(false);
    it->second->deleteLater();  // it may be the one whose signal is running
    it = notifiers_.erase(it);
  }
  for (int fd : wanted) {
    if (notifiers_.count(fd)) continue;
    auto* n = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(n, &QSocketNotifier::activated, this, &BusPump::Pump);
    notifiers_[fd] = n;
  }
  if (server_.HasOpenConnections()) {
    // Starting an active timer would restart its interval, so frequent traffic could keep putting
    // off the tick.
    if (!expiry_.isActive()) expiry_.start();
  } else {
    expiry_.stop();
  }
}

}  // namespace tw
