// Counting conflicting plug-ins, as every start with "disable while open" does: 100 of the system's
// shared libraries (10 KB to 30 MB) copied into a plug-in folder as NP<n>.so, and 10 plug-ins that
// claim MIDI files (NPmidi<n>.so, whose MIME descriptions are read), against the shell equivalent
// that reads every file's dynamic symbols and the read-only strings of the plug-ins with readelf.
// Warm cache, alternating rounds, median of 5.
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

#include "bench_kit.h"
#include "share/pluginmanager.h"

namespace fs = std::filesystem;

namespace {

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
  tw::bench::PrintMachine("start");
  // A folder of its own by default: the machine may be shared, and the folder is removed.
  std::string made = (fs::temp_directory_path() / "tw-plugin-bench-XXXXXX").string();
  if (argc <= 1 && !::mkdtemp(made.data())) tw::bench::Die("cannot make a work folder");
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path(made);
  fs::remove_all(work);
  const fs::path folder = work / "plugins";
  fs::create_directories(folder);
  const auto libs = PickLibraries(100);
  uintmax_t bytes = 0;
  for (size_t i = 0; i < libs.size(); ++i) {
    fs::copy_file(libs[i], folder / ("NP" + std::to_string(i) + ".so"));
    bytes += fs::file_size(libs[i]);
  }
  constexpr int kConflicting = 10;
  for (int i = 0; i < kConflicting; ++i) {
    fs::copy_file(TW_BENCH_NP_MIDI, folder / ("NPmidi" + std::to_string(i) + ".so"));
    bytes += fs::file_size(TW_BENCH_NP_MIDI);
  }
  ::setenv("MOZ_PLUGIN_PATH", folder.c_str(), 1);
  ::unsetenv("HOME");
  tw::PluginManagerContext ctx;
  tw::PluginManager manager(ctx);
  int conflicts = manager.CountConflictingPlugins();  // warms the cache
  if (conflicts != kConflicting) {
    std::fprintf(stderr, "%d conflicting plug-ins found, %d expected\n", conflicts, kConflicting);
    return 2;
  }
  const std::string shell =
      "find '" + folder.string() +
      "' -iname 'np*.so' -exec readelf -W --dyn-syms {} + > /dev/null 2>&1; readelf -W -p "
      ".rodata '" +
      folder.string() + "'/NPmidi*.so > /dev/null 2>&1";
  tw::bench::PrintPeer(shell);
  std::system(shell.c_str());
  std::vector<double> ours, peer;
  tw::bench::AlternateRounds(
      5, [&](int) { ours.push_back(TimeMs([&] { conflicts = manager.CountConflictingPlugins(); })); },
      [&](int) { peer.push_back(TimeMs([&] { std::system(shell.c_str()); })); });
  std::printf("%zu libraries and %d plug-ins, %.1f MB, %d conflicting; ms: median (fastest .. slowest)\n",
              libs.size(), kConflicting, bytes / 1e6, conflicts);
  std::printf("CountConflictingPlugins   %s\n", tw::bench::Show(tw::bench::SpreadOf(ours), 1, 1).c_str());
  std::printf("find + readelf            %s\n", tw::bench::Show(tw::bench::SpreadOf(peer), 1, 1).c_str());
  std::printf("ratio of medians %.3f (target <= 0.5)\n",
              tw::bench::SpreadOf(ours).median / tw::bench::SpreadOf(peer).median);
  fs::remove_all(work);
  tw::bench::PrintMachine("end");
  return 0;
}
