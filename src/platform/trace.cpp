#include "platform/trace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tw {

void Trace(std::string_view event, std::string_view detail) {
  static const char* const path = std::getenv("TUNEWRIGHT_TRACE");
  if (!path || !*path) return;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const long long ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  std::string line = std::to_string(ms) + ' ' + std::to_string(::getpid()) + ' ' + std::string(event);
  if (!detail.empty()) {
    line += ' ';
    for (char c : detail) line += (c == '\n' || c == '\r') ? ' ' : c;
  }
  line += '\n';
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());  // one write: lines never mix
  ::close(fd);
}

}  // namespace tw
