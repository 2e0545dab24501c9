// Counting browser windows needs its own connection to the X server: the manager's core has no
// window system of its own, and the count must see every client's windows.
#include "share/pluginmanager.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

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

// The windows the window manager manages (_NET_CLIENT_LIST): under a reparenting window manager a
// program's top-level windows are children of the manager's frames, not of the root window.
std::vector<Window> ClientList(Display* display, Window root) {
  std::vector<Window> out;
  const Atom list = XInternAtom(display, "_NET_CLIENT_LIST", True);
  if (list == None) return out;
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, list, 0, 1 << 16, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && data) {
    // Format 32 properties come as an array of long, whatever the size of a window id.
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    out.assign(ids, ids + n);
  }
  if (data) XFree(data);
  return out;
}

// The root window's own children: the top-level windows without a window manager, and the windows
// that are not mapped (never shown, or hidden again) under one.
std::vector<Window> RootChildren(Display* display, Window root) {
  std::vector<Window> out;
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &n)) out.assign(children, children + n);
  if (children) XFree(children);
  return out;
}

}  // namespace

int CountNetscapeWindows() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  const auto previous = XSetErrorHandler(IgnoreErrors);  // a window may go while we look at it
  const Window root = DefaultRootWindow(display);
  std::vector<Window> windows = ClientList(display, root);
  for (Window w : RootChildren(display, root)) {
    if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
  }
  int count = 0;
  for (Window w : windows) {
    if (AsciiUpperCopy(WindowTitle(display, w)).find("NETSCAPE") != std::string::npos) ++count;
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return count;
}

}  // namespace tw
