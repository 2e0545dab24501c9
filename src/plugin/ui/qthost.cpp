#include "plugin/ui/qthost.h"

#include <QApplication>
#include <cstdio>

#include "platform/qt/qtmessagebox.h"
#include "platform/unattended.h"

namespace tw::plugin {

bool EnsureQtApplication() {
  if (QCoreApplication* app = QCoreApplication::instance()) return qobject_cast<QApplication*>(app) != nullptr;
  // Qt ends the process when it cannot open its display; the browser must never go with it.
  if (!XDisplayReachable()) return false;
  static int argc = 3;
  static char arg0[] = "NPtunewr";
  static char arg1[] = "-platform";
  static char arg2[] = "xcb";  // the page's windows are X windows, whatever QT_QPA_PLATFORM says
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  auto* app = new QApplication(argc, argv);  // lives as long as the process: Qt cannot be restarted
  app->setQuitOnLastWindowClosed(false);
  return true;
}

void ShowPluginMessage(const std::string& text) {
  if (auto unattended = UnattendedDialogs::FromEnvironment()) {
    UnattendedMessageBox(unattended).ShowMessage(text);
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QtMessageBox(nullptr, nullptr, nullptr).ShowMessage(text);
    return;
  }
  std::fprintf(stderr, "NPtunewr: %s\n", text.c_str());
}

void PumpHostEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace tw::plugin
