#pragma once
// The headless half of the main window: paths and work folders, the library test, settings, the
// deferred start-up's order, the request queue and both shut-down paths. The window (app/ui) shows
// and paints; everything that decides what happens and in which order lives here, so it is tested
// without a display.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/msgtext.h"
#include "app/requestqueue.h"
#include "app/seams.h"
#include "app/settings.h"
#include "platform/messagebox.h"

namespace tw {

struct AppPaths {
  std::string appDir;  // with a trailing "/"
  std::string tempTuneDir, tempZipsDir, tempMailDir, tempTrashDir, backUpDir;
  std::string iniFileName;
  std::string lastPlayListFile;
  std::string internalMidiFile;  // the played copy, deleted at the end of the run
  static AppPaths For(const std::string& appDir);
};

inline constexpr const char* kAppTitle = "Tunewright";
// A plug-in request runs this long after it came, outside the message that brought it.
inline constexpr std::chrono::milliseconds kNavPIDelay{200};
// Exit status when the library folder is incomplete, damaged, held by another process or read-only.
inline constexpr int kExitLibraryIncomplete = 3;

// What the core needs from the window.
struct UiSeams {
  std::function<void(Settings&, bool& maximised)> collectSettings;  // geometry and checks, before writing
  std::function<void()> postDrain;  // run DrainRequests soon, from the event loop
  std::function<bool()> modalOpen;  // a modal dialog is open: requests wait
  std::function<void()> restoreApplication;
  std::function<void(bool busy)> showBusy;
  std::function<void()> closeHelp;
  std::function<void(const std::string&)> showStatus;
};

// "TW_TrackBar_SetPos": the position to seek to for wParam thousandths of a title of lengthMs; wParam
// is clamped to 0..1000 and the product taken in 64 bits, so no value a peer sends can overflow it.
int64_t TrackBarSeekMs(int64_t wParam, int64_t lengthMs);

class MasterCore {
 public:
  MasterCore(const std::string& appDir, IMessageBox& box);

  StartupSeams startup;
  ShutdownSeams shutdown;
  UiSeams ui;

  const AppPaths& paths() const { return paths_; }

  // The creation steps that touch no window: the first-run test, the library test, the document
  // class and the work folders. False when the library is incomplete: the program says so and ends
  // with exitCode(), having touched no file.
  bool Create(const std::string& exePath, std::vector<std::string> commandLineRequests);
  void ReadSettingsFile();
  // The loading steps of the deferred start-up. False when a store file went missing since Create.
  bool LoadLibrary();
  // The end of the deferred start-up: the first request, the last program, the first-run offers, then
  // the requests that came meanwhile.
  void FinishStartup();

  // WM_INSTANCE_REQUEST: restores the application; queues the lines; answers 1 (taken), 0 when
  // refused (shutting down, more than one hand-over may hold, or more than fit beside the requests
  // that wait).
  int64_t OnInstanceRequest(int64_t count, const std::vector<std::string>& lines);
  // WM_NAVPI_REQUEST: the request waits its kNavPIDelay (or, before the start-up is done, its end);
  // answers 1 (taken), 0 when refused, as OnInstanceRequest refuses.
  int64_t OnNavPIRequest(const std::vector<std::string>& fields);
  // The plug-in requests taken wait on the caller's timer (NavPIDueInMs), not on the start-up.
  bool NavPIRequestsTimed() const { return startupDone && !shuttingDown; }
  // Milliseconds until the oldest waiting plug-in request is due; -1 when none waits.
  int NavPIDueInMs() const;
  // The plug-in timer's tick: every plug-in request whose delay has passed joins the request queue,
  // in the order they came.
  void OnNavPITimer();
  // A plug-in request with some text waits: the start-up shows no splash.
  bool NavPIRequestWaiting() const;
  // Runs the requests that may run now; with a window, leaves the rest to its event loop, which
  // comes back for them as long as a modal dialog holds them.
  void DrainRequests();
  bool MayRunRequests() const;

  void BeginBusy();
  void EndBusy();
  bool busy() const { return busy_; }

  int ShowMessageDlg(const MsgText& text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext);
  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext) {
    return ShowMessageDlg(MsgText::Quote(text), kind, buttons, helpContext);
  }

  // Closing the main window. Runs once; a later call, or one after EndSession, does nothing.
  void CloseMain();
  // The end of the desktop session (SIGTERM, SIGHUP, the session manager): the short clean-up, once.
  void EndSession();
  bool shutdownStarted() const { return shutdownStarted_; }

  // State read by the other parts of the program.
  Settings settings;
  bool firstRun = false;
  bool startupDone = false;
  bool shuttingDown = false;
  bool closeQuietly = false;
  bool requestHandled = false;
  std::optional<std::vector<std::string>> progList;  // the program: tune keys as decimal text
  int progIndex = -1;
  bool progActive = false;
  const std::vector<std::string>& commandLineRequests() const { return commandLine_; }
  int exitCode() const { return exitCode_; }
  bool startupComplete() const { return startupComplete_; }
  RequestQueue& requests() { return queue_; }
  // The clock of the plug-in requests' delay (tests); empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> clock;

 private:
  bool LibraryComplete();
  std::string LibraryRefusal() const;
  // Reports why the library cannot be used and ends the run with kExitLibraryIncomplete; false.
  bool Refuse(const std::string& what);
  void RemoveSaveLeftovers();
  void MakeWorkFolders(const std::string& exePath);
  void RunRequest(const std::string& request, int index);
  // A hand-over larger than one may be, or one that does not fit beside the requests that wait:
  // logged as refused; true.
  bool RefuseHandOver(const char* message, const std::vector<std::string>& fields) const;
  std::chrono::steady_clock::time_point Now() const;
  void LoadLastProgram();
  void FirstRunOffers();
  void SaveLoadedLists();
  void FinishAll();
  void WriteSettingsFile();
  void WriteProgramFile();

  AppPaths paths_;
  IMessageBox& box_;
  RequestQueue queue_;
  struct PendingNavPI {
    std::string request;
    std::chrono::steady_clock::time_point due;
  };
  // Every plug-in request that came and has not joined queue_ yet, oldest first.
  std::deque<PendingNavPI> navPI_;
  size_t navPIBytes_ = 0;  // the text bytes of navPI_
  std::vector<std::string> commandLine_;
  bool artistsLoaded_ = false, categoriesLoaded_ = false, storeOpen_ = false, albumsLoaded_ = false;
  bool libraryFailed_ = false;
  bool settingsRead_ = false;       // a run that ends before reading them must not write defaults
  bool libraryRead_ = false;        // nor write settings for a library it never opened
  std::string settingsUnusable_;    // why the settings file could not be read; it is then not written
  bool programConsidered_ = false;  // nor drop a saved program it never loaded
  bool startupComplete_ = false;
  bool busy_ = false;
  bool shutdownStarted_ = false;
  int modalDepth_ = 0;
  int exitCode_ = 0;
};

}  // namespace tw
