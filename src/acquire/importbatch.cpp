// Many files in one run. Most of an import's time is the strongest deflate of the tune and the
// store's wait for the disk after each append; reading, measuring and packing the next files on
// worker threads while the calling thread stores the current one overlaps the first, and storing
// the tunes in groups that wait for the disk once shares the second. Only pure work leaves the
// calling thread: nothing there touches the store, the lists or a window.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "acquire/importer.h"

namespace tw {

namespace {

// Larger files are prepared when their turn comes, so that the files read ahead stay small in memory.
constexpr int64_t kMaxAheadBytes = 4 * 1024 * 1024;
// How far ahead of the file being stored the workers may prepare, in files per worker.
constexpr size_t kAheadPerWorker = 4;

bool WorthPreparingAhead(const std::string& fileName) {
  struct stat st;
  return ChooseImportRoad(fileName) == ImportRoad::Midi && ::stat(fileName.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode) && st.st_size <= kMaxAheadBytes;
}

// Workers that prepare the files ahead of the calling thread, in order, at most a window of files
// ahead of the one it takes, into a ring of that many slots. A worker that finished one file takes
// the next at once, so one large file does not hold the others up.
class AheadPool {
 public:
  explicit AheadPool(const std::vector<ImportRequest>& requests) : requests_(requests) {
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    slots_.resize(workers * kAheadPerWorker);
    for (unsigned t = 0; t < workers; ++t) workers_.emplace_back([this] { Work(); });
  }
  ~AheadPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  AheadPool(const AheadPool&) = delete;
  AheadPool& operator=(const AheadPool&) = delete;

  // File i prepared, or false when it is to be imported the ordinary way. Called for i = 0, 1, ...
  bool Take(size_t i, PreparedTune& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    taking_ = i;
    changed_.notify_all();
    Slot& slot = slots_[i % slots_.size()];
    changed_.wait(lock, [&] { return slot.state != Slot::Empty; });
    const bool ready = slot.state == Slot::Ready;
    if (ready) out = std::move(slot.tune);
    slot = Slot{};
    return ready;
  }

 private:
  struct Slot {
    enum State { Empty, Ready, Skipped } state = Empty;
    PreparedTune tune;
  };

  void Work() {
    for (;;) {
      size_t k = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock,
                      [&] { return quit_ || (next_ < requests_.size() && next_ < taking_ + slots_.size()); });
        if (quit_) return;
        k = next_++;
      }
      Slot done;
      done.state = Slot::Skipped;
      try {
        if (WorthPreparingAhead(requests_[k].fileName)) {
          done.tune = PrepareTune(requests_[k].fileName, true);
          done.state = Slot::Ready;
        }
      } catch (...) {
        // Prepared again on the calling thread, where a failure has someone to go to.
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_[k % slots_.size()] = std::move(done);
      }
      changed_.notify_all();
    }
  }

  const std::vector<ImportRequest>& requests_;
  std::vector<Slot> slots_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t taking_ = 0;
  bool quit_ = false;
};

// The results of the open group, told to the caller once the group is on disk.
class GroupResults {
 public:
  GroupResults(IImportStore* store, std::chrono::milliseconds openFor, std::vector<ImportResult>& results,
               const std::function<bool(size_t, const ImportResult&)>& after)
      : store_(store), openFor_(openFor), results_(results), after_(after) {}

  void Begin() {
    if (open_ || !store_) return;
    store_->BeginGroup();
    open_ = true;
    stored_ = 0;
    opened_ = std::chrono::steady_clock::now();
  }
  void Add(ImportResult result) {
    if (result.ok()) ++stored_;
    waiting_.push_back(std::move(result));
  }
  bool Full() const {
    return open_ && (stored_ >= kImportGroupSize ||
                     std::chrono::steady_clock::now() - opened_ >= openFor_);
  }
  // Commits the open group and tells its results; false once the caller wants no more.
  bool Commit() {
    if (open_) {
      open_ = false;
      try {
        store_->CommitGroup();
      } catch (const std::exception& e) {
        for (ImportResult& r : waiting_) {
          if (!r.ok()) continue;
          r.text = kImportStoreFailedPrefix + std::string(e.what());
          r.keys.clear();
        }
      }
    }
    bool go = true;
    for (ImportResult& r : waiting_) {
      results_.push_back(std::move(r));
      if (go && after_ && !after_(results_.size() - 1, results_.back())) go = false;
    }
    waiting_.clear();
    return go;
  }

 private:
  IImportStore* store_;
  std::chrono::milliseconds openFor_;
  std::vector<ImportResult>& results_;
  const std::function<bool(size_t, const ImportResult&)>& after_;
  std::vector<ImportResult> waiting_;
  bool open_ = false;
  size_t stored_ = 0;
  std::chrono::steady_clock::time_point opened_;
};

// Whether ImportPrepared will store or refuse the prepared file without a question; the questions
// are its own, asked only when not quiet.
bool AsksNothing(const PreparedTune& t, const ImportRequest& request, const IImportStore* store) {
  if (request.quiet) return true;
  if (t.kind == 0) return false;  // not a MIDI file: told in a box
  if (!t.read || t.kind < 0 || t.size < 6) return true;
  if (t.seconds == -1) return false;  // corrupted: add it anyway?
  int32_t key = 0;
  return !(request.checkDuplicates && store && store->FindByOrigin(request.origin, key));
}

}  // namespace

std::vector<ImportResult> TuneImporter::ImportFiles(
    const std::vector<ImportRequest>& requests,
    const std::function<bool(size_t, const ImportResult&)>& after) {
  std::vector<ImportResult> results;
  GroupResults group(services_.store, services_.groupTime, results, after);
  AheadPool ahead(requests);
  try {
    for (size_t i = 0; i < requests.size(); ++i) {
      if (ShuttingDown()) break;
      const ImportRequest& request = requests[i];
      PreparedTune prepared;
      const bool ready = ahead.Take(i, prepared);
      if (ready && AsksNothing(prepared, request, services_.store)) {
        // A MIDI file that asks nothing joins the open group: no box may run events while it is open.
        group.Begin();
        const TuneInfo info = ResolveNames(request);
        group.Add(ImportPrepared(request.fileName, prepared, info, request.quiet, request.checkDuplicates));
        if (group.Full() && !group.Commit()) break;
        continue;
      }
      // Questions, archives and large files go on their own, after the group before them.
      if (!group.Commit()) break;
      if (ready) {
        const TuneInfo info = ResolveNames(request);
        group.Add(ImportPrepared(request.fileName, prepared, info, request.quiet, request.checkDuplicates));
      } else {
        group.Add(ImportFile(request));
      }
      if (!group.Commit()) break;
    }
    group.Commit();
  } catch (...) {
    group.Commit();  // what was stored before the failure stays stored
    throw;
  }
  // Workers still preparing end with the pool; what they prepared is dropped.
  return results;
}

}  // namespace tw
