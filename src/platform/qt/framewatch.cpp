#include "platform/qt/framewatch.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tw {

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// A reply of the X server, freed with the C library's free as xcb asks.
template <class T>
struct Reply {
  T* p;
  explicit Reply(T* reply) : p(reply) {}
  ~Reply() { std::free(p); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

struct Atoms {
  xcb_atom_t frameExtents, supported, supportingCheck;
};

const Atoms& AtomsOf(xcb_connection_t* c) {
  // One connection for the life of the program: the names are asked for once.
  static const Atoms atoms{Atom(c, "_NET_FRAME_EXTENTS"), Atom(c, "_NET_SUPPORTED"),
                           Atom(c, "_NET_SUPPORTING_WM_CHECK")};
  return atoms;
}

// The 32-bit values of a property of window, at most max of them.
std::vector<uint32_t> Values(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                             uint32_t max) {
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, max), nullptr));
  if (!r || r->format != 32 || r->type != type) return {};
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r.p));
  const int n = xcb_get_property_value_length(r.p) / 4;
  return std::vector<uint32_t>(data, data + std::max(n, 0));
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
  Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
  return r ? r->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// True when a window manager that follows the desktop conventions runs and says it sets the frame's
// extents: only then is there an event to wait for. Its check window names itself, so a property
// left behind by a window manager that has gone is not taken for one that runs.
bool WindowManagerSetsExtents(xcb_connection_t* c, xcb_window_t root) {
  const Atoms& a = AtomsOf(c);
  const std::vector<uint32_t> check = Values(c, root, a.supportingCheck, XCB_ATOM_WINDOW, 1);
  if (check.empty() || Values(c, check[0], a.supportingCheck, XCB_ATOM_WINDOW, 1) != check) return false;
  const std::vector<uint32_t> supported = Values(c, root, a.supported, XCB_ATOM_ATOM, 4096);
  return std::find(supported.begin(), supported.end(), a.frameExtents) != supported.end();
}

// The frame's extents (left, right, top, bottom) that the window manager set on window, if it did.
bool Extents(xcb_connection_t* c, xcb_window_t window, QMargins& out) {
  const std::vector<uint32_t> v = Values(c, window, AtomsOf(c).frameExtents, XCB_ATOM_CARDINAL, 4);
  if (v.size() != 4) return false;
  out = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                 static_cast<int>(v[3]));
  return true;
}

// The client area's rectangle on the screen, in the window system's pixels.
bool ClientOnScreen(xcb_connection_t* c, xcb_window_t window, QRect& out) {
  const xcb_window_t root = RootOf(c, window);
  if (root == XCB_WINDOW_NONE) return false;
  Reply<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  if (!at || !geometry) return false;
  out = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
  return true;
}

QRect Scaled(const QRect& r, qreal ratio) {
  if (ratio == 1.0) return r;
  return QRect(qRound(r.x() / ratio), qRound(r.y() / ratio), qRound(r.width() / ratio),
               qRound(r.height() / ratio));
}

QMargins Scaled(const QMargins& m, qreal ratio) {
  if (ratio == 1.0) return m;
  return QMargins(qRound(m.left() / ratio), qRound(m.top() / ratio), qRound(m.right() / ratio),
                  qRound(m.bottom() / ratio));
}

// The frame's extents of a window in the program's pixels: the window manager's, else the frame the
// window system knows of (a window manager without the conventions still reparents), else none.
QMargins MarginsNow(xcb_connection_t* c, const QWidget* window) {
  QMargins m;
  if (Extents(c, static_cast<xcb_window_t>(window->winId()), m))
    return Scaled(m, window->devicePixelRatioF());
  const QWindow* handle = window->windowHandle();
  return handle ? handle->frameMargins() : QMargins();
}

}  // namespace

// Sees the X events of one window before the program handles them.
class FrameWatch::Native : public QAbstractNativeEventFilter {
 public:
  Native(xcb_connection_t* c, xcb_window_t window, std::function<void()> notify)
      : c_(c), window_(window), notify_(std::move(notify)) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    mapped_ = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
    waitForExtents_ = WindowManagerSetsExtents(c, RootOf(c, window));
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Native() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  bool Framed() const {
    if (!mapped_) return false;
    QMargins m;
    return !waitForExtents_ || Extents(c_, window_, m);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // A window manager's own notices come as sent events, with the high bit set.
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window != window_) return false;
        mapped_ = true;
        break;
      case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window != window_) return false;
        mapped_ = false;
        break;
      case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window != window_) return false;
        break;
      case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window != window_) return false;
        break;
      case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (p->window != window_ || p->atom != AtomsOf(c_).frameExtents) return false;
        break;
      }
      default:
        return false;
    }
    notify_();
    return false;  // the program takes every event in as well
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_;
  std::function<void()> notify_;
  bool mapped_ = false;
  bool waitForExtents_ = false;
};

FrameWatch::FrameWatch(QWidget* window, std::function<void()> changed)
    : QObject(window), window_(window), changed_(std::move(changed)) {
  if (xcb_connection_t* c = Connection()) {
    native_ = std::make_unique<Native>(c, static_cast<xcb_window_t>(window->winId()), [this] { Notify(); });
  } else {
    window->installEventFilter(this);
  }
}

FrameWatch::~FrameWatch() = default;

void FrameWatch::Notify() {
  // Handled once the program has taken the event in (the frame's extents, the new place), and once
  // for a run of events.
  if (notifyQueued_) return;
  notifyQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        notifyQueued_ = false;
        changed_();
      },
      Qt::QueuedConnection);
}

bool FrameWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ &&
      (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    Notify();
  }
  return false;
}

bool FrameWatch::Framed() const {
  return native_ ? native_->Framed() : window_->isVisible();
}

QRect FrameWatch::Frame() const {
  return FrameOf(window_);
}

QRect FrameWatch::FrameOf(const QWidget* window) {
  xcb_connection_t* c = Connection();
  if (!c || !window->windowHandle() || !window->isVisible()) return window->frameGeometry();
  QRect client;
  if (!ClientOnScreen(c, static_cast<xcb_window_t>(window->winId()), client)) return window->frameGeometry();
  return Scaled(client, window->devicePixelRatioF()).marginsAdded(MarginsNow(c, window));
}

void FrameWatch::MoveFrameTo(const QPoint& topLeft) {
  QWindow* handle = window_->windowHandle();
  if (!native_ || !handle) {
    window_->move(topLeft);
    return;
  }
  // The client area's place, from the extents the window manager set: the program's own idea of
  // the frame may not have caught up with them yet.
  const QMargins m = MarginsNow(Connection(), window_);
  handle->setPosition(topLeft + QPoint(m.left(), m.top()));
}

}  // namespace tw
