#include "platform/qt/placement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/qt/framewatch.h"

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

// The top-left corner of a rectangle of size centred in area.
QPoint CentredIn(const QRect& area, const QSize& size) {
  return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

// Where the frame's top-left corner stands when the window is centred on its screen.
QPoint CentredOnScreen(const QWidget* window, const QSize& outer) {
  const QRect available = AvailableFor(window);
  return KeepInside(QRect(CentredIn(available, outer), outer), available);
}

// Where the frame's top-left corner stands when the window is centred over the frame base.
// Integer division rounds toward zero, so a window larger than the other sits left of and above it.
QPoint CentredOver(const QWidget* window, const QSize& outer, const QRect& base, const QWidget* over) {
  return KeepInside(QRect(CentredIn(base, outer), outer), AvailableFor(window, over));
}

}  // namespace

void CenterOnScreen(QWidget* window) {
  window->move(CentredOnScreen(window, OuterAt(window, QPoint()).size()));
}

void CenterOver(QWidget* window, const QWidget* over) {
  if (!over) {
    CenterOnScreen(window);
    return;
  }
  window->move(CentredOver(window, OuterAt(window, QPoint()).size(), over->frameGeometry(), over));
}

namespace {

// Places a window once the window manager has mapped and framed it, by the window manager's events,
// and stops once the frame stands where it belongs: a move the user makes later is the user's.
// A window placed over another one whose own placement is still under way is placed again when that
// one has been placed, so that it ends over the other window's final place.
class Placer : public QObject {
 public:
  // Where the frame's top-left corner belongs, given the frame as it stands now.
  using Target = std::function<QPoint(const QRect& frame)>;

  Placer(QWidget* window, Target target, const QWidget* over)
      : QObject(window), window_(window), target_(std::move(target)), over_(over) {
    setObjectName(QString::fromLatin1(kName));
  }

  // The placer of window that is placing it now, if any.
  static Placer* PlacingOf(const QWidget* window) {
    if (!window) return nullptr;
    // Only this file names a child so.
    for (QObject* child :
         window->findChildren<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly)) {
      auto* placer = static_cast<Placer*>(child);
      if (placer->Placing()) return placer;
    }
    return nullptr;
  }

  void SetTarget(Target target, const QWidget* over) {
    target_ = std::move(target);
    over_ = over;
  }

  bool Placing() const { return watch_ != nullptr; }
  bool Framed() const { return watch_ && watch_->Framed(); }

  // From now on the window is placed when the window manager has framed it (at once when it has).
  void Start() {
    moves_ = 0;
    parked_ = false;
    if (!watch_) {
      QPointer<Placer> self(this);
      watch_ = new FrameWatch(window_, [self] {
        if (self) self->Changed();
      });
    }
    Changed();
  }

  // Nothing more to do: placed, or the window manager keeps the window elsewhere, or it was hidden.
  void Stop() {
    if (!watch_) return;
    watch_->deleteLater();
    watch_ = nullptr;
    const std::vector<QPointer<Placer>> followers = std::move(followers_);
    followers_.clear();
    for (const QPointer<Placer>& f : followers) {
      if (f) f->OverPlaced();
    }
    if (onStop_) onStop_();
  }

  void OnStop(std::function<void()> f) { onStop_ = std::move(f); }

 private:
  static constexpr const char* kName = "tw-placer";
  // Moves asked for before the placer gives up on a window manager that keeps the window elsewhere.
  // Each is answered by an event: a move that crossed a notice of an earlier place is asked again.
  static constexpr int kMaxMoves = 6;

  void Changed() {
    if (!watch_ || parked_ || !watch_->Framed()) return;
    const QRect frame = watch_->Frame();
    const QPoint want = target_(frame);
    Placer* overPlacer = over_ ? PlacingOf(over_->window()) : nullptr;
    const bool overPlacing = overPlacer && overPlacer != this;
    if (overPlacing) overPlacer->Follow(this);
    if ((frame.topLeft() - want).manhattanLength() == 0) {
      if (!overPlacing) {
        Stop();
        return;
      }
      // In place over a window that is still to be placed: nothing is done until that one is, so
      // that a move the user makes meanwhile is not taken back.
      parked_ = true;
      parkedAt_ = frame.topLeft();
      return;
    }
    if (moves_ >= kMaxMoves) {
      Stop();
      return;
    }
    ++moves_;
    watch_->MoveFrameTo(want);
  }

  // The window this one is centred over has been placed: this one follows it, unless the user has
  // moved this one since it was placed.
  void OverPlaced() {
    if (!Placing()) return;
    if (parked_) {
      parked_ = false;
      if (watch_->Framed() && watch_->Frame().topLeft() != parkedAt_) {
        Stop();
        return;
      }
    }
    moves_ = 0;
    Changed();
  }

  void Follow(Placer* follower) {
    for (const QPointer<Placer>& f : followers_) {
      if (f == follower) return;
    }
    followers_.emplace_back(follower);
  }

  QWidget* window_;
  Target target_;
  QPointer<const QWidget> over_;
  FrameWatch* watch_ = nullptr;  // while placing
  int moves_ = 0;
  bool parked_ = false;
  QPoint parkedAt_;
  std::vector<QPointer<Placer>> followers_;
  std::function<void()> onStop_;
};

// The frame's size as the window system has it, or, not yet framed, as the window manager will make it.
QSize OuterSize(const QWidget* window, const QRect& frame) {
  return frame.isEmpty() ? OuterAt(window, QPoint()).size() : frame.size();
}

Placer::Target CentreTarget(QWidget* window, const QWidget* over) {
  QPointer<const QWidget> base(over ? over->window() : nullptr);
  const bool onScreen = over == nullptr;
  return [window, base, onScreen](const QRect& frame) {
    const QSize outer = OuterSize(window, frame);
    if (onScreen || !base) return CentredOnScreen(window, outer);
    return CentredOver(window, outer, FrameWatch::FrameOf(base), base);
  };
}

class ShowPlacer : public QObject {
 public:
  ShowPlacer(QWidget* window, const QWidget* over, bool everyShow)
      : QObject(window), window_(window), over_(over), everyShow_(everyShow) {
    setObjectName(QStringLiteral("tw-show-placer"));
    placer_ = new Placer(window, CentreTarget(window, over), over);
    window->installEventFilter(this);
  }
  void Set(const QWidget* over, bool everyShow) {
    over_ = over;
    everyShow_ = everyShow;
    done_ = false;
    placer_->SetTarget(CentreTarget(window_, over), over);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    // A layout that settles after the show (a wrapped text finds its height) changes the size
    // before the window is first painted: it is centred again on the size it opens with.
    if (settling_ && event->type() == QEvent::Resize) Place();
    if (event->type() == QEvent::Paint) settling_ = false;
    // Hidden before the window manager framed it: the next showing starts anew.
    if (event->type() == QEvent::Hide && !event->spontaneous()) placer_->Stop();
    // A show asked for by the program, not the window system's (a window brought back from an icon).
    if (event->type() != QEvent::Show || event->spontaneous() || (done_ && !everyShow_)) return false;
    // The window's own show handling runs first (it may fix its size, and a dialog centres itself
    // there); the placement comes after it and before the window is mapped, so it opens in place.
    window_->removeEventFilter(this);
    QCoreApplication::sendEvent(window_, event);
    window_->installEventFilter(this);
    Place();
    settling_ = true;
    done_ = true;
    // The window manager has the last word on where a window opens: once it has framed the window,
    // the frame is read back and moved where it belongs.
    placer_->Start();
    return true;
  }

 private:
  void Place() {
    // Framed already: placed by the frame as the window system has it.
    if (placer_->Framed()) {
      placer_->Start();
      return;
    }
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
  Placer* placer_;
  bool everyShow_;
  bool settling_ = false;
  bool done_ = false;
};

}  // namespace

void CenterWhenShown(QWidget* window, const QWidget* over, bool everyShow) {
  // Only this file names a child so.
  if (QObject* found =
          window->findChild<QObject*>(QStringLiteral("tw-show-placer"), Qt::FindDirectChildrenOnly)) {
    auto* placer = static_cast<ShowPlacer*>(found);
    placer->Set(over, everyShow);
    window->removeEventFilter(placer);
    window->installEventFilter(placer);
    return;
  }
  new ShowPlacer(window, over, everyShow);
}

void PlaceFrameWhenFramed(QWidget* window, bool centre) {
  (void)window->winId();  // the native window, whose events tell when it is framed and shown
  const Placer::Target target = [window, centre](const QRect& frame) {
    if (centre) return CentredOnScreen(window, OuterSize(window, frame));
    return KeepInside(frame, AvailableFor(window, window));
  };
  if (Placer* placing = Placer::PlacingOf(window)) placing->Stop();  // the newer place is the one wanted
  auto* placer = new Placer(window, target, nullptr);
  // Placed once: the user's own moves are the user's from then on.
  placer->OnStop([placer] { placer->deleteLater(); });
  placer->Start();
}

void KeepOnScreen(QWidget* window) {
  const QRect outer = OuterAt(window, window->frameGeometry().topLeft());
  window->move(KeepInside(outer, AvailableFor(window, window)));
}

}  // namespace tw
