#pragma once
// Ends the test process, naming the work under way, when one piece of work runs away: it takes longer
// than only a hang takes, or makes the process's resident memory grow by more than only a runaway
// does. A hang or a runaway would otherwise hold a test until the test command's own timeout, with
// the machine's memory gone meanwhile. The time is scaled by Patience, as every hang guard is.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "patience.h"

namespace tw::testing {

// The process's resident memory, from /proc/self/statm.
inline size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

class RunawayGuard {
 public:
  RunawayGuard() : watcher_([this] { Watch(); }) {}
  ~RunawayGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    watcher_.join();
  }
  RunawayGuard(const RunawayGuard&) = delete;
  RunawayGuard& operator=(const RunawayGuard&) = delete;

  // From now until Disarm, label's work may take timeMs (scaled) and grow the memory by growthBytes.
  void Arm(std::string label, int timeMs, size_t growthBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    label_ = std::move(label);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience(timeMs));
    limitBytes_ = ResidentBytes() + growthBytes;
    armed_ = true;
    changed_.notify_all();
  }
  void Disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ending_) {
      if (armed_) {
        const size_t resident = ResidentBytes();
        const bool late = std::chrono::steady_clock::now() > deadline_;
        if (late || resident > limitBytes_) {
          std::fprintf(
              stderr, "runaway: %s %s\n", label_.c_str(),
              late ? "took longer than only a hang takes" : "took more memory than only a runaway takes");
          std::fflush(stderr);
          std::abort();
        }
      }
      changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool ending_ = false;
  bool armed_ = false;
  std::string label_;
  std::chrono::steady_clock::time_point deadline_;
  size_t limitBytes_ = 0;
  std::thread watcher_;  // last: it starts once the fields above are made
};

}  // namespace tw::testing
