// Many files in one run. Most of an import's time is the strongest deflate of the tune and the
// store's wait for the disk after each append; reading, measuring and packing the next files on
// worker threads while the calling thread stores the current one overlaps the first, and storing
// the tunes in groups that wait for the disk once shares the second. Only pure work leaves the
// calling thread: nothing there touches the store, the lists or a window.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <thread>
#include <vector>

#include "acquire/importer.h"

namespace tw {

namespace {

// Larger files are prepared when their turn comes, so that the files read ahead stay small in memory.
constexpr int64_t kMaxAheadBytes = 4 * 1024 * 1024;

size_t LookAhead() {
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

bool WorthPreparingAhead(const std::string& fileName) {
  struct stat st;
  return ChooseImportRoad(fileName) == ImportRoad::Midi && ::stat(fileName.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode) && st.st_size <= kMaxAheadBytes;
}

// The results of the open group, told to the caller once the group is on disk.
class GroupResults {
 public:
  GroupResults(IImportStore* store, std::vector<ImportResult>& results,
               const std::function<bool(size_t, const ImportResult&)>& after)
      : store_(store), results_(results), after_(after) {}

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
                     std::chrono::steady_clock::now() - opened_ >= std::chrono::milliseconds(kImportGroupMs));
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
  std::vector<ImportResult>& results_;
  const std::function<bool(size_t, const ImportResult&)>& after_;
  std::vector<ImportResult> waiting_;
  bool open_ = false;
  size_t stored_ = 0;
  std::chrono::steady_clock::time_point opened_;
};

}  // namespace

std::vector<ImportResult> TuneImporter::ImportFiles(
    const std::vector<ImportRequest>& requests,
    const std::function<bool(size_t, const ImportResult&)>& after) {
  std::vector<ImportResult> results;
  std::vector<std::future<PreparedTune>> ahead(requests.size());
  GroupResults group(services_.store, results, after);
  const size_t window = LookAhead();
  size_t launched = 0;
  try {
    for (size_t i = 0; i < requests.size(); ++i) {
      if (ShuttingDown()) break;
      for (; launched < requests.size() && launched < i + window; ++launched) {
        const std::string& file = requests[launched].fileName;
        if (WorthPreparingAhead(file))
          ahead[launched] = std::async(std::launch::async, PrepareTune, file, true);
      }
      const ImportRequest& request = requests[i];
      if (ahead[i].valid() && request.quiet) {
        // A quiet MIDI file asks nothing: it joins the open group.
        group.Begin();
        const TuneInfo info = ResolveNames(request);
        PreparedTune prepared = ahead[i].get();
        group.Add(ImportPrepared(request.fileName, prepared, info, request.quiet, request.checkDuplicates));
        if (group.Full() && !group.Commit()) break;
        continue;
      }
      // Questions, archives and large files go on their own, after the group before them.
      if (!group.Commit()) break;
      if (ahead[i].valid()) {
        const TuneInfo info = ResolveNames(request);
        PreparedTune prepared = ahead[i].get();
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
  // Work still running ahead ends with its futures here; what it prepared is dropped.
  return results;
}

}  // namespace tw
