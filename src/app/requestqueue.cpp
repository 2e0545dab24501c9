#include "app/requestqueue.h"

#include <algorithm>
#include <exception>

#include "platform/heaproom.h"

namespace tw {

namespace {

// A queue that held this much gives its freed memory back to the system once it is empty: a flood
// of requests must not leave the program as large as it made it.
constexpr size_t kTrimAfterBytes = size_t{1} << 20;

}  // namespace

void RequestQueue::PushBatch(const std::vector<std::string>& lines) {
  const uint64_t batch = nextBatch_++;
  int index = 0;
  for (const std::string& line : lines) {
    entries_.push_back(Entry{line, ++index, batch});
    bytes_ += line.size();
  }
  peakBytes_ = std::max(peakBytes_, bytes_);
}

void RequestQueue::Clear() {
  entries_ = {};
  bytes_ = 0;
  if (peakBytes_ >= kTrimAfterBytes) TrimHeap();
  peakBytes_ = 0;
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
    bytes_ -= e.request.size();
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
      while (!entries_.empty() && entries_.front().batch == e.batch) {
        bytes_ -= entries_.front().request.size();
        entries_.pop_front();
      }
    }
    if (entries_.empty()) Clear();
    if (failed && onFailure_) onFailure_(failure);
  }
}

}  // namespace tw
