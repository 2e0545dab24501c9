#pragma once
// The download run's fetched files on their way into the store. A file is imported once the first
// file of its group has waited the group time, or at once when the group is full, on a thread of
// its own: a file never waits for the next transfer, however long that one takes.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "acquire/webdownload.h"

namespace tw {

// The host as two threads share it: one call at a time, so a result row is never written in the
// middle of another call.
class LockedHost : public IDownloadHost {
 public:
  explicit LockedHost(IDownloadHost& host) : host_(host) {}
  bool TakeNext(QueueRow& row) override;
  void BeginEntry(const QueueRow& row) override;
  void SetStatus(const std::string& text) override;
  std::vector<std::string> AddDownloadedTunes(const std::vector<FetchedTune>& tunes) override;
  void TransferFailed(const std::string& message) override;
  void EntryDone(const QueueRow& row, const std::string& result) override;
  bool ReportIfStored(const QueueRow& row) override;

 private:
  std::mutex mutex_;
  IDownloadHost& host_;
};

class PendingImports {
 public:
  PendingImports(IDownloadHost& host, size_t groupFiles, std::chrono::milliseconds groupTime);
  ~PendingImports();  // ends the import thread; what still waits is discarded
  PendingImports(const PendingImports&) = delete;
  PendingImports& operator=(const PendingImports&) = delete;

  // A fetched file; imported at once when it fills the group.
  void Add(FetchedTune tune);
  // Imports what waits, after an import under way has ended, so that the rows written next come
  // after theirs. Rethrows what ended an import on the import thread.
  void Flush();
  // A file of that link was added in this run (it may wait, be imported, or be stored already).
  bool Fetched(const std::string& link) const;
  // The lowest temporary-file index no waiting or importing file uses.
  size_t FreeIndex() const;
  // The run failed: the waiting files are removed without an import.
  void Discard();

 private:
  void Loop();
  // With the lock held and no import under way: imports what waits, unlocking meanwhile.
  void ImportWaiting(std::unique_lock<std::mutex>& lock);
  void AwaitIdle(std::unique_lock<std::mutex>& lock) {
    cv_.wait(lock, [this] { return !importing_; });
  }
  void RethrowFailure();

  using Clock = std::chrono::steady_clock;
  IDownloadHost& host_;
  size_t groupFiles_;
  std::chrono::milliseconds groupTime_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<FetchedTune> waiting_;
  std::vector<FetchedTune> inFlight_;
  std::set<std::string> fetched_;
  bool importing_ = false;
  bool ending_ = false;
  Clock::time_point due_;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace tw
