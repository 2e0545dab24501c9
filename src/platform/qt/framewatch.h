#pragma once
// What the window manager has done with a top-level window, told by the window manager's own events:
// the window mapped, its frame's extents set, the window moved or resized. Only the window manager
// knows the frame, and it frames a window when it gets to it, which on a busy machine may be long
// after the window was shown: a placement that waits for these events instead of a time ends right
// however slow the machine.
#include <QMargins>
#include <QObject>
#include <QRect>
#include <functional>
#include <memory>

class QWidget;

namespace tw {

class FrameWatch : public QObject {
 public:
  // changed runs on the window's thread, after the window system has taken the event in, each time
  // the window may have been mapped, framed, moved or resized.
  FrameWatch(QWidget* window, std::function<void()> changed);
  ~FrameWatch() override;
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  // On the screen with its frame known: mapped, and the window manager has set the frame's extents
  // or is one that sets none (no window manager at all, or one without the desktop conventions).
  // Without a window system of that kind (offscreen): once the window is visible.
  bool Framed() const;

  // The frame's outer rectangle on the screen, as the window system has it now.
  QRect Frame() const;

  // Moves the window so that its frame's top-left corner stands at topLeft.
  void MoveFrameTo(const QPoint& topLeft);

  // The outer rectangle of any top-level window as the window system has it now: the one to centre
  // over, read where it stands even when the program has not yet taken in its latest move.
  static QRect FrameOf(const QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Native;
  void Notify();

  QWidget* window_;
  std::function<void()> changed_;
  std::unique_ptr<Native> native_;  // null where the window system is not X
  bool notifyQueued_ = false;
};

}  // namespace tw
