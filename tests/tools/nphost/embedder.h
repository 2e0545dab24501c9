#pragma once
// The windows a browser stand-in gives the plug-in: a top-level window and, inside it, the embed
// windows whose ids go to NPP_SetWindow. nphost makes them with plain Xlib; nphost-gtk makes them as
// a GTK 3 browser does, so that the plug-in meets a toolkit that selects XInput2 pointer events on
// its windows and takes over the plug-in's window through XEmbed.
#include <X11/Xlib.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace nphost {

inline double WallMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Waits (10 s at most) until w is viewable: at once without a window manager.
inline void AwaitViewable(Display* display, Window w) {
  const double end = WallMs() + 10000;
  XWindowAttributes a{};
  while (XGetWindowAttributes(display, w, &a) && a.map_state != IsViewable && WallMs() < end) {
    usleep(5000);
  }
}

class Embedder {
 public:
  virtual ~Embedder() = default;
  // Opens the display and shows the top-level window, waiting until it can be seen: a window manager
  // frames and maps it a little later, and until then every window in it is unviewable (the embed
  // windows' snapshots, destroy's "embed-unchanged", are taken after).
  virtual bool Open(const std::string& title, int width, int height) = 0;
  // A new embed window of that size inside the top-level window, shown and known to the X server
  // before its id is handed on.
  virtual Window MakeEmbed(int width, int height) = 0;
  // The embed window and the top-level window around it resized, and the X server caught up.
  virtual void Resize(Window embed, int width, int height) = 0;
  virtual void DestroyEmbed(Window embed) = 0;
  // The connection through which the host looks at its windows.
  virtual Display* display() const = 0;
};

// The embedder of that kind, or none when this program has no such kind.
std::unique_ptr<Embedder> MakeEmbedder(const std::string& kind);

// The kinds this program offers, the default first, for its usage text.
const char* EmbedKinds();

}  // namespace nphost
