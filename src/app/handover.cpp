/*
 * Turns the command line into request strings, then either makes this process the owner of the
 * main window's endpoint or sends the strings to its owner. A refused command line yields an error
 * and an empty list, so ok() has to be checked before handing over. The hand-over alternates
 * claiming and sending until one settles the outcome.
 */
#include "app/handover.h"

#include <time.h>
#include <unistd.h>

#include "platform/fileio.h"

namespace tw {

namespace {

bool IsRequestLetter(const std::string& arg) {
  return arg == "P" || arg == "O" || arg == "Z" || arg == "M";
}

std::string Absolute(const std::string& path, const std::string& cwd) {
  if (path.empty() || path.front() == '/') return path;
  return JoinPath(cwd, path);
}

int64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds, rounded down: 2 s and 345678901 ns give 2345.
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

CommandLineRequests RequestsFromArguments(const std::vector<std::string>& args, const std::string& cwd) {
  CommandLineRequests out;
  size_t count = 0;
  while (count < args.size() && !args[count].empty()) ++count;
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    std::string request;
    // A letter in last place has no partner and falls through: a final "O" stays "O" unless cwd
    // holds a file of that name.
    if (IsRequestLetter(args[i]) && i + 1 < count) {
      request = args[i] + Absolute(args[i + 1], cwd);
      ++i;
    } else if (args[i].front() != '/' && FileExists(JoinPath(cwd, args[i]))) {
      request = JoinPath(cwd, args[i]);
    } else {
      request = args[i];
    }
    // Counted after paths are made absolute, so a long cwd uses up the byte limit too.
    bytes += request.size();
    out.requests.push_back(std::move(request));
  }
  if (out.requests.size() > kMaxHandOverRequests) {
    out.error = "too many arguments (" + std::to_string(out.requests.size()) + "; at most " +
                std::to_string(kMaxHandOverRequests) + ")";
  } else if (bytes > kMaxHandOverBytes) {
    out.error = "the arguments are too long (" + std::to_string(bytes) + " bytes; at most " +
                std::to_string(kMaxHandOverBytes) + ")";
  }
  if (!out.ok()) out.requests.clear();
  return out;
}

HandOverResult HandOverToRunningInstance(BusServer& server, const std::string& busFolder,
                                         const std::vector<std::string>& requests, int waitMs, int answerMs) {
  HandOverResult result;
  const int64_t deadline = NowMs() + waitMs;
  for (;;) {
    std::string error;
    // Claimed anew each round, so this process takes over if the owner ends while it waits.
    switch (server.Claim(busFolder, kMainWindowClass, &error)) {
      case BusServer::ClaimResult::Claimed:
        result.outcome = HandOverOutcome::BecameInstance;
        return result;
      case BusServer::ClaimResult::Error:
        result.error = error;
        return result;
      case BusServer::ClaimResult::Taken:
        break;
    }
    BusMessage msg;
    msg.name = kWmInstanceRequest;
    msg.wParam = static_cast<int64_t>(requests.size());
    msg.fields = requests;
    const SendResult sent = BusSend(busFolder, kMainWindowClass, msg, answerMs);
    if (sent.status == SendStatus::Ok) {
      if (sent.answer == 1) {
        result.outcome = HandOverOutcome::HandedOver;
      } else {
        result.error = "the running instance refused the request";
      }
      return result;
    }
    // Only NoEndpoint is retried. The deadline is checked after a send, so even a waitMs of 0 gets
    // one full attempt.
    if (sent.status != SendStatus::NoEndpoint || NowMs() >= deadline) {
      result.error = "no answer from the running instance: " + sent.error;
      return result;
    }
    ::usleep(5000);  // the owner is starting (not listening yet) or ending (lock not yet released)
  }
}

}  // namespace tw
