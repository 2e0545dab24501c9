// The program entry: hand the command line to a running instance, or become the instance.
#include <unistd.h>

#include <QSessionManager>
#include <QSocketNotifier>
#include <climits>
#include <csignal>
#include <iostream>

#include "app/handover.h"
#include "app/ui/application.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_mail.h"
#include "platform/appdir.h"
#include "platform/desktopfiles.h"
#include "platform/msgbus.h"
#include "platform/qt/buspump.h"
#include "platform/qt/qtmessagebox.h"
#include "platform/sessionend.h"
#include "platform/trace.h"

namespace {

std::string CurrentDir() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

std::string ExecutablePath(const char* argv0) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(argv0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tw;
  Trace("process-start");
  // A file-size limit (ulimit -f) makes a write fail with its error, which the program reports, instead
  // of ending the process in the middle of an import or a save.
  ::signal(SIGXFSZ, SIG_IGN);
  // A refused start is told in a box as well as on stderr: a start from the desktop or the browser has
  // no terminal to read it on.
  std::unique_ptr<TwApplication> app;
  const auto refuse = [&](const std::string& text, int status) {
    std::cerr << "tunewright: " << text << "\n";
    if (!app) app = std::make_unique<TwApplication>(argc, argv);
    QtMessageBox box(nullptr, {});
    box.ShowMessageDlg(text, MsgDlgType::Error, kButtonsOK, 0);
    return status;
  };
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLineRequests cmd = RequestsFromArguments(args, CurrentDir());
  if (!cmd.ok()) return refuse("The command line cannot be taken: " + cmd.error + ".", 2);
  // Before anything else: a second start touches no setting, store or work folder.
  BusServer bus;
  const std::string busFolder = BusFolder();
  const HandOverResult handOver = HandOverToRunningInstance(bus, busFolder, cmd.requests);
  if (handOver.outcome == HandOverOutcome::HandedOver) return 0;
  if (handOver.outcome == HandOverOutcome::Failed) {
    return refuse("The hand-over to the running Tunewright failed: " + handOver.error + ".", 2);
  }

  // From here on this process writes (the library folder, the desktop entries, the work folders): a
  // session end no longer ends it where it stands. The signal waits in the pipe; the start-up ends at
  // its next step, with the clean-up of whatever it had opened.
  std::string error;
  const int signalFd = SessionEndSignals::Install(&error);
  if (signalFd < 0) std::cerr << "tunewright: " << error << "\n";

  app = std::make_unique<TwApplication>(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tunewright"));
  // The main window's close ends the run (TMasterFrm::closeEvent), not the last window's.
  QApplication::setQuitOnLastWindowClosed(false);

  const std::string appDir = ResolveAppDir();
  // Refused as any library that cannot be used.
  if (!EnsureLibraryFolder(appDir, &error)) return refuse(error, kExitLibraryIncomplete);

  TMasterFrm frm(appDir, cmd.requests);
  frm.SetMailWindowFactory(MakeMailWindowFactory(frm));
  app->onException = [&frm](const std::exception& e) { frm.HandleException(e); };
  // Between the steps below no event loop runs, so a session end is looked for in the pipe itself.
  const auto ended = [&frm] {
    if (SessionEndSignals::Pending() && SessionEndSignals::Drain() != 0) frm.EndSession();
    return frm.core().shutdownStarted();
  };
  if (ended()) return 0;
  if (!frm.FormCreate(ExecutablePath(argv[0]))) return frm.core().exitCode();
  if (ended()) {
    WaitForDesktopTools(2000);
    return frm.core().exitCode();
  }

  bus.SetHandler([&frm](const BusMessage& msg) { return frm.OnBusMessage(msg); });
  BusPump pump(bus);
  frm.stopBus = [&] {
    bus.StopListening();  // the lock stays ours until the process ends, so no second owner starts
    pump.Sync();
  };

  std::unique_ptr<QSocketNotifier> sessionEnd;
  if (signalFd >= 0) {
    sessionEnd = std::make_unique<QSocketNotifier>(signalFd, QSocketNotifier::Read);
    QObject::connect(sessionEnd.get(), &QSocketNotifier::activated, [&frm] {
      if (SessionEndSignals::Drain() != 0) frm.EndSession();
    });
  }
  QObject::connect(app.get(), &QGuiApplication::commitDataRequest, [&frm](QSessionManager&) { frm.EndSession(); });

  frm.show();
  // Showing the splash lets events through: a session end may have ended the run already, and its
  // quit, asked for before the event loop ran, would be lost.
  const int rc = ended() ? 0 : app->exec();
  // A desktop cache tool started by this run gets a moment to finish its update.
  WaitForDesktopTools(2000);
  return rc != 0 ? rc : frm.core().exitCode();
}
