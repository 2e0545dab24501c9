#include "platform/qt/placement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tw {

namespace {

QRect AvailableFor(const QWidget* window, const QWidget* near = nullptr) {
  const QScreen* screen = nullptr;
  if (near) screen = QGuiApplication::screenAt(near->frameGeometry().center());
  if (!screen && window) screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QMargins MarginsOf(const QWidget* w) {
  const QWindow* handle = w ? w->windowHandle() : nullptr;
  return handle && w->isVisible() ? handle->frameMargins() : QMargins();
}

// The outer rectangle of window if its frame's top-left corner stood at topLeft.
QRect OuterAt(const QWidget* window, const QPoint& topLeft) {
  const QMargins m = FrameMarginsOf(window);
  return QRect(topLeft, window->size().grownBy(m));
}

}  // namespace

QPoint KeepInside(const QRect& frame, const QRect& available) {
  if (available.isEmpty()) return frame.topLeft();
  int x = std::min(frame.x(), available.x() + available.width() - frame.width());
  int y = std::min(frame.y(), available.y() + available.height() - frame.height());
  x = std::max(x, available.x());
  y = std::max(y, available.y());
  return {x, y};
}

QMargins FrameMarginsOf(const QWidget* window) {
  QMargins own = MarginsOf(window);
  if (!own.isNull()) return own;
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w == window || !w->isVisible() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog)) {
      continue;
    }
    const QMargins m = MarginsOf(w);
    if (!m.isNull()) return m;
  }
  return {};
}

namespace {

// Where the frame's top-left corner stands when the window is centred on its screen.
QPoint CentredOnScreen(const QWidget* window) {
  const QRect available = AvailableFor(window);
  const QRect outer = OuterAt(window, QPoint());
  const QPoint centred(available.x() + (available.width() - outer.width()) / 2,
                       available.y() + (available.height() - outer.height()) / 2);
  return KeepInside(outer.translated(centred), available);
}

}  // namespace

void CenterOnScreen(QWidget* window) { window->move(CentredOnScreen(window)); }

void CenterOver(QWidget* window, const QWidget* over) {
  if (!over) {
    CenterOnScreen(window);
    return;
  }
  const QRect base = over->frameGeometry();
  const QRect outer = OuterAt(window, QPoint());
  // Integer division rounds toward zero, so a window larger than the other sits left of and above it.
  const QPoint centred(base.x() + (base.width() - outer.width()) / 2,
                       base.y() + (base.height() - outer.height()) / 2);
  window->move(KeepInside(outer.translated(centred), AvailableFor(window, over)));
}

namespace {

class ShowPlacer : public QObject {
 public:
  ShowPlacer(QWidget* window, const QWidget* over, bool everyShow)
      : QObject(window), window_(window), over_(over), everyShow_(everyShow) {
    setObjectName(QStringLiteral("tw-show-placer"));
    window->installEventFilter(this);
  }
  void Set(const QWidget* over, bool everyShow) {
    over_ = over;
    everyShow_ = everyShow;
    done_ = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    QWindow* handle = window_->windowHandle();
    if (handle && watched == handle) {
      // Framed and on the screen: where the window manager put it is known now, and a window it
      // placed by another rule than ours is moved where it belongs.
      if (event->type() == QEvent::Expose && handle->isExposed()) {
        handle->removeEventFilter(this);
        if (!MarginsOf(window_).isNull()) Place();
      }
      return false;
    }
    if (watched != window_) return false;
    // A layout that settles after the show (a wrapped text finds its height) changes the size
    // before the window is first painted: it is centred again on the size it opens with.
    if (settling_ && event->type() == QEvent::Resize) Place();
    if (event->type() == QEvent::Paint) {
      settling_ = false;
      if (!everyShow_) window_->removeEventFilter(this);
    }
    // A show asked for by the program, not the window system's (a window brought back from an icon).
    if (event->type() != QEvent::Show || event->spontaneous() || (done_ && !everyShow_)) return false;
    // The window's own show handling runs first (it may fix its size, and a dialog centres itself
    // there); the placement comes after it and before the window is mapped, so it opens in place.
    window_->removeEventFilter(this);
    QCoreApplication::sendEvent(window_, event);
    window_->installEventFilter(this);
    Place();
    if (QWindow* handle = window_->windowHandle(); handle && MarginsOf(window_).isNull()) {
      handle->installEventFilter(this);
    }
    settling_ = true;
    done_ = true;
    return true;
  }

 private:
  void Place() {
    if (over_) {
      CenterOver(window_, over_->window());
    } else {
      CenterOnScreen(window_);
    }
    // Shown but not yet framed, the window takes a move as its client area's place; the place
    // reckoned is the frame's, and the window manager is told so.
    QWindow* handle = window_->windowHandle();
    if (handle && MarginsOf(window_).isNull()) handle->setFramePosition(window_->pos());
  }

  QWidget* window_;
  QPointer<const QWidget> over_;
  bool everyShow_;
  bool settling_ = false;
  bool done_ = false;
};

}  // namespace

void CenterWhenShown(QWidget* window, const QWidget* over, bool everyShow) {
  // Only this file names a child so.
  if (QObject* found = window->findChild<QObject*>(QStringLiteral("tw-show-placer"), Qt::FindDirectChildrenOnly)) {
    auto* placer = static_cast<ShowPlacer*>(found);
    placer->Set(over, everyShow);
    window->removeEventFilter(placer);
    window->installEventFilter(placer);
    return;
  }
  new ShowPlacer(window, over, everyShow);
}

namespace {

class FramePlacer : public QObject {
 public:
  FramePlacer(QWidget* window, bool centre) : QObject(window), window_(window), centre_(centre) {
    // Asked from the start as well: the exposure may come before the frame's extents are known.
    QTimer::singleShot(50, this, [this] { Check(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Expose || !window_->windowHandle() || !window_->windowHandle()->isExposed()) {
      return false;
    }
    watched->removeEventFilter(this);
    Check();
    return false;
  }

 private:
  // The frame's extents may reach the program a moment after the window shows: asked again a few
  // times. Without a window manager there is no frame, and the window stands where it was put.
  void Check() {
    if (placed_) return;
    if (MarginsOf(window_).isNull()) {
      if (++checks_ < 200) QTimer::singleShot(50, this, [this] { Check(); });
      else deleteLater();
      return;
    }
    placed_ = true;
    Verify();
  }

  // A move made while the window manager is still settling the frame can be taken as the client
  // area's place, leaving the frame a caption's height off: the frame's place is read back as the
  // window system reports it and set again until it stands where it belongs.
  void Verify() {
    const QRect frame = window_->frameGeometry();
    const QPoint want = centre_ ? CentredOnScreen(window_) : KeepInside(frame, AvailableFor(window_, window_));
    if ((frame.topLeft() - want).manhattanLength() <= 1 || ++verifies_ > 20) {
      deleteLater();
      return;
    }
    window_->move(want);
    QTimer::singleShot(100, this, [this] { Verify(); });
  }

  int checks_ = 0;
  int verifies_ = 0;
  bool placed_ = false;
  QWidget* window_;
  bool centre_;
};

}  // namespace

void PlaceFrameWhenFramed(QWidget* window, bool centre) {
  (void)window->winId();  // the native window, whose events tell when it is framed and shown
  if (QWindow* handle = window->windowHandle()) handle->installEventFilter(new FramePlacer(window, centre));
}

void KeepOnScreen(QWidget* window) {
  const QRect outer = OuterAt(window, window->frameGeometry().topLeft());
  window->move(KeepInside(outer, AvailableFor(window, window)));
}

}  // namespace tw
