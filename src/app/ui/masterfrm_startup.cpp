// The main window from creation to the moment the user can work, and from the close to the end.
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "app/ui/masterfrm_plugins.h"
#include "app/ui/masterfrm_shell.h"
#include "platform/qt/placement.h"
#include "platform/qt/qtmessagebox.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "player/ui/cdpanel.h"

namespace tw {

bool TMasterFrm::FormCreate(const std::string& exePath) {
  setWindowTitle(QString::fromLatin1(kAppTitle));
  return core_->Create(exePath, commandLine_);
}

void TMasterFrm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shown_ || e->spontaneous()) return;
  shown_ = true;
  FormShow();
}

void TMasterFrm::FormShow() {
  // No splash when the start brings a request: the request's result is what the user waits for.
  if (!core_->NavPIRequestWaiting() && commandLine_.empty() && seams.showSplash) seams.showSplash();
  // Showing the splash lets events through, a session end among them: the start-up goes no further.
  if (core_->shutdownStarted()) return;
  core_->progActive = false;
  // Nothing plays yet: the panel says so until the first title fills it.
  if (TCDPanelP* panel = player().CDPanelP1()) panel->SetInfo("None", "None", "None", "No program", 0, 0, 0, 0);
  core_->ReadSettingsFile();
  ApplySettings();
  plugins_->RefreshMenu();
  timer2_.start();
}

void TMasterFrm::ApplySettings() {
  Settings& s = core_->settings;
  hintlevel1_->setChecked(s.showAllHints);
  remindToScan1_->setChecked(s.remindToScan);
  Rect available{0, 0, 0, 0};
  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const QRect g = screen->availableGeometry();
    available = Rect{g.x(), g.y(), g.width(), g.height()};
  }
  // The saved or default size may be smaller than the player area's controls and the tool row need
  // with this platform's fonts; the window never opens (nor shrinks) so small that they are cut.
  const QSize need = ControlsMinimum();
  setMinimumSize(need);
  Settings sized = s;
  sized.width = std::max(s.width, need.width());
  sized.height = std::max(s.height, need.height());
  const Rect r = PlaceMainWindow(sized, core_->firstRun, available);
  setGeometry(r.left, r.top, r.width, r.height);
  // The saved place is the client area's: the caption the window manager adds above it must not end
  // up above the screen, and a first run centres the whole frame.
  PlaceFrameWhenFramed(this, core_->firstRun);
  // The library area spans the window: a width saved on a larger screen must leave both sides room.
  s.albPanelWidth = ClampAlbPanelWidth(s.albPanelWidth, r.width);
  ArrangeAreas();
  if (seams.applyTabColors) seams.applyTabColors(s.tabActiveColor, s.tabActiveFontColor);
  if (seams.applyPlayerSettings) seams.applyPlayerSettings();
  if (shell_) shell_->ApplySettings();
}

QSize TMasterFrm::ControlsMinimum() const {
  QSize need(kMinWindowWidth, kMinWindowHeight);
  if (!player_ || !library_) return need;
  // The client area spans the window's width.
  const auto [playerIn, libraryIn] = LayoutInputs();
  const int display = player_->Panel11()->minimumSizeHint().width();
  return need.expandedTo(QSize(LeastClientWidth(playerIn, libraryIn, display), 0));
}

void TMasterFrm::CollectSettings(Settings& s, bool& maximised) const {
  maximised = isMaximized();
  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  s.top = g.y();
  s.left = g.x();
  s.width = g.width();
  s.height = g.height();
  s.showAllHints = hintlevel1_->isChecked();
  s.remindToScan = remindToScan1_->isChecked();
  // The restored window spans the library area: its width bounds the saved one as on load.
  s.albPanelWidth = ClampAlbPanelWidth(core_->settings.albPanelWidth, g.width());
  if (shell_) shell_->CollectSettings(s);
}

void TMasterFrm::Timer2Timer() {
  if (closing_ || core_->shutdownStarted()) return;
  bool loaded = false;
  {
    // A session end or a close that comes while the start-up lets events through (a box, a request, the
    // first-run scan) waits for it: the start-up stops at its next step, and the clean-up then finds
    // each list and the store either opened or untouched.
    const RunScope run(*this);
    repaint();
    loaded = core_->LoadLibrary();
    if (loaded && !core_->shuttingDown) {
      if (seams.closeSplash) seams.closeSplash();
      repaint();
      // The player panel's labels flash on a change from now on, not while the start-up fills them.
      if (TCDPanelP* panel = player().CDPanelP1()) panel->EnableFlash();
      core_->FinishStartup();
    }
  }
  // A store file went missing since the creation: the run ends here, writing nothing.
  if (!loaded) close();
}

void TMasterFrm::NavPITimerTimer() {
  core_->OnNavPITimer();
  const int next = core_->NavPIDueInMs();
  if (next >= 0) navPITimer_.start(next);
}

void TMasterFrm::BringToFront() {
  if (seams.closeSplash) seams.closeSplash();
  showNormal();
  raise();
  activateWindow();
}

int64_t TMasterFrm::OnBusMessage(const BusMessage& msg) {
  if (msg.name == kWmInstanceRequest) return core_->OnInstanceRequest(msg.wParam, msg.fields);
  if (msg.name == kWmNavPIRequest) {
    const int64_t answer = core_->OnNavPIRequest(msg.fields);
    // A request that comes while another waits keeps its own delay: the timer runs for the oldest.
    if (answer == 1 && core_->NavPIRequestsTimed() && !navPITimer_.isActive()) {
      navPITimer_.start(core_->NavPIDueInMs());
    }
    return answer;
  }
  if (msg.name == kMsgBringToFront) {
    Trace("bring-to-front");
    BringToFront();
    return 0;
  }
  if (msg.name == kMsgTrackBarSetPos) {
    if (seams.playerIsPlaying && seams.playerIsPlaying() && seams.playerLengthMs && seams.playerPlayFrom) {
      const int64_t ms = TrackBarSeekMs(msg.wParam, seams.playerLengthMs());
      Trace("seek", std::to_string(msg.wParam) + " " + std::to_string(ms));
      seams.playerPlayFrom(ms);
    }
    return 0;
  }
  if (msg.name == kMsgShowMixerWindow) {
    Trace("mixer-window");
    if (seams.showMixerWindow) seams.showMixerWindow();
    return 0;
  }
  return 0;
}

bool TMasterFrm::HoldEnd() {
  if (runs_ > 0) {
    core_->shuttingDown = true;
    // A box or dialog the run waits on is closed (its Cancel), so the run reaches its next test.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      QMetaObject::invokeMethod(modal, &QWidget::close, Qt::QueuedConnection);
    }
    return true;
  }
  return holdEnd && holdEnd();
}

void TMasterFrm::EndRun() {
  if (runs_ > 0 && --runs_ == 0) RunHeldEnd();
}

void TMasterFrm::closeEvent(QCloseEvent* e) {
  if (!closing_ && HoldEnd()) {
    closeHeld_ = true;
    e->ignore();
    return;
  }
  if (!closing_) {
    closing_ = true;
    if (stopBus) stopBus();
    timer2_.stop();
    navPITimer_.stop();
    core_->CloseMain();
  }
  e->accept();
  // The run ends with the main window, whatever other window is still open (the sound control, help,
  // the play list): nothing of them may keep the process, its instance lock and its bus name alive.
  QCoreApplication::quit();
}

void TMasterFrm::EndSession() {
  if (closing_) {
    QCoreApplication::quit();  // the clean-up ran; only the end is left
    return;
  }
  if (HoldEnd()) {
    sessionEndHeld_ = true;
    return;
  }
  closing_ = true;
  if (stopBus) stopBus();
  timer2_.stop();
  navPITimer_.stop();
  core_->EndSession();
  QApplication::quit();
}

void TMasterFrm::RunHeldEnd() {
  if (!sessionEndHeld_ && !closeHeld_) return;
  // From the event loop, once the job's own handlers have returned.
  QTimer::singleShot(0, this, [this] {
    if (sessionEndHeld_) {
      sessionEndHeld_ = closeHeld_ = false;
      EndSession();
    } else if (closeHeld_) {
      closeHeld_ = false;
      close();
    }
  });
}

}  // namespace tw
