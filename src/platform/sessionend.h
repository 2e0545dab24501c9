#pragma once
// The end of the desktop session reaches the program as SIGTERM or SIGHUP. The signal handler only
// writes the signal number into a pipe; the event loop watches the pipe's reading end and runs the
// session-end clean-up on its own thread.
#include <string>

namespace tw {

class SessionEndSignals {
 public:
  // Installs the handlers for SIGTERM and SIGHUP; returns the pipe's non-blocking reading end, or
  // -1 (with error) when the pipe or a handler cannot be set up. Installing twice returns the same fd.
  static int Install(std::string* error = nullptr);
  // Empties the pipe; returns the last signal number read, 0 when none was pending.
  static int Drain();
  // Whether a signal is waiting in the pipe; reads nothing. The start-up asks it between its steps,
  // before an event loop runs that would hand the signal to the watcher.
  static bool Pending();
};

}  // namespace tw
