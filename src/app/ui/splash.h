#pragma once
// The start-up splash: the product's picture, stay-on-top, while the deferred start-up loads the
// library. A click closes it at once; otherwise it closes itself once the start-up is done and it has
// been up for a few seconds. Closing only hides it: its owner frees it.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QFrame;
class QLabel;

namespace tw {

class TSplashFrm : public QWidget {
  Q_OBJECT
 public:
  // startupDone: whether the deferred start-up has finished; iniPath: the settings file whose saved
  // window rectangle the splash is centred on.
  TSplashFrm(std::function<bool()> startupDone, const std::string& iniPath);

  int ticks() const { return ticks_; }
  void Timer1Timer();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void FormCreate(const std::string& iniPath);

  std::function<bool()> startupDone_;
  QTimer timer1_;
  int ticks_ = 0;
  QFrame* panel1_ = nullptr;
  QFrame* panel3_ = nullptr;
  QLabel* image1_ = nullptr;
  QLabel* label1_ = nullptr;
};

// The start-up splash has exactly one owner. The end of the deferred start-up and "TW_BringToFront"
// may both free it, in either order and more than once: the window is freed once, and a later free
// does nothing. Free must not be called from the splash's own event handlers.
class SplashOwner {
 public:
  SplashOwner(std::function<bool()> startupDone, std::string iniPath);
  ~SplashOwner();
  SplashOwner(const SplashOwner&) = delete;
  SplashOwner& operator=(const SplashOwner&) = delete;

  // Creates the splash (once) and shows it.
  void Show();
  void Free();
  TSplashFrm* splash() const { return splash_.get(); }

 private:
  std::function<bool()> startupDone_;
  std::string iniPath_;
  std::unique_ptr<TSplashFrm> splash_;
};

}  // namespace tw
