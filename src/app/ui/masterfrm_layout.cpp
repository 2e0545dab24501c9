// The main window's areas: the player area on top, the library area below it down to the status bar,
// the visual-effects panel behind the library area, the progress bar in the status bar; the
// start-up splash and the about box.
//
// The window places every control of the player area and of the library area from the rules of
// app/layout.h: it measures the controls, computes the places and applies them. Only the button
// groups and the two sides lay out what is inside them.
#include <QEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/aboutbox.h"
#include "app/ui/dropbutton.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "app/ui/separatorbar.h"
#include "app/ui/splash.h"
#include "platform/trace.h"

namespace tw {

namespace {

QRect ToQRect(const Rect& r) {
  return QRect(r.left, r.top, r.width, r.height);
}

// The size a control asks for; a control that is absent or hidden on its own takes no room.
Size Wants(const QWidget* w) {
  if (!w || w->isHidden()) return Size{};
  const QSize s = w->sizeHint();
  return Size{s.width(), s.height()};
}

// Arranges again whenever the client area or the status bar changes size.
class AreaWatcher : public QObject {
 public:
  explicit AreaWatcher(TMasterFrm& frm) : frm_(frm) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) frm_.ArrangeAreas();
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

// The places of the shown controls in the window, for process tests that measure the window:
// "<client width>x<client height> Name=left,top,width,height ...".
void TraceLayout(const QWidget* window, const QWidget* client,
                 const std::vector<std::pair<QWidget*, Rect>>& places) {
  std::string detail = std::to_string(client->width()) + "x" + std::to_string(client->height());
  for (const auto& [w, r] : places) {
    if (!w || !w->isVisibleTo(window)) continue;
    const QPoint at = w->mapTo(window, QPoint());
    detail += " " + w->objectName().toStdString() + "=" + std::to_string(at.x()) + "," +
              std::to_string(at.y()) + "," + std::to_string(w->width()) + "," + std::to_string(w->height());
  }
  Trace("layout", detail);
}

}  // namespace

void TMasterFrm::BuildLayout() {
  QWidget* client = centralWidget();
  player_->TopPanel()->lower();
  areaWatcher_ = std::make_unique<AreaWatcher>(*this);
  client->installEventFilter(areaWatcher_.get());
  statusBar()->installEventFilter(areaWatcher_.get());

  splash_ = std::make_unique<SplashOwner>([this] { return core_->startupDone; }, core_->paths().iniFileName);
  seams.showSplash = [this] { splash_->Show(); };
  seams.closeSplash = [this] { splash_->Free(); };
}

std::pair<PlayerAreaInput, LibraryAreaInput> TMasterFrm::LayoutInputs() const {
  const QWidget* client = centralWidget();
  PlayerAreaInput p;
  p.clientWidth = client->width();
  p.statusBarTop = client->height();
  // The display's frame keeps its place and its height (the visual effects change the height).
  const QWidget* panel11 = player_->Panel11();
  p.panel11 = Rect{panel11->x(), panel11->y(), panel11->width(), panel11->height()};
  p.toolPanelRight = Wants(player_->Group("ToolPanelRight"));
  if (const QWidget* left = player_->Group("ToolPanelLeft")) {
    const Size s = Wants(left);
    p.toolPanelLeft = Rect{left->x(), left->y(), s.width, s.height};
  }
  p.mmSlider1Height = player_->MMSlider1()->sizeHint().height();
  p.playReplace = Wants(player_->PlayReplaceDropButton());
  p.play = Wants(player_->PlayDropButton());
  p.listPanel = Wants(player_->Group("ListPanel"));
  p.playPanel = Wants(player_->Group("PlayPanel"));
  p.soundPanel = Wants(player_->Group("SoundPanel"));

  LibraryAreaInput l;
  l.showTools = core_->settings.showTools;
  l.albPanelWidth = core_->settings.albPanelWidth;
  l.panel4 = Wants(library_->Panel4);
  const auto buttons = library_->ToolButtons();
  for (int i = 0; i < kToolButtonCount; ++i) l.toolButtons[i] = Wants(buttons[i]);
  l.getMIDIsPanel = Wants(library_->GetMIDIsPanel);
  return {p, l};
}

void TMasterFrm::ArrangeAreas() {
  // Nothing to place before the window has its size, nor while placing (the moves resize).
  if (arranging_ || !isVisible() || !player_ || !library_) return;
  const QScopedValueRollback<bool> busy(arranging_, true);
  const UpdatesOff off(this);
  const auto [playerIn, libraryIn] = LayoutInputs();
  const MainWindowLayout out = ArrangeMainWindow(playerIn, libraryIn);
  const PlayerAreaLayout& p = out.player;
  const LibraryAreaLayout& l = out.library;
  // A library area grown narrower than the separator's left + 140 has narrowed the album side for good.
  core_->settings.albPanelWidth = l.albPanel.width;

  if (!musicPanel_) {
    musicPanel_ =
        centralWidget()->findChild<QWidget*>(QStringLiteral("MusicPanel"), Qt::FindDirectChildrenOnly);
  }
  QWidget* top = player_->TopPanel();
  const auto sound = [top](const char* name) { return top->findChild<QWidget*>(QString::fromLatin1(name)); };
  std::vector<std::pair<QWidget*, Rect>> places{
      {top, p.topPanel},
      {player_->Panel11(), p.panel11},
      {sound("mmsMIDI"), p.mmsMIDI},
      {sound("mmsBass"), p.mmsBass},
      {sound("mmsTreble"), p.mmsTreble},
      {player_->MMSlider1(), p.mmSlider1},
      {player_->PlayReplaceDropButton(), p.playReplace},
      {player_->PlayDropButton(), p.play},
      {player_->Group("ListPanel"), p.listPanel},
      {player_->Group("PlayPanel"), p.playPanel},
      {player_->Group("SoundPanel"), p.soundPanel},
      {player_->Group("ToolPanelLeft"), p.toolPanelLeft},
      {player_->Group("ToolPanelRight"), p.toolPanelRight},
      {library_.get(), p.dbPanel},
      {musicPanel_, p.musicPanel},
      {library_->ToolRow, Rect{0, 0, p.dbPanel.width, l.albPanel.top}},
      {library_->Panel4, l.panel4},
      {library_->GetMIDIsPanel, l.getMIDIsPanel},
      {library_->AlbPanel, l.albPanel},
      {library_->Separator, l.separator},
      {library_->CatPanel, l.catPanel}};
  const auto buttons = library_->ToolButtons();
  for (int i = 0; i < kToolButtonCount; ++i) places.emplace_back(buttons[i], l.toolButtons[i]);
  for (const auto& [w, r] : places) {
    if (w) w->setGeometry(ToQRect(r));
  }
  library_->ToolRow->setVisible(l.toolsVisible);

  const QStatusBar* status = statusBar();
  QProgressBar* progress = library_->ProgressBar1;
  progress->setGeometry(ToQRect(PlaceProgressBar(status->width(), 0, status->height(), progress->height())));
  progress->raise();
  if (TraceOn()) TraceLayout(this, centralWidget(), places);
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
