// nphost's windows: plain Xlib, a magenta top-level window with black embed windows, selecting no
// input at all; the host's events are drained from its GLib loop.
#include <glib.h>

#include <cstdio>

#include "embedder.h"

namespace nphost {

namespace {

// Xlib's default handler ends the process on a protocol error; this one reports it and returns, so
// the host runs on. Xlib ignores the returned value.
int XError(Display*, XErrorEvent* e) {
  std::fprintf(stderr, "nphost: X error %d on request %d\n", e->error_code, e->request_code);
  return 0;
}

// Keeps only the connection and the top-level window; the caller holds the embed ids. Open must
// have succeeded before the other methods are used.
class XlibEmbedder : public Embedder {
 public:
  bool Open(const std::string& title, int width, int height) override {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    XSetErrorHandler(XError);
    const int screen = DefaultScreen(display_);
    XColor magenta{}, exact{};
    XAllocNamedColor(display_, DefaultColormap(display_, screen), "magenta", &magenta, &exact);
    // The 40 extra pixels leave a margin of 20 on each side of an embed window placed at 20,20: a
    // 559 x 309 embed gets a 599 x 349 top level.
    top_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width + 40),
                               static_cast<unsigned>(height + 40), 0, 0, magenta.pixel);
    XStoreName(display_, top_, title.c_str());
    XMapWindow(display_, top_);
    XSync(display_, False);
    AwaitViewable(display_, top_);
    // X events for our own windows are drained from the loop, as a browser would.
    GIOChannel* ch = g_io_channel_unix_new(ConnectionNumber(display_));
    // One read of the socket can queue several events inside Xlib, and the descriptor does not
    // signal again for those, so the callback empties the queue. XPending also keeps XNextEvent
    // from blocking the loop.
    g_io_add_watch(
        ch, G_IO_IN,
        [](GIOChannel*, GIOCondition, gpointer data) -> gboolean {
          auto* d = static_cast<Display*>(data);
          while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
          }
          return G_SOURCE_CONTINUE;
        },
        display_);
    return true;
  }

  Window MakeEmbed(int width, int height) override {
    const Window embed = XCreateSimpleWindow(display_, top_, 20, 20, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), 0, 0,
                                             BlackPixel(display_, DefaultScreen(display_)));
    XMapWindow(display_, embed);
    // Xlib picks window ids on the client side, so the id exists before the server has seen the
    // request. The round trip makes the window real before another connection uses it.
    XSync(display_, False);
    return embed;
  }

  void Resize(Window embed, int width, int height) override {
    XResizeWindow(display_, top_, static_cast<unsigned>(width + 40), static_cast<unsigned>(height + 40));
    XResizeWindow(display_, embed, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
  }

  // The server destroys the subwindows too, so whatever is still inside must be counted before
  // this call.
  void DestroyEmbed(Window embed) override {
    XDestroyWindow(display_, embed);
    XSync(display_, False);
  }

  Display* display() const override { return display_; }

 private:
  Display* display_ = nullptr;
  Window top_ = 0;
};

}  // namespace

std::unique_ptr<Embedder> MakeEmbedder(const std::string& kind) {
  if (kind != "xlib") return nullptr;
  return std::make_unique<XlibEmbedder>();
}

// Without a "|" the whole text is also the default kind that main takes.
const char* EmbedKinds() {
  return "xlib";
}

}  // namespace nphost
