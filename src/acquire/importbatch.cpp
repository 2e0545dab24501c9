// Many files in one run. Most of an import's time is the strongest deflate of the tune and the
// store's wait for the disk after each append; reading, measuring and packing the next files on
// worker threads while the calling thread stores the current one overlaps the two. Only pure work
// leaves the calling thread: nothing there touches the store, the lists or a window.
#include <sys/stat.h>

#include <algorithm>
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

}  // namespace

std::vector<ImportResult> TuneImporter::ImportFiles(
    const std::vector<ImportRequest>& requests,
    const std::function<bool(size_t, const ImportResult&)>& after) {
  std::vector<ImportResult> results;
  std::vector<std::future<PreparedTune>> ahead(requests.size());
  const size_t window = LookAhead();
  size_t launched = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    if (ShuttingDown()) break;
    for (; launched < requests.size() && launched < i + window; ++launched) {
      const std::string& file = requests[launched].fileName;
      if (WorthPreparingAhead(file))
        ahead[launched] = std::async(std::launch::async, PrepareTune, file, true);
    }
    const ImportRequest& request = requests[i];
    if (ahead[i].valid()) {
      const TuneInfo info = ResolveNames(request);
      PreparedTune prepared = ahead[i].get();
      results.push_back(
          ImportPrepared(request.fileName, prepared, info, request.quiet, request.checkDuplicates));
    } else {
      results.push_back(ImportFile(request));
    }
    if (after && !after(i, results.back())) break;
  }
  // Work still running ahead ends with its futures here; what it prepared is dropped.
  return results;
}

}  // namespace tw
