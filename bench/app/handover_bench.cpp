// The second start's round trip while the running program drains 5,000 queued imports, against the
// round trip of an idle program, measured in the same run; and 50 second starts at once under the
// same load, none of which may fail. Also the time from the start to the first paint of the window.
//
//   handover_bench [--requests N] [--probes N] [--concurrent N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "program_harness.h"

namespace {

using tw::testing::ProgramHarness;
using tw::testing::WallMs;

long long Median(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The round trip of one second start whose request is ignored by the program.
long long Probe(ProgramHarness& h, int& failures) {
  const long long t0 = WallMs();
  if (h.Run({"probe"}, 30000) != 0) ++failures;
  return WallMs() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  int requests = 5000, probes = 9, concurrent = 50;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--requests")) requests = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--probes")) probes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--concurrent")) concurrent = std::atoi(argv[i + 1]);
  }
  ProgramHarness h;
  const std::string files = h.rootPath() + "/midi";
  tw::ForceDirectories(files);
  std::vector<std::string> lines;
  for (int i = 0; i < requests; ++i) {
    const std::string path = files + "/tune" + std::to_string(i) + ".mid";
    tw::testing::WriteBytes(path, tw::testing::TinyMidi());
    lines.push_back("Z" + path);
  }
  const long long spawned = WallMs();
  const pid_t instance = h.Start({});
  if (!h.WaitForEvent("startup-done", 1, 30000) || h.Events("first-paint").empty()) {
    std::fprintf(stderr, "the program did not start: %s\n", h.Stderr(instance).c_str());
    return 1;
  }
  const long long firstPaintMs = h.Events("first-paint").front().ms - spawned;
  int failures = 0;
  std::vector<long long> idle;
  for (int i = 0; i < probes; ++i) idle.push_back(Probe(h, failures));

  // Queue the imports, a hand-over of at most 1,000 lines at a time (the command line's cap is 1,024).
  const long long queued0 = WallMs();
  for (size_t i = 0; i < lines.size(); i += 1000) {
    std::vector<std::string> batch(lines.begin() + i, lines.begin() + std::min(lines.size(), i + 1000));
    if (h.Run(batch, 60000) != 0) ++failures;
  }
  const long long queuedMs = WallMs() - queued0;
  std::vector<long long> loaded;
  for (int i = 0; i < probes; ++i) loaded.push_back(Probe(h, failures));
  std::vector<pid_t> many;
  for (int i = 0; i < concurrent; ++i) many.push_back(h.Start({"probe"}));
  long long worstConcurrent = 0;
  int concurrentFailures = 0;
  const long long c0 = WallMs();
  for (pid_t pid : many) {
    if (h.Wait(pid, 60000) != 0) ++concurrentFailures;
    worstConcurrent = std::max(worstConcurrent, WallMs() - c0);
  }
  const size_t ranWhenMeasured = h.Events("request").size();
  const bool drained = h.WaitForEvent("request", static_cast<size_t>(requests + probes * 2 + concurrent), 600000);
  const long long drainedAt = WallMs();
  std::printf("requests queued: %d (handed over in %lld ms); run while measuring: %zu; all run: %s after %lld ms\n",
              requests, queuedMs, ranWhenMeasured, drained ? "yes" : "NO", drainedAt - queued0);
  std::printf("start to first paint: %lld ms\n", firstPaintMs);
  std::printf("second-start round trip, idle:   best %lld ms, median %lld ms, max %lld ms\n",
              *std::min_element(idle.begin(), idle.end()), Median(idle),
              *std::max_element(idle.begin(), idle.end()));
  std::printf("second-start round trip, loaded: median %lld ms, max %lld ms (ratio of medians %.2f)\n",
              Median(loaded), *std::max_element(loaded.begin(), loaded.end()),
              static_cast<double>(Median(loaded)) / std::max<long long>(1, Median(idle)));
  std::printf("%d second starts at once, loaded: %d failed, last answered after %lld ms\n", concurrent,
              concurrentFailures, worstConcurrent);
  std::printf("failed hand-overs otherwise: %d\n", failures);
  h.Signal(instance, SIGTERM);
  h.Wait(instance, 120000);
  return failures == 0 && concurrentFailures == 0 && drained ? 0 : 1;
}
