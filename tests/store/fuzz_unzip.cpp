// Any bytes as a stored tune's archive: extraction writes at most one file, right inside the
// destination folder and within the size cap, or writes nothing and says why.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/tunezip.h"

namespace {

namespace fs = std::filesystem;

// A private folder for the whole run, removed at exit.
struct Workspace {
  std::string root;
  Workspace() {
    root = (fs::temp_directory_path() / "tw-fuzz-unzip-XXXXXX").string();
    if (!::mkdtemp(root.data())) std::abort();
    fs::create_directories(root + "/base/dest");
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const std::string& Root() {
  static const Workspace workspace;
  return workspace.root;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = Root() + "/base";
  const std::string dest = base + "/dest";
  const std::string archive = Root() + "/in.zip";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string message, path;
  const bool ok = tw::UnzipSingleFile(archive, dest, message, path);
  Check(!message.empty());
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dest)) {
    ++files;
    Check(entry.is_regular_file() && !entry.is_symlink());
    Check(entry.file_size() <= tw::kMaxUnzippedTuneBytes);
    Check(ok && entry.path().string() == path);
  }
  Check(ok ? files == 1 : (files == 0 && path.empty()));
  // Nothing beside the destination folder.
  for (const auto& entry : fs::directory_iterator(base)) Check(entry.path().string() == dest);
  fs::remove_all(dest);
  fs::create_directory(dest);
  return 0;
}
