/*
 * Appends one line per event to the file named by an environment variable, and does nothing when
 * that is unset or empty. Trace joins time, process id, event and detail after TraceEscape has
 * removed whatever could break the line. No descriptor is kept between calls.
 */
#include "platform/trace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tw {

std::string TraceEscape(std::string_view detail) {
  std::string out;
  out.reserve(detail.size());
  char hex[8];
  for (size_t i = 0; i < detail.size(); ++i) {
    const auto c = static_cast<unsigned char>(detail[i]);
    // Doubled, so that a backslash in the text can't be mistaken for the start of an escape.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else if (c == 0xC2 && i + 1 < detail.size() && static_cast<unsigned char>(detail[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(detail[i + 1]) <= 0x9F) {
      // U+0080..U+009F in UTF-8; NEL among them ends a line for many readers.
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned char>(detail[i + 1]));
      out += hex;
      ++i;
    } else if (c == 0xE2 && i + 2 < detail.size() && static_cast<unsigned char>(detail[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(detail[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(detail[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(detail[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

const char* TracePath() {
  // Read once, at the first call; later changes to the environment have no effect.
  static const char* const path = std::getenv("TUNEWRIGHT_TRACE");
  return path && *path ? path : nullptr;
}

}  // namespace

bool TraceOn() {
  return TracePath() != nullptr;
}

void Trace(std::string_view event, std::string_view detail) {
  const char* const path = TracePath();
  if (!path) return;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const long long ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  std::string line = std::to_string(ms) + ' ' + std::to_string(::getpid()) + ' ' + TraceEscape(event);
  if (!detail.empty()) line += ' ' + TraceEscape(detail);
  line += '\n';
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // A trace that can't be written is dropped silently, so tracing doesn't disturb the caller.
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());  // one write: lines never mix
  ::close(fd);
}

}  // namespace tw
