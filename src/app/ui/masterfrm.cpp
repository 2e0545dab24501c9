#include "app/ui/masterfrm.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVariant>
#include <algorithm>
#include <cstdlib>

#include "app/library/libraryviews.h"
#include "app/ui/helpwindow.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm_acquire.h"
#include "app/ui/masterfrm_effects.h"
#include "app/ui/masterfrm_player.h"
#include "app/ui/masterfrm_plugins.h"
#include "app/ui/masterfrm_print.h"
#include "app/ui/masterfrm_share.h"
#include "app/ui/masterfrm_shell.h"
#include "app/ui/masterfrm_web.h"
#include "app/ui/programicon.h"
#include "app/ui/splash.h"
#include "app/ui/supportmenu.h"
#include "platform/qt/placement.h"
#include "platform/qt/qtmessagebox.h"
#include "platform/trace.h"

namespace tw {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The help context of a control, kept as its "helpContext" property; 0 when it has none.
int HelpContextOf(QObject* o) {
  return o ? o->property("helpContext").toInt() : 0;
}

int StartupDelayMs() {
  const char* v = std::getenv("TUNEWRIGHT_STARTUP_DELAY_MS");
  const int ms = v ? std::atoi(v) : 0;
  return ms > 0 && ms <= 60000 ? ms : 0;
}

}  // namespace

TMasterFrm::TMasterFrm(const std::string& appDir, std::vector<std::string> commandLineRequests)
    : commandLine_(std::move(commandLineRequests)) {
  setObjectName(QStringLiteral("TMasterFrm"));
  // Every window of the run shows the program's icon unless it brings its own (the sound control).
  QApplication::setWindowIcon(ProgramIcon());
  box_ = std::make_unique<QtMessageBox>(this, [this](int ctx) { ShowHelpTopic(ctx); });
  box_->setFollowActiveWindow(true);
  core_ = std::make_unique<MasterCore>(appDir, *box_);
  setMinimumSize(kMinWindowWidth, kMinWindowHeight);
  setCentralWidget(new QWidget);
  centralWidget()->setObjectName(QStringLiteral("DBPanel"));
  statusPanel_ = new QLabel;
  // The hint panel takes the width the status bar has free, so long hints are not cut early.
  statusPanel_->setMinimumWidth(290);
  QFont bold = statusPanel_->font();
  bold.setBold(true);
  statusPanel_->setFont(bold);
  statusBar()->addWidget(statusPanel_, 1);
  BuildMenus();
  BuildLibrary();  // before the player, which opens a store of its own when nobody else does

  timer2_.setSingleShot(true);
  timer2_.setInterval(100 + StartupDelayMs());
  connect(&timer2_, &QTimer::timeout, this, &TMasterFrm::Timer2Timer);
  navPITimer_.setSingleShot(true);
  navPITimer_.setInterval(200);
  connect(&navPITimer_, &QTimer::timeout, this, &TMasterFrm::NavPITimerTimer);
  drainTimer_.setSingleShot(true);
  connect(&drainTimer_, &QTimer::timeout, this, [this] {
    core_->DrainRequests();
    // Still waiting (a modal dialog is open): look again shortly. A drain that ran out of its slice
    // has posted the next one itself.
    if (!core_->requests().empty() && !core_->MayRunRequests() && core_->startupComplete() &&
        !core_->shuttingDown && !core_->busy()) {
      drainTimer_.start(100);
    }
  });

  core_->ui.postDrain = [this] { drainTimer_.start(0); };
  core_->ui.modalOpen = [] { return QApplication::activeModalWidget() != nullptr; };
  core_->ui.restoreApplication = [this] {
    if (isMinimized()) showNormal();
  };
  core_->ui.showBusy = [this](bool busy) { ShowBusy(busy); };
  core_->ui.closeHelp = [this] {
    if (help_) help_->close();
  };
  core_->ui.showStatus = [this](const std::string& text) { ShowStatus(text); };
  core_->ui.collectSettings = [this](Settings& s, bool& maximised) { CollectSettings(s, maximised); };
  player_ = std::make_unique<TMasterPlayer>(*this);
  effects_ = std::make_unique<TMasterEffects>(*this);
  BuildLayout();
  acquire_ = std::make_unique<TMasterAcquire>(*this);
  plugins_ = std::make_unique<TMasterPlugins>(*this);
  shell_ = std::make_unique<TMasterShell>(*this);
  share_ = std::make_unique<TMasterShare>(*this);
  web_ = std::make_unique<TMasterWeb>(*this, *acquire_);
  print_ = std::make_unique<TMasterPrint>(*this);
  qApp->installEventFilter(this);
}

TMasterFrm::~TMasterFrm() {
  qApp->removeEventFilter(this);
  effects_.reset();
  player_.reset();
}

void TMasterFrm::SetMailWindowFactory(MailWindowFactory factory) {
  share_->SetMailWindowFactory(std::move(factory));
}

void TMasterFrm::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  remindToScan1_ = file->addAction(QStringLiteral("&Remind to scan"), this, &TMasterFrm::Remindtoscan1Click);
  remindToScan1_->setCheckable(true);
  file->addSeparator();
  file->addAction(QStringLiteral("E&xit"), this, &TMasterFrm::Exit1Click);
  AddMainCommand(file->menuAction());

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("View1"));
  QMenu* colors = view->addMenu(QStringLiteral("&Active tab colors..."));
  colors->addAction(QStringLiteral("&Background"), this, &TMasterFrm::Color1Click);
  colors->addAction(QStringLiteral("&Font"), this, &TMasterFrm::Fontcolor1Click);
  AddMainCommand(view->menuAction());

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  help->addAction(QStringLiteral("&Use help cursor"), this, &TMasterFrm::Contextsensitive1Click);
  help->addAction(QStringLiteral("&View help file"), this, &TMasterFrm::Viewhelpfile1Click);
  hintlevel1_ = help->addAction(QStringLiteral("&Show hints"), this, &TMasterFrm::Hintlevel1Click);
  hintlevel1_->setCheckable(true);
  hintlevel1_->setChecked(true);
  help->addAction(QStringLiteral("No &sound?"), this, &TMasterFrm::Nosound1Click);
  support_ = new SupportMenu(this, help, SupportAddresses::FromBuild(),
                             [this](const MsgText& text, MsgDlgType kind, MsgDlgButtons buttons, int context) {
                               return ShowMessageDlg(text, kind, buttons, context);
                             });
  debugMode1_ = help->addAction(QStringLiteral("DEBUG MODE"), this, &TMasterFrm::DEBUGMODE1Click);
  debugMode1_->setCheckable(true);
  debugMode1_->setVisible(false);
  help->addAction(QStringLiteral("&About..."), this, &TMasterFrm::About1Click)
      ->setObjectName(QStringLiteral("About1"));
  AddMainCommand(help->menuAction());
}

int TMasterFrm::ShowMessageDlg(const MsgText& text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext) {
  return core_->ShowMessageDlg(text, kind, buttons, helpContext);
}

namespace {

// The enabled state a control's own rule gave it last; the busy state lies over it.
constexpr char kOwnEnabled[] = "twOwnEnabled";

template <typename Control>
bool OwnEnabled(const Control* c) {
  const QVariant own = c->property(kOwnEnabled);
  return own.isValid() ? own.toBool() : true;
}

template <typename Control>
void Register(std::vector<Control*>& commands, Control* c, bool busy) {
  commands.push_back(c);
  if (!c->property(kOwnEnabled).isValid()) c->setProperty(kOwnEnabled, c->isEnabled());
  if (busy) c->setEnabled(false);
}

template <typename Control>
void ApplyOwnState(const std::vector<Control*>& commands, Control* c, bool enabled, bool busy) {
  c->setProperty(kOwnEnabled, enabled);
  const bool held = busy && std::find(commands.begin(), commands.end(), c) != commands.end();
  c->setEnabled(enabled && !held);
}

}  // namespace

void TMasterFrm::AddMainCommand(QWidget* w) {
  Register(mainWidgets_, w, core_->busy());
}

void TMasterFrm::AddMainCommand(QAction* a) {
  Register(mainActions_, a, core_->busy());
}

void TMasterFrm::SetCommandEnabled(QWidget* w, bool enabled) {
  ApplyOwnState(mainWidgets_, w, enabled, core_->busy());
}

void TMasterFrm::SetCommandEnabled(QAction* a, bool enabled) {
  ApplyOwnState(mainActions_, a, enabled, core_->busy());
}

void TMasterFrm::ShowBusy(bool busy) {
  // At the end each command takes the state its own rule gave it, meanwhile included: the Titles
  // menu stays disabled while no title is selected, Back and PlayNext follow the program.
  for (QWidget* w : mainWidgets_) w->setEnabled(!busy && OwnEnabled(w));
  for (QAction* a : mainActions_) a->setEnabled(!busy && OwnEnabled(a));
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

void TMasterFrm::SetHelpMode(bool on) {
  if (on == helpMode_) return;
  helpMode_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

bool TMasterFrm::TryContextHelp(QObject* sender, bool force) {
  if (!helpMode_ && !force) return false;
  SetHelpMode(false);
  const int context = qobject_cast<QWidget*>(sender) ? HelpContextOf(sender) : 0;
  if (context > 0) ShowHelpTopic(context);
  return true;
}

void TMasterFrm::Contextsensitive1Click() {
  SetHelpMode(true);
}

void TMasterFrm::ShowHelpTopic(int helpContext) {
  if (!help_) help_ = new HelpWindow(this);
  Trace("help", std::to_string(helpContext));
  help_->ShowTopic(helpContext, QApplication::activeModalWidget());
}

void TMasterFrm::Viewhelpfile1Click() {
  ShowHelpTopic(0);
}

void TMasterFrm::Nosound1Click() {
  ShowHelpTopic(23);
}

void TMasterFrm::Hintlevel1Click() {
  core_->settings.showAllHints = hintlevel1_->isChecked();
}

void TMasterFrm::DEBUGMODE1Click() {}  // the action's check is the switch

void TMasterFrm::Remindtoscan1Click() {
  core_->settings.remindToScan = remindToScan1_->isChecked();
}

void TMasterFrm::DebugMsg(const std::string& text) {
  if (debugMode1_->isChecked()) ShowMessageDlg(MsgText::Quote(text), MsgDlgType::Information, kButtonsOK, 0);
  repaint();
}

void TMasterFrm::CenterForm(QWidget* form) const {
  CenterOver(form, this);
  // Once more when it shows: its layout may still change its size.
  CenterWhenShown(form, this);
}

void TMasterFrm::OfferTechSupport(const std::string& text, bool beep) {
  support_->OfferTechSupport(text, beep);
}

void TMasterFrm::Color1Click() {
  Settings& s = core_->settings;
  const Rgb c = RgbFromColorRef(s.tabActiveColor, Settings().tabActiveColor);
  QColorDialog dialog(QColor(c.r, c.g, c.b), this);
  CenterWhenShown(&dialog, this);
  if (ExecDialog(dialog) != QDialog::Accepted) return;
  const QColor chosen = dialog.selectedColor();
  s.tabActiveColor =
      ColorRefFromRgb(Rgb{static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                          static_cast<uint8_t>(chosen.blue())});
  if (seams.applyTabColors) seams.applyTabColors(s.tabActiveColor, s.tabActiveFontColor);
}

void TMasterFrm::Fontcolor1Click() {
  Settings& s = core_->settings;
  const Rgb c = RgbFromColorRef(s.tabActiveFontColor, Settings().tabActiveFontColor);
  QColorDialog dialog(QColor(c.r, c.g, c.b), this);
  CenterWhenShown(&dialog, this);
  if (ExecDialog(dialog) != QDialog::Accepted) return;
  const QColor chosen = dialog.selectedColor();
  s.tabActiveFontColor =
      ColorRefFromRgb(Rgb{static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                          static_cast<uint8_t>(chosen.blue())});
  if (seams.applyTabColors) seams.applyTabColors(s.tabActiveColor, s.tabActiveFontColor);
}

void TMasterFrm::HandleException(const std::exception& e) {
  if (seams.isWaveInputFailure && seams.isWaveInputFailure(e)) {
    if (core_->shutdown.closeWaveInput) {
      try {
        core_->shutdown.closeWaveInput();
      } catch (...) {
      }
    }
    return;
  }
  ShowMessageDlg(MsgText::Own("Application exception:\r\n\r\n").quote(e.what()), MsgDlgType::Error,
                 kButtonsOK, 0);
}

bool TMasterFrm::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    // The hint handler: each hint goes to the status bar's first panel, unless it would hide what
    // the program has just said there (the pointer comes to rest on a control after a drop).
    if (!statusHeld_) statusPanel_->setText(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  if (e->type() == QEvent::Paint && firstPaint_) {
    firstPaint_ = false;
    Trace("first-paint");
  }
  const bool handled = QMainWindow::event(e);
  if (e->type() == QEvent::Resize && library_) {
    // After a resize the active side is refreshed and its grid has the keyboard again.
    try {
      library_->Views().ActiveSideChange();
    } catch (...) {
    }
  }
  return handled;
}

void TMasterFrm::ShowStatus(const std::string& text) {
  statusPanel_->setText(Q(text));
  statusPanel_->repaint();
  statusHeld_ = true;
}

bool TMasterFrm::eventFilter(QObject* watched, QEvent* e) {
  // The user does something else: the hints may take the status line again.
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) statusHeld_ = false;
  // Hints are shown exactly while "Show hints" is checked.
  if (e->type() == QEvent::ToolTip && !core_->settings.showAllHints) return true;
  // In context-help mode a click on a control is a help request (the control's own action does
  // not run); a click on anything but a control ends the mode.
  if (helpMode_ && e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    TryContextHelp(watched, false);
    return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

}  // namespace tw
