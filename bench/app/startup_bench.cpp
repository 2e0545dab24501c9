// The real program's start-up (process start to "startup-done") and resident memory with a
// generated library of 100,000 tunes in 60 categories and 300 albums of 40 tracks, against an empty
// library, in the same run. Budget: at most 0.5 s and 120 MB more than the empty library.
//
//   startup_bench [--tunes N] [--rounds N] [--soundfont FILE] [--program FILE] [--write FOLDER]
// --program times another build of the program (two builds compared in turns on a busy machine);
// --write only writes the library into FOLDER (for profiling by hand).
//
// Both sides load the same SoundFont (the test bank from Debian unless --soundfont names another):
// the synthesizer loads it on a thread of its own while the library loads, so with the system's
// bank the memory figure would measure which bank is installed. Memory is read once it has settled
// (the bank loaded, the grids filled), not at "startup-done". The rounds alternate which side starts
// first, so a machine that grows busier during the run weighs on both sides alike.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_kit.h"
#include "large_library.h"
#include "program_harness.h"

namespace {

using tw::testing::ProgramHarness;
using tw::testing::WallMs;

const char* const kTestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// The resident size once it has stopped moving: ten readings 100 ms apart (a second) that stay
// within 512 KB of each other. A process that never settles within a minute gives its last reading
// (and says so).
long SettledResidentKb(pid_t pid) {
  constexpr int kWindow = 10;
  constexpr long kSpreadKb = 512;
  std::vector<long> last;
  const long long deadline = WallMs() + 60000;
  while (WallMs() < deadline) {
    last.push_back(ResidentKb(pid));
    if (last.size() > kWindow) last.erase(last.begin());
    if (last.size() == kWindow && *std::max_element(last.begin(), last.end()) -
                                          *std::min_element(last.begin(), last.end()) <= kSpreadKb) {
      return last.back();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "memory did not settle within 60 s; taking the last reading\n");
  return last.empty() ? -1 : last.back();
}

// Processor time (user and system) of the program's main thread so far. On a busy machine the
// wall-clock figure measures the scheduler as much as the program; this one much less.
long MainThreadCpuMs(pid_t pid) {
  const double s = tw::bench::StatCpuS("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
  return s < 0 ? -1 : std::lround(s * 1000);
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Figure {
  long long ms = 0;
  long mainCpuMs = 0;
  long rssKb = 0;
};

struct Options {
  int tunes = 100000;
  int rounds = 5;
  std::string soundFont = kTestSoundFont;
  std::string program = ProgramHarness::ProgramPath();
};

void WriteSetup(const std::string& folder) {
  // Not a first run: no first-run questions in the way.
  tw::testing::WriteBytes(folder + "Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\nRemindToScan=0\r\n");
}

Figure StartOnce(int tunes, const Options& options) {
  ProgramHarness h;
  tw::ForceDirectories(h.home);
  if (tunes > 0) {
    tw::testing::LargeLibrary spec;
    spec.tunes = tunes;
    tw::testing::WriteLargeLibrary(h.home + "/", spec, h.rootPath());
  }
  WriteSetup(h.home + "/");
  h.SetEnv("TUNEWRIGHT_SOUNDFONT", options.soundFont);
  h.program = options.program;
  Figure f;
  const long long t0 = WallMs();
  const pid_t pid = h.Start({});
  if (!h.WaitForEvent("startup-done", 1, 120000)) {
    std::fprintf(stderr, "no start-up: %s\n", h.Stderr(pid).c_str());
    std::exit(1);
  }
  f.ms = h.Events("startup-done").at(0).ms - t0;
  f.mainCpuMs = MainThreadCpuMs(pid);
  f.rssKb = SettledResidentKb(pid);
  h.Signal(pid, SIGKILL);  // the pack at the end is not part of the figure
  h.Wait(pid);
  return f;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--tunes")) options.tunes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rounds")) options.rounds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--soundfont")) options.soundFont = argv[i + 1];
    if (!std::strcmp(argv[i], "--program")) options.program = argv[i + 1];
    if (!std::strcmp(argv[i], "--write")) {
      const std::string folder = std::string(argv[i + 1]) + "/";
      tw::ForceDirectories(folder);
      tw::testing::LargeLibrary spec;
      spec.tunes = options.tunes;
      tw::testing::WriteLargeLibrary(folder, spec, argv[i + 1]);
      WriteSetup(folder);
      return 0;
    }
  }
  if (!tw::FileExists(options.soundFont)) {
    std::fprintf(stderr, "no SoundFont at %s: install timgm6mb-soundfont or name one with --soundfont\n",
                 options.soundFont.c_str());
    return 2;
  }
  std::printf("program: TUNEWRIGHT_SOUNDFONT=%s %s, empty library against %d tunes\n",
              options.soundFont.c_str(), options.program.c_str(), options.tunes);
  std::printf("cores %ld, load average at start %s\n", sysconf(_SC_NPROCESSORS_ONLN), LoadAverage().c_str());
  StartOnce(0, options);  // warms the page cache and the dynamic loader for both sides; not counted
  std::vector<long long> emptyMs, largeMs;
  std::vector<long> emptyKb, largeKb, emptyCpu, largeCpu;
  for (int r = 0; r < options.rounds; ++r) {
    Figure e, l;
    if (r % 2 == 0) {
      e = StartOnce(0, options);
      l = StartOnce(options.tunes, options);
    } else {
      l = StartOnce(options.tunes, options);
      e = StartOnce(0, options);
    }
    emptyMs.push_back(e.ms);
    largeMs.push_back(l.ms);
    emptyKb.push_back(e.rssKb);
    largeKb.push_back(l.rssKb);
    emptyCpu.push_back(e.mainCpuMs);
    largeCpu.push_back(l.mainCpuMs);
    std::printf("round %d (%s first): empty %lld ms (main thread %ld ms CPU) %ld MB, large %lld ms (%ld ms CPU) %ld MB,"
                " +%lld ms\n",
                r + 1, r % 2 == 0 ? "empty" : "large", e.ms, e.mainCpuMs, e.rssKb / 1024, l.ms, l.mainCpuMs,
                l.rssKb / 1024, l.ms - e.ms);
    std::fflush(stdout);
  }
  const long long e = Median(emptyMs), l = Median(largeMs);
  const long ekb = Median(emptyKb), lkb = Median(largeKb);
  std::printf("start-up to startup-done, median of %d: empty %lld ms, %d tunes %lld ms (+%lld ms, ratio %.2f)\n",
              options.rounds, e, options.tunes, l, l - e, static_cast<double>(l) / std::max<long long>(1, e));
  std::printf("main thread's processor time by startup-done, median: empty %ld ms, %d tunes %ld ms (+%ld ms)\n",
              Median(emptyCpu), options.tunes, Median(largeCpu), Median(largeCpu) - Median(emptyCpu));
  std::printf("resident memory once settled, median: empty %ld MB, %d tunes %ld MB (+%ld MB)\n", ekb / 1024,
              options.tunes, lkb / 1024, (lkb - ekb) / 1024);
  std::printf("load average at end %s\n", LoadAverage().c_str());
  const bool ok = l - e <= 500 && lkb - ekb <= 120 * 1024;
  std::printf("budget (+500 ms, +120 MB): %s\n", ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
