#pragma once
// The command line as requests, and the hand-over of those requests to a running instance.
#include <string>
#include <vector>

#include "platform/msgbus.h"

namespace tw {

// Limits of one hand-over; a larger command line is refused with a clear error, never cut.
inline constexpr size_t kMaxHandOverRequests = 1024;

struct CommandLineRequests {
  std::vector<std::string> requests;
  std::string error;  // set when the command line is refused
  bool ok() const { return error.empty(); }
};

// The arguments (after the program's own name) as requests: arguments after the first empty one are
// not counted; a lone request letter "P", "O", "Z" or "M" is joined with the argument after it
// ("P" "/a b.mid" gives "P/a b.mid"); a relative path is made absolute against cwd, both after a
// letter and as a plain argument that names an existing file.
CommandLineRequests RequestsFromArguments(const std::vector<std::string>& args, const std::string& cwd);

enum class HandOverOutcome { BecameInstance, HandedOver, Failed };
struct HandOverResult {
  HandOverOutcome outcome = HandOverOutcome::Failed;
  std::string error;
};

// Claims the main window's endpoint for this process, or hands the requests to the process that owns
// it and waits for its answer. A process that owns the lock but does not listen yet (it is starting)
// or no longer (it is ending) is waited for up to waitMs; after that, or when the owner does not
// answer within answerMs, the hand-over has failed.
HandOverResult HandOverToRunningInstance(BusServer& server, const std::string& busFolder,
                                         const std::vector<std::string>& requests, int waitMs = 10000,
                                         int answerMs = 10000);

}  // namespace tw
