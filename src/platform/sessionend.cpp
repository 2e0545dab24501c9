/*
 * Carries SIGTERM and SIGHUP from a signal handler to ordinary code through a pipe held in a
 * file-wide variable. Install makes the pipe before it sets the handlers, since a handler writes
 * to it at once; Pending looks into the pipe and Drain empties it.
 */
#include "platform/sessionend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tw {

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void OnSessionSignal(int signo) {
  // The handler may interrupt code that is about to read errno, and write can change it.
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(signo);
  // A full pipe already holds a pending signal; losing this byte loses nothing.
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
  errno = saved;
}

}  // namespace

int SessionEndSignals::Install(std::string* error) {
  if (g_pipe[0] >= 0) return g_pipe[0];
  // Non-blocking, so the handler cannot hang on a full pipe and Drain's last read returns instead
  // of waiting.
  if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    g_pipe[0] = g_pipe[1] = -1;
    return -1;
  }
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSessionSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int signo : {SIGTERM, SIGHUP}) {
    if (::sigaction(signo, &sa, nullptr) != 0) {
      if (error) *error = std::string("sigaction: ") + std::strerror(errno);
      return -1;
    }
  }
  return g_pipe[0];
}

int SessionEndSignals::Drain() {
  if (g_pipe[0] < 0) return 0;
  int last = 0;
  unsigned char buf[16];
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
    if (n > 0) {
      // Later bytes replace earlier ones: SIGHUP followed by SIGTERM returns SIGTERM.
      last = buf[n - 1];
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return last;
  }
}

bool SessionEndSignals::Pending() {
  if (g_pipe[0] < 0) return false;
  pollfd p{g_pipe[0], POLLIN, 0};
  int n;
  // SA_RESTART does not cover poll, so an interrupted call is repeated here.
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & POLLIN);
}

}  // namespace tw
