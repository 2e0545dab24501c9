#pragma once
// An event log for process-level tests: when TUNEWRIGHT_TRACE names a file, the program appends one
// line per milestone ("<wall-clock ms> <pid> <event> <detail>"): start-up done, each request run, the
// session end. Without the variable nothing is written. TUNEWRIGHT_STARTUP_DELAY_MS lengthens the
// pause before the deferred start-up, so a test can reach the program while it is still starting.
#include <string>
#include <string_view>

namespace tw {

void Trace(std::string_view event, std::string_view detail = {});

// True when the event log is written: a caller need not build a detail that nobody reads.
bool TraceOn();

// The detail as the log writes it: one line, whatever it holds. A backslash and the control
// characters become escapes ("\\", "\n", "\r", "\t", "\xHH"; the C1 controls and the Unicode line
// and paragraph separators "\uHHHH"), so that a reader can tell every byte the event carried.
std::string TraceEscape(std::string_view detail);

}  // namespace tw
