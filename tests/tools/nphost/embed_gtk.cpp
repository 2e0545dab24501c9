// nphost-gtk's windows, made as a GTK 3 browser makes them: a GtkWindow whose embed windows are
// either GtkSockets (the window the plug-in puts inside is taken in as the socket's XEmbed client,
// as browsers hand windows to their plug-ins) or drawing areas with native windows of their own that
// follow the pointer, as a page's content area does. GDK takes its pointer events through XInput2.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <map>

#include "embedder.h"

namespace nphost {

namespace {

// Runs what GTK has pending, without waiting for more.
void Settle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

class GtkEmbedder : public Embedder {
 public:
  explicit GtkEmbedder(bool socket) : socket_(socket) {}

  bool Open(const std::string& title, int width, int height) override {
    // No accessibility bridge: the plug-in never meets it, and the allocations it keeps to the end of
    // the process would be reported as leaks in the sanitizer build.
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    if (!gtk_init_check(nullptr, nullptr)) return false;
    top_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(top_), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(top_), width + 40, height + 40);
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(top_), fixed_);
    gtk_widget_show_all(top_);
    Settle();
    display_ = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    AwaitViewable(display_, gdk_x11_window_get_xid(gtk_widget_get_window(top_)));
    Settle();
    return true;
  }

  Window MakeEmbed(int width, int height) override {
    GtkWidget* embed = socket_ ? gtk_socket_new() : gtk_drawing_area_new();
    if (socket_) {
      // The socket stays when the plug-in takes its window away, as a browser keeps it.
      g_signal_connect(embed, "plug-removed", G_CALLBACK(+[](GtkSocket*, gpointer) -> gboolean { return TRUE; }),
                       nullptr);
    } else {
      gtk_widget_add_events(embed, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                       GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    }
    gtk_widget_set_size_request(embed, width, height);
    gtk_fixed_put(GTK_FIXED(fixed_), embed, 20, 20);
    gtk_widget_show(embed);
    gtk_widget_realize(embed);
    Window xid = 0;
    if (socket_) {
      xid = gtk_socket_get_id(GTK_SOCKET(embed));
    } else {
      GdkWindow* window = gtk_widget_get_window(embed);
      gdk_window_ensure_native(window);
      xid = gdk_x11_window_get_xid(window);
    }
    widgets_[xid] = embed;
    AwaitLayout(xid, width, height);
    return xid;
  }

  void Resize(Window embed, int width, int height) override {
    gtk_widget_set_size_request(widgets_.at(embed), width, height);
    gtk_window_resize(GTK_WINDOW(top_), width + 40, height + 40);
    AwaitLayout(embed, width, height);
  }

  void DestroyEmbed(Window embed) override {
    gtk_widget_destroy(widgets_.at(embed));
    widgets_.erase(embed);
    Settle();
    gdk_display_sync(gdk_display_get_default());
  }

  Display* display() const override { return display_; }

 private:
  // GTK lays its windows out on its own clock: waits (5 s at most) until the server has the window at
  // its size, shown. Another client is given the window next, and reads its size from the server.
  void AwaitLayout(Window xid, int width, int height) {
    const double end = WallMs() + 5000;
    for (;;) {
      Settle();
      gdk_display_sync(gdk_display_get_default());
      XWindowAttributes a{};
      XGetWindowAttributes(display_, xid, &a);
      if ((a.width == width && a.height == height && a.map_state == IsViewable) || WallMs() > end) return;
      g_usleep(2000);
    }
  }

  bool socket_;
  Display* display_ = nullptr;
  GtkWidget* top_ = nullptr;
  GtkWidget* fixed_ = nullptr;
  std::map<Window, GtkWidget*> widgets_;
};

}  // namespace

std::unique_ptr<Embedder> MakeEmbedder(const std::string& kind) {
  if (kind != "gtk-socket" && kind != "gtk-area") return nullptr;
  return std::make_unique<GtkEmbedder>(kind == "gtk-socket");
}

const char* EmbedKinds() {
  return "gtk-socket|gtk-area";
}

}  // namespace nphost
