#pragma once
// Running another program while the user interface goes on: RunAndWait starts a program and returns
// when it has ended, running the calling thread's Qt event loop meanwhile. The loop sleeps until the
// program ends or an event arrives, so the wait costs no processor time.
#include <string>
#include <vector>

namespace tw {

// Returned when the application was asked to quit during the wait: the wait is left at once so that
// the normal shut-down runs; the program is left running.
inline constexpr int kRunAndWaitQuit = -1;

// command: the program (looked up in PATH) and its arguments, passed as they are (no shell).
// 0 when the program has ended, whatever its exit status; the errno value when it could not be
// started (ENOENT for a program that does not exist); kRunAndWaitQuit as above.
int RunAndWait(const std::vector<std::string>& command);

}  // namespace tw
