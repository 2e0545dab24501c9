// Counting conflicting plug-ins, as every start with "disable while open" does: 100 of the system's
// shared libraries (10 KB to 30 MB) copied into a plug-in folder as NP<n>.so, against the shell
// equivalent that reads their dynamic symbols with readelf. Warm cache, median of 5.
//   usage: plugin_conflict_bench [work folder]
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "share/pluginmanager.h"

namespace fs = std::filesystem;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double TimeMs(F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Shared libraries of the system between 10 KB and 30 MB, largest spread first.
std::vector<fs::path> PickLibraries(size_t count) {
  std::vector<std::pair<uintmax_t, fs::path>> found;
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib", "/lib"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (!e.is_regular_file(ec) || e.is_symlink(ec)) continue;
      const std::string name = e.path().filename().string();
      if (name.find(".so") == std::string::npos) continue;
      const uintmax_t size = e.file_size(ec);
      if (size >= 10 * 1024 && size <= 30u * 1024 * 1024) found.push_back({size, e.path()});
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<fs::path> picked;
  if (found.empty()) return picked;
  for (size_t i = 0; i < count; ++i) picked.push_back(found[i * (found.size() - 1) / std::max<size_t>(count - 1, 1)].second);
  return picked;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tw-plugin-bench";
  fs::remove_all(work);
  const fs::path folder = work / "plugins";
  fs::create_directories(folder);
  const auto libs = PickLibraries(100);
  uintmax_t bytes = 0;
  for (size_t i = 0; i < libs.size(); ++i) {
    fs::copy_file(libs[i], folder / ("NP" + std::to_string(i) + ".so"));
    bytes += fs::file_size(libs[i]);
  }
  ::setenv("MOZ_PLUGIN_PATH", folder.c_str(), 1);
  ::unsetenv("HOME");
  tw::PluginManagerContext ctx;
  tw::PluginManager manager(ctx);
  int conflicts = manager.CountConflictingPlugins();  // warms the cache
  const std::string shell = "find '" + folder.string() +
                            "' -iname 'np*.so' -exec readelf -W --dyn-syms {} + > /dev/null 2>&1";
  std::system(shell.c_str());
  std::vector<double> ours, peer;
  for (int run = 0; run < 5; ++run) {
    ours.push_back(TimeMs([&] { conflicts = manager.CountConflictingPlugins(); }));
    peer.push_back(TimeMs([&] { std::system(shell.c_str()); }));
  }
  std::printf("cores %ld, %zu libraries, %.1f MB, %d conflicting\n", ::sysconf(_SC_NPROCESSORS_ONLN), libs.size(),
              bytes / 1e6, conflicts);
  std::printf("CountConflictingPlugins  %8.1f ms (median of 5)\n", Median(ours));
  std::printf("find + readelf --dyn-syms %8.1f ms (median of 5)\n", Median(peer));
  std::printf("ratio %.3f (target <= 0.5)\n", Median(ours) / Median(peer));
  fs::remove_all(work);
  return 0;
}
