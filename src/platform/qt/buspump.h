#pragma once
// Runs a message-bus server inside the Qt event loop: its listener and open connections are watched
// with socket notifiers, and messages are dispatched on the user-interface thread.
#include <QObject>
#include <QTimer>
#include <map>

#include "platform/msgbus.h"

class QSocketNotifier;

namespace tw {

class BusPump : public QObject {
  Q_OBJECT
 public:
  BusPump(BusServer& server, QObject* parent = nullptr);
  ~BusPump() override;
  // Watches the server's descriptors again (after it stopped listening, say).
  void Sync();

 private:
  void Pump();

  BusServer& server_;
  std::map<int, QSocketNotifier*> notifiers_;
  QTimer expiry_;  // drops connections that never send a whole message
};

}  // namespace tw
