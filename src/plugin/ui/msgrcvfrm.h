#pragma once
// The plug-in's receiver: a hidden window on the bus endpoint "TMsgRcvFrm" that keeps the play position
// the main program reports and shows the notice that a handed-over file could not be loaded. One per
// process, shared by the page panels and freed with the last of them; when another process holds the
// endpoint, it tries again on its timer.
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/msgbus.h"

class QLabel;
class QPushButton;

namespace tw {
class BusPump;
}

namespace tw::plugin {

class TMsgRcvFrm : public QWidget {
  Q_OBJECT
 public:
  TMsgRcvFrm();
  ~TMsgRcvFrm() override;

  // The process's receiver, made by the first panel that asks; each Acquire is matched by a Release.
  static TMsgRcvFrm* Acquire();
  static void Release();
  static TMsgRcvFrm* Current();

  int playPosition() const { return playPosition_; }
  bool listening() const { return server_.listening(); }
  QPushButton* okButton() const { return button1_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  int64_t OnBusMessage(const BusMessage& msg);
  void Timer1Timer();
  void TryClaim();

  BusServer server_;
  std::unique_ptr<BusPump> pump_;
  QLabel* label1_;
  QLabel* label2_;
  QPushButton* button1_;
  QTimer timer1_;
  QTimer timer2_;
  int playPosition_ = 0;
};

}  // namespace tw::plugin
