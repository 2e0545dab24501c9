#include "platform/appdir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fileio.h"

namespace tw {

const char* const kLibraryFiles[6] = {"Music.dex", "Music.dax", "Artists.dex",
                                      "Categories.dex", "Albums_A.dex", "Albums_AT.dex"};

namespace {

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool AnythingAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

std::string ResolveAppDir() {
  std::string home = EnvOrEmpty("TUNEWRIGHT_HOME");
  if (!home.empty()) return WithSlash(home);
  std::string data = EnvOrEmpty("XDG_DATA_HOME");
  if (data.empty() || data.front() != '/') {
    std::string user = EnvOrEmpty("HOME");
    if (user.empty()) {
      if (const passwd* pw = ::getpwuid(::getuid())) user = pw->pw_dir;
    }
    data = JoinPath(user, ".local/share");
  }
  return WithSlash(JoinPath(data, "tunewright"));
}

bool EnsureLibraryFolder(const std::string& appDir, std::string* error) {
  if (DirectoryExists(appDir)) {
    for (const char* name : kLibraryFiles) {
      if (AnythingAt(JoinPath(appDir, name))) return true;  // a library, whole or not: the caller's to judge
    }
    // A folder made ahead (an empty one, or with settings only) is a new library; one the program
    // may not write is left for the start-up to refuse with its message.
    struct stat st {};
    if (::access(appDir.c_str(), W_OK | X_OK) != 0 || ::stat(appDir.c_str(), &st) != 0 ||
        (st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR))) {
      return true;
    }
  } else if (!ForceDirectories(appDir)) {
    const int err = errno;
    // A file where the folder should be makes mkdir answer "exists", which would say nothing useful.
    std::string folder = appDir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string why = AnythingAt(folder) ? std::string("a file of that name is in its place") : ErrnoText(err);
    if (error) *error = "The library folder " + appDir + " cannot be made: " + why + ".";
    return false;
  }
  // "Music.dax" last: a seeding cut short is then refused as incomplete, not taken for a library.
  for (const char* name : {"Music.dex", "Artists.dex", "Categories.dex", "Albums_A.dex", "Albums_AT.dex",
                           "Music.dax"}) {
    const std::string path = JoinPath(appDir, name);
    std::string why;
    if (!AtomicWriteFile(path, {}, &why)) {
      if (error) *error = "A new library cannot be made in " + appDir + ": " + why + ".";
      return false;
    }
  }
  return true;
}

}  // namespace tw
