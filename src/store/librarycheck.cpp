#include "store/librarycheck.h"

#include <cerrno>
#include <vector>

#include "platform/fileio.h"
#include "store/listfile.h"
#include "store/storefiles.h"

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
  if (!fd.valid()) return "cannot open " + path + ": " + ErrnoText(errno);
  if (!TryLockExclusive(fd.get())) return "the tune store " + path + " is in use by another process.";
  return {};
}

}  // namespace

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
  return {};
}

}  // namespace tw
