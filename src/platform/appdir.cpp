#include "platform/appdir.h"

#include <pwd.h>
#include <unistd.h>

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
  if (DirectoryExists(appDir)) return true;
  if (!ForceDirectories(appDir)) {
    if (error) *error = "cannot create the library folder " + appDir;
    return false;
  }
  for (const char* name : kLibraryFiles) {
    const std::string path = JoinPath(appDir, name);
    if (!AtomicWriteFile(path, {}, error)) return false;
  }
  return true;
}

}  // namespace tw
