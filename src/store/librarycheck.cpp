#include "store/librarycheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "platform/fileio.h"
#include "store/listfile.h"
#include "store/recordfile.h"
#include "store/records.h"
#include "store/storefiles.h"
#include "store/tmydb_internal.h"

namespace tw {

namespace {

template <typename Rec>
std::string ListRefusal(const std::string& path) {
  std::vector<Rec> records;
  std::string error;
  return ReadListFile(path, records, error) == ListFileRead::Failed ? error : std::string();
}

std::string LockRefusal(const std::string& path) {
  if (!FileExists(path)) return {};
  StoreFd fd = OpenReadWrite(path, false);
  if (!fd.valid()) return "Cannot open " + path + ": " + ErrnoText(errno);
  if (!TryLockExclusive(fd.get())) return "The tune store " + path + " is in use by another process.";
  return {};
}

}  // namespace

std::string StoreKeysRefusal(const std::string& dexPath) {
  StoreFd fd(::open(dexPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  // What cannot be read here is the other checks' and the store's own to refuse.
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kMaxRecordFileSize) {
    return {};
  }
  const size_t count = static_cast<size_t>(st.st_size) / kTuneRecSize;  // a cut record is repaired
  std::vector<std::pair<int32_t, size_t>> live;  // {key, 1-based record number}
  live.reserve(count);
  constexpr size_t kRun = 1024;
  std::vector<uint8_t> run(std::min(count, kRun) * kTuneRecSize);
  try {
    for (size_t first = 0; first < count; first += kRun) {
      const size_t n = std::min(kRun, count - first);
      ReadAt(fd.get(), run.data(), n * kTuneRecSize, first * kTuneRecSize);
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = run.data() + i * kTuneRecSize;
        if (p[store_layout::kLiveAt] != 0) live.emplace_back(GetI32LE(p + store_layout::kTuneKeyAt), first + i + 1);
      }
    }
  } catch (const StoreError&) {
    return {};
  }
  // Keys are given in rising order, so a sound store is usually sorted already.
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (std::adjacent_find(live.begin(), live.end(), [](const auto& a, const auto& b) {
        return a.first >= b.first;
      }) == live.end()) {
    return {};
  }
  std::stable_sort(live.begin(), live.end(), byKey);
  // The first record, in file order, whose key an earlier live record has.
  size_t record = 0;
  int32_t key = 0;
  for (size_t i = 1; i < live.size(); ++i) {
    if (live[i].first != live[i - 1].first || (i >= 2 && live[i - 2].first == live[i].first)) continue;
    if (record == 0 || live[i].second < record) {
      record = live[i].second;
      key = live[i].first;
    }
  }
  if (record == 0) return {};
  return "\"" + ExtractFileName(dexPath) + "\" is damaged: record " + std::to_string(record) + " has the key " +
         std::to_string(key) + ", which an earlier record has";
}

std::string LibraryListsRefusal(const std::string& appDir) {
  const std::string dir = appDir.empty() || appDir.back() == '/' ? appDir : appDir + "/";
  for (const std::string& why : {ListRefusal<TPerfRec>(dir + "Artists.dex"),
                                 ListRefusal<TCatRec>(dir + "Categories.dex"),
                                 ListRefusal<TAlbRec>(dir + "Albums_A.dex")}) {
    if (!why.empty()) return why;
  }
  std::string error;
  if (CheckTrackFile(dir + "Albums_AT.dex", error) == ListFileRead::Failed) return error;
  for (const char* name : {"Music.dex", "Music.dax"}) {
    std::string why = LockRefusal(dir + name);
    if (!why.empty()) return why;
  }
  // Tunes are found, deleted and put in albums by key: two live tunes under one key would make a
  // command act on the one it did not name. No repair can tell which of them an album track or the
  // saved program means, so the library is refused as it stands.
  if (std::string why = StoreKeysRefusal(dir + "Music.dex"); !why.empty()) return why;
  return {};
}

}  // namespace tw
