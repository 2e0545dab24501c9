// Xlib apart from Qt: its headers define names (Status, Bool) that Qt's headers must not meet.
#include <X11/Xlib.h>

#include "plugin/ui/qthost.h"

namespace tw::plugin {

namespace {

Display* OwnDisplay() {
  // A connection of our own: the host's, and Qt's, are theirs.
  static Display* display = ::XOpenDisplay(nullptr);
  return display;
}

int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

}  // namespace

bool XDisplayReachable() {
  return OwnDisplay() != nullptr;
}

bool XWindowSize(unsigned long xid, int& width, int& height) {
  Display* display = OwnDisplay();
  if (display == nullptr || xid == 0) return false;
  // A window the browser destroyed meanwhile gives an X error, which must not end the process.
  auto* previous = ::XSetErrorHandler(CountXError);
  g_xErrors = 0;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  const Status ok = ::XGetGeometry(display, static_cast<::Window>(xid), &root, &x, &y, &w, &h, &border, &depth);
  ::XSync(display, False);
  ::XSetErrorHandler(previous);
  if (!ok || g_xErrors != 0) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

void ClearWindowBackground(unsigned long xid) {
  Display* display = OwnDisplay();
  if (display == nullptr || xid == 0) return;
  auto* previous = ::XSetErrorHandler(CountXError);
  ::XSetWindowBackgroundPixmap(display, static_cast<::Window>(xid), None);
  ::XSync(display, False);
  ::XSetErrorHandler(previous);
}

}  // namespace tw::plugin
