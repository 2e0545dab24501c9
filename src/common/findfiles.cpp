#include "common/findfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fileio.h"

namespace tw {

namespace {

struct Listing {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

// Reads one folder through an open descriptor. Types come from fstatat without following links, so
// a link is never a folder here, and a file only when links are listed.
Listing ReadFolder(int fd, LinkFiles links) {
  Listing out;
  const int dupFd = ::dup(fd);
  if (dupFd < 0) return out;
  DIR* dir = ::fdopendir(dupFd);
  if (!dir) {
    ::close(dupFd);
    return out;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      out.folders.push_back(name);
    } else if (S_ISREG(st.st_mode) || (links == LinkFiles::List && S_ISLNK(st.st_mode))) {
      out.files.push_back(name);
    }
  }
  ::closedir(dir);
  std::sort(out.files.begin(), out.files.end());
  std::sort(out.folders.begin(), out.folders.end());
  return out;
}

void Search(const std::string& folder, int flags, const std::string& mask, std::vector<std::string>& list,
            std::vector<std::string>* unreadable, LinkFiles links) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  if (fd < 0) {
    if (unreadable && errno != ELOOP) unreadable->push_back(folder);
    return;
  }
  const Listing listing = ReadFolder(fd, links);
  ::close(fd);
  for (const std::string& name : listing.files) {
    if (name.front() != '.' && MatchesMask(name, mask)) list.push_back(JoinPath(folder, name));
  }
  for (const std::string& name : listing.folders) {
    // O_NOFOLLOW: a folder swapped for a link since it was listed is not entered.
    Search(JoinPath(folder, name), O_NOFOLLOW, mask, list, unreadable, links);
  }
}

}  // namespace

void FindFiles(const std::string& folder, const std::string& mask, std::vector<std::string>& list,
               std::vector<std::string>* unreadable, LinkFiles links) {
  if (folder.empty()) return;
  Search(folder, 0, mask, list, unreadable, links);
}

}  // namespace tw
