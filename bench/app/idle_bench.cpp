// What the program costs at rest: a library of 2,000 tunes, started, left alone, and its CPU time
// (every thread, user + system), its threads' voluntary context switches (wake-ups) and the growth of
// the synthesizer's output over a rest of 60 s, taken after the start has settled. The synthesizer
// renders into a WAV file at the pace of a sound card (TUNEWRIGHT_AUDIO_FILE; the build machines have
// no card), so the file's growth is what a card would be fed. The peer is another build of the
// program (--peer), e.g. one from before a change; rounds alternate which side goes first.
//
//   idle_bench [--tunes N] [--rest S] [--settle S] [--rounds N] [--program FILE] [--peer FILE]
//              [--soundfont FILE]
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_kit.h"
#include "large_library.h"
#include "program_harness.h"

namespace {

using tw::testing::ProgramHarness;

struct Options {
  int tunes = 2000;
  int restS = 60;
  int settleS = 10;  // the SoundFont loads and the start's work ends; an output that rests has rested
  int rounds = 1;
  std::string program = ProgramHarness::ProgramPath();
  std::string peer;
  std::string soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
};

// CPU time of every thread of the process so far, in seconds.
double ProcessCpuS(pid_t pid) { return tw::bench::StatCpuS("/proc/" + std::to_string(pid) + "/stat"); }

// Voluntary context switches of each thread: each is a wait (a sleep, a blocking write) that ended.
std::map<std::string, long> WakeUps(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::map<std::string, long> counts;
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return counts;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) counts[e->d_name] = std::atol(line.c_str() + 24);
    }
  }
  closedir(dir);
  return counts;
}

// The wake-ups between two readings: threads that ended meanwhile are left out, and a thread that
// started counts from zero.
long WakeUpsBetween(const std::map<std::string, long>& before, const std::map<std::string, long>& after) {
  long total = 0;
  for (const auto& [tid, n] : after) {
    const auto was = before.find(tid);
    total += n - (was == before.end() ? 0 : was->second);
  }
  return total;
}

long long FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

struct Rest {
  double cpuS = 0;
  double wakeUpsPerS = 0;
  double wavBytesPerS = 0;
};

Rest RestOnce(const std::string& program, const Options& options) {
  ProgramHarness h;
  tw::ForceDirectories(h.home);
  tw::testing::LargeLibrary spec;
  spec.tunes = options.tunes;
  spec.albums = 20;
  tw::testing::WriteLargeLibrary(h.home + "/", spec, h.rootPath());
  // Not a first run: no first-run questions.
  tw::testing::WriteBytes(h.home + "/Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\nRemindToScan=0\r\n");
  const std::string wav = h.rootPath() + "/out.wav";
  h.SetEnv("TUNEWRIGHT_SOUNDFONT", options.soundFont);
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", wav);
  h.program = program;
  const pid_t pid = h.Start({});
  if (!h.WaitForEvent("startup-done", 1, 120000)) tw::bench::Die("no start-up: " + h.Stderr(pid));
  std::this_thread::sleep_for(std::chrono::seconds(options.settleS));
  const double cpu0 = ProcessCpuS(pid);
  const auto wake0 = WakeUps(pid);
  const long long wav0 = FileSize(wav);
  std::this_thread::sleep_for(std::chrono::seconds(options.restS));
  Rest r;
  r.cpuS = ProcessCpuS(pid) - cpu0;
  r.wakeUpsPerS = double(WakeUpsBetween(wake0, WakeUps(pid))) / options.restS;
  r.wavBytesPerS = double(FileSize(wav) - wav0) / options.restS;
  h.Signal(pid, SIGTERM);
  h.Wait(pid, 60000);
  return r;
}

void Print(const char* side, const std::vector<Rest>& rests) {
  std::vector<double> cpu, wake, wav;
  for (const Rest& r : rests) {
    cpu.push_back(r.cpuS);
    wake.push_back(r.wakeUpsPerS);
    wav.push_back(r.wavBytesPerS / 1024);
  }
  std::printf("%s: cpu %s s, wake-ups %s /s, output %s KB/s\n", side, tw::bench::Show(tw::bench::SpreadOf(cpu)).c_str(),
              tw::bench::Show(tw::bench::SpreadOf(wake), 1, 1).c_str(),
              tw::bench::Show(tw::bench::SpreadOf(wav), 1, 1).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--tunes")) options.tunes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rest")) options.restS = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--settle")) options.settleS = std::max(0, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--rounds")) options.rounds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--program")) options.program = argv[i + 1];
    if (!std::strcmp(argv[i], "--peer")) options.peer = argv[i + 1];
    if (!std::strcmp(argv[i], "--soundfont")) options.soundFont = argv[i + 1];
  }
  if (!tw::FileExists(options.soundFont)) tw::bench::Die("no SoundFont at " + options.soundFont);
  std::printf("%d tunes, a rest of %d s after %d s of settling; ours %s\n", options.tunes, options.restS,
              options.settleS, options.program.c_str());
  if (!options.peer.empty()) tw::bench::PrintPeer(options.peer + " (the same rest)");
  tw::bench::PrintMachine("start");
  std::vector<Rest> ours, peer;
  const auto runOurs = [&](int) { ours.push_back(RestOnce(options.program, options)); };
  if (options.peer.empty()) {
    for (int round = 0; round < options.rounds; ++round) runOurs(round);
  } else {
    tw::bench::AlternateRounds(options.rounds, runOurs,
                               [&](int) { peer.push_back(RestOnce(options.peer, options)); });
  }
  Print("ours", ours);
  if (!peer.empty()) Print("peer", peer);
  tw::bench::PrintMachine("end");
  return 0;
}
