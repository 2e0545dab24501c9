#pragma once
// The uninstall assistant's window: shown while it works, closed when it is done.
#include <QDialog>
#include <QTimer>

#include "unwinder/unwind.h"

namespace tw {

class TForm1 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm1(Registry& reg);
  const UnwindReport& report() const { return report_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Timer1Timer();

  Registry& reg_;
  QTimer timer1_;
  UnwindReport report_;
};

}  // namespace tw
