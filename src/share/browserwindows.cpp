// Counting browser windows needs its own connection to the X server: the manager's core has no
// window system of its own, and the count must see every client's windows.
#include "share/pluginmanager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "platform/text.h"

namespace tw {

namespace {

std::string WindowTitle(Display* display, Window w) {
  std::string title;
  XTextProperty prop;
  if (XGetWMName(display, w, &prop) && prop.value) {
    title.assign(reinterpret_cast<const char*>(prop.value), prop.nitems);
    XFree(prop.value);
  }
  if (title.size() > 512) title.resize(512);
  return title;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int CountNetscapeWindows() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  const auto previous = XSetErrorHandler(IgnoreErrors);  // a window may go while we look at it
  int count = 0;
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i) {
      if (AsciiUpperCopy(WindowTitle(display, children[i])).find("NETSCAPE") != std::string::npos) ++count;
    }
    if (children) XFree(children);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return count;
}

}  // namespace tw
