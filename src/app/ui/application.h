#pragma once
// The application object: every exception that escapes an event handler reaches the main window's
// handler, and the program goes on.
#include <QApplication>
#include <functional>

namespace tw {

class TwApplication : public QApplication {
 public:
  TwApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
  std::function<void(const std::exception&)> onException;
};

}  // namespace tw
