#include "app/requestqueue.h"

#include <exception>

namespace tw {

void RequestQueue::PushBatch(const std::vector<std::string>& lines) {
  const uint64_t batch = nextBatch_++;
  int index = 0;
  for (const std::string& line : lines) entries_.push_back(Entry{line, ++index, batch});
}

void RequestQueue::Drain(const std::function<bool()>& mayRun, std::chrono::steady_clock::duration slice) {
  if (running_) return;
  const auto start = std::chrono::steady_clock::now();
  bool first = true;
  while (!entries_.empty() && (!mayRun || mayRun())) {
    if (!first && std::chrono::steady_clock::now() - start >= slice) return;
    first = false;
    Entry e = std::move(entries_.front());
    entries_.pop_front();
    running_ = true;
    bool failed = false;
    std::string failure;
    try {
      if (runner_) runner_(e.request, e.index);
    } catch (const std::exception& ex) {
      failed = true;
      failure = ex.what();
    } catch (...) {
      failed = true;
      failure = "Unknown failure";
    }
    running_ = false;
    if (failed) {
      while (!entries_.empty() && entries_.front().batch == e.batch) entries_.pop_front();
      if (onFailure_) onFailure_(failure);
    }
  }
}

}  // namespace tw
