/*
 * Gathers fetched files into groups and hands each group to the host in one call. The adding
 * thread does this when a group fills or is flushed, the import thread when the group's time is
 * up. One mutex guards the lists and flags; it is released while the host works, and importing_
 * then keeps a second import from starting. An exception from an import is kept in failure_, ends
 * the import thread and is rethrown by later calls to Add and Flush. LockedHost serialises the
 * host calls with a mutex of its own.
 */
#include "acquire/pendingimports.h"

#include <algorithm>
#include <cstdio>

namespace tw {

namespace {

// The import names the file it read, a temporary one; the user knows the file by its link.
std::string NameTheLink(const std::string& result, const FetchedTune& tune) {
  // With fileName "/tmp/3.mid" and link "L", "/tmp/3.mid is damaged" becomes "L is damaged".
  if (!result.starts_with(tune.fileName)) return result;
  return tune.row.link + result.substr(tune.fileName.size());
}

void RemoveFiles(const std::vector<FetchedTune>& tunes) {
  for (const FetchedTune& t : tunes) std::remove(t.fileName.c_str());
}

}  // namespace

bool LockedHost::TakeNext(QueueRow& row) {
  std::lock_guard<std::mutex> lock(mutex_);
  return host_.TakeNext(row);
}

void LockedHost::BeginEntry(const QueueRow& row) {
  std::lock_guard<std::mutex> lock(mutex_);
  host_.BeginEntry(row);
}

void LockedHost::SetStatus(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  host_.SetStatus(text);
}

std::vector<std::string> LockedHost::AddDownloadedTunes(const std::vector<FetchedTune>& tunes) {
  std::lock_guard<std::mutex> lock(mutex_);
  return host_.AddDownloadedTunes(tunes);
}

void LockedHost::TransferFailed(const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  host_.TransferFailed(message);
}

void LockedHost::EntryDone(const QueueRow& row, const std::string& result) {
  std::lock_guard<std::mutex> lock(mutex_);
  host_.EntryDone(row, result);
}

bool LockedHost::ReportIfStored(const QueueRow& row) {
  std::lock_guard<std::mutex> lock(mutex_);
  return host_.ReportIfStored(row);
}

PendingImports::PendingImports(IDownloadHost& host, size_t groupFiles, std::chrono::milliseconds groupTime)
    : host_(host), groupFiles_(std::max<size_t>(groupFiles, 1)), groupTime_(groupTime) {
  thread_ = std::thread([this] { Loop(); });
}

PendingImports::~PendingImports() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  cv_.notify_all();
  thread_.join();
  // Needs no lock: the join has ended the only other thread that takes from waiting_.
  RemoveFiles(waiting_);
}

void PendingImports::Add(FetchedTune tune) {
  std::unique_lock<std::mutex> lock(mutex_);
  RethrowFailure();
  // Only a group's first file sets the deadline: with a group time of 500 ms, files added at 0 and
  // 400 ms are both due at 500.
  if (waiting_.empty()) due_ = Clock::now() + groupTime_;
  fetched_.insert(tune.row.link);
  waiting_.push_back(std::move(tune));
  if (waiting_.size() >= groupFiles_) {
    // The wait releases the mutex, so the import thread may take this group or fail meanwhile;
    // both are checked again afterwards.
    AwaitIdle(lock);
    RethrowFailure();
    if (!waiting_.empty()) ImportWaiting(lock);
    return;
  }
  cv_.notify_all();
}

void PendingImports::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  AwaitIdle(lock);
  RethrowFailure();
  if (!waiting_.empty()) ImportWaiting(lock);
}

bool PendingImports::Fetched(const std::string& link) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fetched_.count(link) > 0;
}

size_t PendingImports::FreeIndex() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t index = 0;; ++index) {
    auto uses = [&](const FetchedTune& t) { return t.index == index; };
    if (std::none_of(waiting_.begin(), waiting_.end(), uses) && std::none_of(inFlight_.begin(), inFlight_.end(), uses))
      return index;
  }
}

void PendingImports::Discard() {
  std::unique_lock<std::mutex> lock(mutex_);
  AwaitIdle(lock);
  RemoveFiles(waiting_);
  waiting_.clear();
}

void PendingImports::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void PendingImports::ImportWaiting(std::unique_lock<std::mutex>& lock) {
  importing_ = true;
  // inFlight_ is empty here, so the swap leaves waiting_ free for a new group while the mutex is
  // released.
  inFlight_.swap(waiting_);
  lock.unlock();
  std::exception_ptr failure;
  try {
    std::vector<std::string> results = host_.AddDownloadedTunes(inFlight_);
    // Removed now, so that the next import's renames do not wait for the file system to flush them.
    RemoveFiles(inFlight_);
    // A host that returns too few results gives the remaining rows an empty text.
    results.resize(inFlight_.size());
    for (size_t i = 0; i < inFlight_.size(); ++i) host_.EntryDone(inFlight_[i].row, NameTheLink(results[i], inFlight_[i]));
  } catch (...) {
    RemoveFiles(inFlight_);
    failure = std::current_exception();
  }
  lock.lock();
  // Cleared only now, after the files are removed, so FreeIndex cannot hand out an index still in
  // use.
  inFlight_.clear();
  importing_ = false;
  cv_.notify_all();
  if (failure) {
    failure_ = failure;
    std::rethrow_exception(failure);
  }
}

void PendingImports::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!ending_ && !failure_) {
    if (waiting_.empty() || importing_) {
      cv_.wait(lock);
    } else if (Clock::now() < due_) {
      cv_.wait_until(lock, due_);
    } else {
      try {
        ImportWaiting(lock);
      } catch (...) {
        // Kept in failure_; the run meets it at its next step.
      }
    }
  }
}

}  // namespace tw
