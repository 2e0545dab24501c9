#include "platform/qt/placement.h"

#include <QApplication>
#include <QScreen>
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

void CenterOnScreen(QWidget* window) {
  const QRect available = AvailableFor(window);
  const QRect outer = OuterAt(window, QPoint());
  const QPoint centred(available.x() + (available.width() - outer.width()) / 2,
                       available.y() + (available.height() - outer.height()) / 2);
  window->move(KeepInside(outer.translated(centred), available));
}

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

void KeepOnScreen(QWidget* window) {
  const QRect outer = OuterAt(window, window->frameGeometry().topLeft());
  window->move(KeepInside(outer, AvailableFor(window, window)));
}

}  // namespace tw
