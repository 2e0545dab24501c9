#pragma once
// Requests from the command line, a second instance and the plug-in wait here until the program may
// run them: after start-up, outside a long operation, never inside another request. They run in the
// order they came.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tw {

// What may wait as a whole, in the queue and among the plug-in requests that wait their delay. A
// second start hands over at most 1,024 requests and 256 KiB, and a desktop that opens files starts
// one process for each, handing over one request of one path: 16,384 requests waiting at once are
// more files than anyone opens in one go, and 16 MiB is that many paths of 1 KiB, several times the
// length of real ones. Only a process that floods the bus meets these bounds, and the memory and the
// wait of the second starts behind it stay bounded too.
inline constexpr size_t kMaxQueuedRequests = 16 * 1024;
inline constexpr size_t kMaxQueuedBytes = size_t{16} << 20;

class RequestQueue {
 public:
  // request, its line number within its hand-over (from 1)
  using Runner = std::function<void(const std::string&, int)>;
  // Told the failure's text when a request throws; the rest of that hand-over is dropped.
  using FailureHandler = std::function<void(const std::string&)>;

  void SetRunner(Runner r) { runner_ = std::move(r); }
  void SetFailureHandler(FailureHandler f) { onFailure_ = std::move(f); }

  // Queues the lines of one hand-over (or a single request) as one batch.
  void PushBatch(const std::vector<std::string>& lines);
  // The text bytes of the requests that wait.
  size_t bytes() const { return bytes_; }
  // Runs queued requests in order for as long as mayRun() holds, and starts no further request once
  // slice has passed, so that the caller can serve the event loop (and the bus) in between. A call
  // made while a request runs (from inside it) returns at once; the outer call goes on with the queue.
  void Drain(const std::function<bool()>& mayRun,
             std::chrono::steady_clock::duration slice = std::chrono::steady_clock::duration::max());

  // Forgets every queued request (a run that ends before they may run).
  void Clear();
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool running() const { return running_; }

 private:
  struct Entry {
    std::string request;
    int index = 0;
    uint64_t batch = 0;
  };
  std::deque<Entry> entries_;
  Runner runner_;
  FailureHandler onFailure_;
  size_t bytes_ = 0;
  // The most bytes that waited since the queue was last empty.
  size_t peakBytes_ = 0;
  uint64_t nextBatch_ = 1;
  bool running_ = false;
};

}  // namespace tw
