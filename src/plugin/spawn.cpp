#include "plugin/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace tw::plugin {

namespace {

[[noreturn]] void Fail(int fd, int err) {
  // Only async-signal-safe calls between fork and exec.
  const ssize_t ignored = ::write(fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

int StartDetached(const std::vector<std::string>& argv, const std::string& folder) {
  if (argv.empty() || argv.front().empty()) return ENOENT;
  // Everything the children need is prepared before the fork.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const char* dir = folder.empty() ? "/" : folder.c_str();

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return err;
  }
  if (middle == 0) {
    ::close(report[0]);
    const pid_t child = ::fork();
    if (child < 0) Fail(report[1], errno);
    if (child > 0) ::_exit(0);
    // A process group of its own: Ctrl+C and the hang-up of the browser's terminal go to the
    // browser's group and do not end the program. It stays in the browser's session, though: Linux
    // schedules each session as a group of its own, and a new session started beside a busy one
    // was seen to get a hundredth of a processor, so that the program took a minute to open.
    ::setpgid(0, 0);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    if (::chdir(dir) != 0) Fail(report[1], errno);
    // The browser's descriptors stay with the browser, its standard input, output and error too:
    // whatever waits for the browser's output to end must not wait for the program. The report
    // pipe is kept above them and closes on exec.
    int rep = report[1];
    if (rep <= STDERR_FILENO) {
      rep = ::fcntl(report[1], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      if (rep < 0) Fail(report[1], errno);
    }
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) Fail(rep, errno);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      if (::dup2(null, fd) < 0) Fail(rep, errno);
    }
    const unsigned keep = static_cast<unsigned>(rep);
    if (keep > 3) ::close_range(3, keep - 1, 0);
    ::close_range(keep + 1, ~0U, 0);
    ::execv(args[0], args.data());
    Fail(rep, errno);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof err)) return err != 0 ? err : ECHILD;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ECHILD;
  return 0;
}

}  // namespace tw::plugin
