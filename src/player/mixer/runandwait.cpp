#include "player/mixer/runandwait.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

extern char** environ;

namespace tw {

namespace {

int Spawn(const std::vector<std::string>& command, pid_t* pid) {
  if (command.empty() || command.front().empty()) return ENOENT;
  std::vector<char*> argv;
  for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The child starts with default signal handling and an unblocked mask, whatever ours are.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // glibc reports a failed exec (a missing program) as the result of posix_spawnp itself.
  const int rc = posix_spawnp(pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc;
}

bool Reaped(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  return r == pid || (r < 0 && errno == ECHILD);
}

}  // namespace

int RunAndWait(const std::vector<std::string>& command) {
  pid_t pid = 0;
  if (const int rc = Spawn(command, &pid); rc != 0) return rc;

  if (!QCoreApplication::instance()) {
    // No event loop to keep running: a plain wait.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
  }

  QEventLoop loop;
  bool ended = false;
  auto check = [&] {
    if (!ended && Reaped(pid)) {
      ended = true;
      loop.exit(0);
    }
  };
  // A pidfd becomes readable when the process ends: the loop sleeps until then.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  QSocketNotifier* notifier = nullptr;
  QTimer poll;
  if (pidfd >= 0) {
    notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, &loop);
    QObject::connect(notifier, &QSocketNotifier::activated, &loop, check);
  } else {
    // Kernels without pidfd: look twice a second.
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(500);
  }
  check();
  if (!ended) loop.exec();
  delete notifier;
  if (pidfd >= 0) ::close(pidfd);
  // The loop also ends when QCoreApplication::exit tells every loop of the thread to end: a request
  // to quit, which must reach the normal shut-down rather than wait for the other program.
  return ended ? 0 : kRunAndWaitQuit;
}

}  // namespace tw
