#pragma once
// The main window: its creation, show and deferred start-up, both ways it ends, the messages other
// processes send it and the services the rest of the program calls (message box, busy state, context
// help, hints, debug messages, centring, the support offer). Decisions live in MasterCore.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/layout.h"
#include "app/mastercore.h"
#include "app/seams.h"
#include "platform/msgbus.h"
#include "share/mailwindow.h"

class QAction;
class QLabel;
class QMenu;

namespace tw {

class HelpWindow;
class SplashOwner;
class SupportMenu;
class QtMessageBox;
class TMasterEffects;
class TMasterPlayer;
class TLibraryPanel;
class TMasterAcquire;
class TMasterPlugins;
class TMasterShell;
class TMasterShare;
class TMasterWeb;
class TMasterPrint;

class TMasterFrm : public QMainWindow {
  Q_OBJECT
 public:
  TMasterFrm(const std::string& appDir, std::vector<std::string> commandLineRequests);
  ~TMasterFrm() override;

  // The creation steps; false when the program is to end at once with core().exitCode().
  bool FormCreate(const std::string& exePath);
  MasterCore& core() { return *core_; }
  WindowSeams seams;
  // The player: panel, transport, program and play-list window.
  TMasterPlayer& player() { return *player_; }
  // The sound sliders, the mixer window and the visual effects.
  TMasterEffects& effects() { return *effects_; }
  // The library panel: the album and category views, the store and the lists, the editing commands.
  TLibraryPanel* library() { return library_.get(); }
  // Saving, archiving and mailing titles.
  TMasterShare& share() { return *share_; }
  // The maker of the mail window, made once on first use and owned by this window; until it is set
  // the mail commands, the Mail button and the mail request stay hidden or do nothing.
  void SetMailWindowFactory(MailWindowFactory factory);

  // Messages from other processes (the message bus's handler).
  int64_t OnBusMessage(const BusMessage& msg);
  // Stops taking messages once the run is ending (set by the program entry).
  std::function<void()> stopBus;

  // Services.
  int ShowMessageDlg(const MsgText& text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext);
  void BeginBusy() { core_->BeginBusy(); }
  void EndBusy() { core_->EndBusy(); }
  // A control that the busy state disables; at its end the control takes the state last given by
  // SetCommandEnabled (enabled when none was given).
  void AddMainCommand(QWidget* w);
  void AddMainCommand(QAction* a);
  // A control's own rule: the state is shown at once, or, for a main command while busy, at the end
  // of the busy state.
  void SetCommandEnabled(QWidget* w, bool enabled);
  void SetCommandEnabled(QAction* a, bool enabled);
  bool TryContextHelp(QObject* sender, bool force);
  void DebugMsg(const std::string& text);
  void CenterForm(QWidget* form) const;
  void OfferTechSupport(const std::string& text, bool beep);
  void ShowHelpTopic(int helpContext);
  // The application-wide exception handler.
  void HandleException(const std::exception& e);
  // The end of the desktop session: the short clean-up, then the program ends.
  void EndSession();
  // A job that lets events through while it works (a printed report) holds the close and the end of
  // the session: while holdEnd answers true (it then asks the job to stop) they wait, and they run
  // once, in full, after the job has unwound and called RunHeldEnd.
  std::function<bool()> holdEnd;
  void RunHeldEnd();
  // A run that uses the store and the lists while it lets events through (a scan, an import, an
  // archive) holds the close and the end of the session in the same way: a held end sets
  // ShuttingDown, so the run stops at its next test, and the end follows once the last run is over.
  void BeginRun() { ++runs_; }
  void EndRun();
  class RunScope {
   public:
    explicit RunScope(TMasterFrm& frm) : frm_(frm) { frm_.BeginRun(); }
    ~RunScope() { frm_.EndRun(); }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

   private:
    TMasterFrm& frm_;
  };

  // Menu handlers.
  void Exit1Click() { close(); }
  void Contextsensitive1Click();
  void Viewhelpfile1Click();
  void Hintlevel1Click();
  void Nosound1Click();
  void DEBUGMODE1Click();
  void Remindtoscan1Click();
  void Color1Click();
  void Fontcolor1Click();
  void About1Click();

  // Places the player area and the library area with every control in them, the visual-effects
  // panel and the status bar's progress bar (see masterfrm_layout.cpp). Runs on every resize; call
  // it after showing or hiding a part.
  void ArrangeAreas();
  // The visual-effects panel: it becomes a child of the client area, behind the library area, and
  // takes the library area's rectangle on every arrangement. Without this call, a child of the
  // client area named "MusicPanel" is taken.
  void SetMusicPanel(QWidget* panel);
  // What the arrangement is computed from, as the window measures it now.
  std::pair<PlayerAreaInput, LibraryAreaInput> LayoutInputs() const;
  SplashOwner& splashOwner() { return *splash_; }

  bool contextHelpMode() const { return helpMode_; }
  QLabel* statusPanel() const { return statusPanel_; }
  // A text of the program in the status line (a step or the result of an operation). It stays
  // readable until the user presses a key or a mouse button: the hints do not replace it meanwhile.
  void ShowStatus(const std::string& text);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenus();
  void BuildLibrary();
  void BuildLayout();
  void FormShow();
  void ApplySettings();
  // The smallest window that shows the player area's controls and the library's tool row uncut
  // (never below the fixed minimum).
  QSize ControlsMinimum() const;
  void Timer2Timer();
  void NavPITimerTimer();
  void ShowBusy(bool busy);
  void BringToFront();
  void CollectSettings(Settings& s, bool& maximised) const;
  void SetHelpMode(bool on);
  // True when the close or the end of the session must wait for a run or a job (see holdEnd).
  bool HoldEnd();

  std::unique_ptr<QtMessageBox> box_;
  std::unique_ptr<MasterCore> core_;
  QPointer<HelpWindow> help_;  // a child of this window, or of the box it was asked from
  SupportMenu* support_ = nullptr;  // Help > Contact support and the support offer; a child
  std::unique_ptr<TMasterPlayer> player_;
  std::unique_ptr<TMasterEffects> effects_;  // goes before the player whose synthesizer it drives
  std::unique_ptr<TLibraryPanel> library_;   // goes before the core its hooks call
  std::unique_ptr<SplashOwner> splash_;      // goes before the core it asks
  QPointer<QWidget> musicPanel_;
  bool arranging_ = false;
  std::unique_ptr<TMasterAcquire> acquire_;  // imports into the library's store; goes first
  std::unique_ptr<TMasterShell> shell_;      // the desktop commands; fills start-up hooks of the core
  std::unique_ptr<TMasterPlugins> plugins_;  // the browser plug-in manager
  std::unique_ptr<TMasterShare> share_;      // reads the library's store; goes before the import
  std::unique_ptr<TMasterWeb> web_;  // the web window imports through acquire_; goes before it
  std::unique_ptr<TMasterPrint> print_;      // reports on the library's store; goes before it
  std::vector<std::string> commandLine_;
  QTimer timer2_;      // the deferred start-up, 100 ms after the window was shown
  QTimer navPITimer_;  // each plug-in request after start-up, 200 ms after it came
  QTimer drainTimer_;  // requests that wait for a modal dialog to close
  QLabel* statusPanel_ = nullptr;
  bool statusHeld_ = false;  // the status line holds a text of the program (ShowStatus)
  QAction* hintlevel1_ = nullptr;
  QAction* debugMode1_ = nullptr;
  QAction* remindToScan1_ = nullptr;
  std::vector<QWidget*> mainWidgets_;
  std::vector<QAction*> mainActions_;
  bool shown_ = false;
  bool firstPaint_ = true;
  bool helpMode_ = false;
  bool closing_ = false;
  bool closeHeld_ = false;
  bool sessionEndHeld_ = false;
  int runs_ = 0;
  // Arranges the areas on resizes; goes first, so no event of the window's teardown reaches it.
  std::unique_ptr<QObject> areaWatcher_;
};

}  // namespace tw
