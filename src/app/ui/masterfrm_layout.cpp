// The main window's areas: the player area on top, the library area below it down to the status bar,
// the visual-effects panel behind the library area; the start-up splash and the about box.
//
// The window places the areas itself from the pure rules of app/layout.h. Inside each area Qt's
// layouts place the controls; the division between the album and the category side is the library
// panel's splitter, which draws its drag line as an overlay and moves nothing until the release.
#include <QEvent>
#include <QLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QSplitter>
#include <QToolBar>

#include "app/ui/aboutbox.h"
#include "app/ui/dropbutton.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "app/ui/splash.h"

namespace tw {

namespace {

QRect ToQRect(const Rect& r) {
  return QRect(r.left, r.top, r.width, r.height);
}

Size SizeOf(const QWidget* w) {
  return w ? Size{w->width(), w->height()} : Size{};
}

// Arranges again whenever the client area changes size or the player area is shown or hidden.
class AreaWatcher : public QObject {
 public:
  explicit AreaWatcher(TMasterFrm& frm) : frm_(frm) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide) frm_.ArrangeAreas();
    return QObject::eventFilter(watched, e);
  }

 private:
  TMasterFrm& frm_;
};

// Painting is suspended while the areas move, so the window is repainted once; it comes back
// whatever happens in between.
class UpdatesOff {
 public:
  explicit UpdatesOff(QWidget* w) : w_(w), was_(w->updatesEnabled()) { w_->setUpdatesEnabled(false); }
  ~UpdatesOff() { w_->setUpdatesEnabled(was_); }
  UpdatesOff(const UpdatesOff&) = delete;
  UpdatesOff& operator=(const UpdatesOff&) = delete;

 private:
  QWidget* w_;
  bool was_;
};

}  // namespace

void TMasterFrm::BuildLayout() {
  QWidget* client = centralWidget();
  // The player area leaves the tool bar dock: the window places it like every other area.
  QToolBar* top = player_->TopPanel();
  removeToolBar(top);
  top->setParent(client);
  top->show();
  top->lower();

  // The library area's gaps: 5 pixels left, right and below the two sides.
  library_->layout()->setContentsMargins(kAlbPanelLeft, 0, 5, 5);
  QSplitter* split = library_->Splitter;
  split->setOpaqueResize(false);
  split->setHandleWidth(kSeparatorWidth);
  // A drag (the library panel keeps its result as the lasting width) stops 140 from either edge.
  for (int i = 0; i < split->count(); ++i) split->widget(i)->setMinimumWidth(kMinSideWidth);

  areaWatcher_ = std::make_unique<AreaWatcher>(*this);
  client->installEventFilter(areaWatcher_.get());
  top->installEventFilter(areaWatcher_.get());

  splash_ = std::make_unique<SplashOwner>([this] { return core_->startupDone; }, core_->paths().iniFileName);
  seams.showSplash = [this] { splash_->Show(); };
  seams.closeSplash = [this] { splash_->Free(); };
}

std::pair<PlayerAreaInput, LibraryAreaInput> TMasterFrm::LayoutInputs() const {
  const QWidget* client = centralWidget();
  const QToolBar* top = player_->TopPanel();
  PlayerAreaInput p;
  p.clientWidth = client->width();
  p.statusBarTop = client->height();
  // The player area is the display frame plus the row below it, and never lower than its controls need.
  const QWidget* panel11 = player_->Panel11();
  const int needed = std::max(panel11->height(), top->minimumSizeHint().height() - 51);
  p.panel11 = Rect{panel11->x(), panel11->y(), panel11->width(), needed};
  // A hidden player area takes no room: the library area starts at the top.
  p.topPanelTop = top->isVisibleTo(this) ? 0 : -(needed + 51);
  p.toolPanelRight = SizeOf(findChild<QWidget*>(QStringLiteral("ToolPanelRight")));
  p.mmSlider1Height = player_->MMSlider1()->height();
  p.playReplace = SizeOf(player_->PlayReplaceDropButton());
  p.play = SizeOf(player_->PlayDropButton());

  LibraryAreaInput l;
  l.showTools = core_->settings.showTools;
  l.albPanelWidth = ClampAlbPanelWidth(core_->settings.albPanelWidth, client->width());
  l.panel4 = SizeOf(library_->Panel4);
  l.toolButtons[kEditCat] = SizeOf(library_->EditCat);
  l.toolButtons[kPrintCat] = SizeOf(library_->PrintCat);
  l.toolButtons[kTrashCat] = SizeOf(library_->TrashCat);
  return {p, l};
}

void TMasterFrm::ArrangeAreas() {
  // Nothing to place before the window has its size, nor while placing (the moves resize).
  if (arranging_ || !isVisible() || !player_ || !library_) return;
  const QScopedValueRollback<bool> busy(arranging_, true);
  const UpdatesOff off(this);
  const auto [playerIn, libraryIn] = LayoutInputs();
  const MainWindowLayout out = ArrangeMainWindow(playerIn, libraryIn);
  player_->TopPanel()->setGeometry(ToQRect(out.player.topPanel));
  library_->setGeometry(ToQRect(out.player.dbPanel));
  if (!musicPanel_) {
    musicPanel_ =
        centralWidget()->findChild<QWidget*>(QStringLiteral("MusicPanel"), Qt::FindDirectChildrenOnly);
  }
  if (musicPanel_) musicPanel_->setGeometry(ToQRect(out.player.musicPanel));
  // The saved width stays what the user chose: a narrow window squeezes the album side for now, and
  // the side gets its width back when the window grows again. Only dragging the separator changes it.
  library_->Splitter->setSizes({out.library.albPanel.width, out.library.catPanel.width});
}

void TMasterFrm::SetMusicPanel(QWidget* panel) {
  musicPanel_ = panel;
  if (!panel) return;
  const bool shown = !panel->isHidden();  // a new parent hides it; its visibility stays the caller's
  panel->setParent(centralWidget());
  panel->setVisible(shown);
  panel->stackUnder(library_.get());
  ArrangeAreas();
}

void TMasterFrm::About1Click() {
  RunAboutBox(
      this, [this](QWidget* f) { CenterForm(f); }, [this](int c) { ShowHelpTopic(c); });
}

}  // namespace tw
