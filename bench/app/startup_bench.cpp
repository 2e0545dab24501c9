// The real program's start-up (process start to "startup-done") and resident memory with a
// generated library of 100,000 tunes in 60 categories and 300 albums of 40 tracks, against an empty
// library, in the same run. Budget: at most 0.5 s and 120 MB more than the empty library.
//
//   startup_bench [--tunes N] [--rounds N] [--write FOLDER]
// --write only writes the library into FOLDER (for profiling by hand).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "large_library.h"
#include "program_harness.h"

namespace {

using tw::testing::ProgramHarness;
using tw::testing::WallMs;

long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

struct Figure {
  long long ms = 0;
  long rssKb = 0;
};

Figure StartOnce(int tunes) {
  ProgramHarness h;
  tw::ForceDirectories(h.home);
  if (tunes > 0) {
    tw::testing::LargeLibrary spec;
    spec.tunes = tunes;
    tw::testing::WriteLargeLibrary(h.home + "/", spec, h.rootPath());
  }
  // Not a first run: no first-run questions in the way.
  tw::testing::WriteBytes(h.home + "/Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\nRemindToScan=0\r\n");
  Figure f;
  const long long t0 = WallMs();
  const pid_t pid = h.Start({});
  if (!h.WaitForEvent("startup-done", 1, 120000)) {
    std::fprintf(stderr, "no start-up: %s\n", h.Stderr(pid).c_str());
    std::exit(1);
  }
  f.ms = h.Events("startup-done").at(0).ms - t0;
  f.rssKb = ResidentKb(pid);
  h.Signal(pid, SIGKILL);  // the pack at the end is not part of the figure
  h.Wait(pid);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int tunes = 100000, rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--tunes")) tunes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--write")) {
      const std::string folder = std::string(argv[i + 1]) + "/";
      tw::ForceDirectories(folder);
      tw::testing::LargeLibrary spec;
      spec.tunes = tunes;
      tw::testing::WriteLargeLibrary(folder, spec, argv[i + 1]);
      tw::testing::WriteBytes(folder + "Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\nRemindToScan=0\r\n");
      return 0;
    }
  }
  std::vector<long long> emptyMs, largeMs;
  long emptyKb = 0, largeKb = 0;
  for (int r = 0; r < rounds; ++r) {
    const Figure e = StartOnce(0);
    const Figure l = StartOnce(tunes);
    emptyMs.push_back(e.ms);
    largeMs.push_back(l.ms);
    emptyKb = std::max(emptyKb, e.rssKb);
    largeKb = std::max(largeKb, l.rssKb);
  }
  std::sort(emptyMs.begin(), emptyMs.end());
  std::sort(largeMs.begin(), largeMs.end());
  const long long e = emptyMs[emptyMs.size() / 2], l = largeMs[largeMs.size() / 2];
  std::printf("start-up to startup-done, median of %d: empty %lld ms, %d tunes %lld ms (+%lld ms, ratio %.2f)\n",
              rounds, e, tunes, l, l - e, static_cast<double>(l) / std::max<long long>(1, e));
  std::printf("resident memory: empty %ld MB, %d tunes %ld MB (+%ld MB)\n", emptyKb / 1024, tunes,
              largeKb / 1024, (largeKb - emptyKb) / 1024);
  const bool ok = l - e <= 500 && largeKb - emptyKb <= 120 * 1024;
  std::printf("budget (+500 ms, +120 MB): %s\n", ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
