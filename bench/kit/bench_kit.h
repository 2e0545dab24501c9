#pragma once
// What every benchmark shares, so that its figures compare fairly with its peer's: rounds in
// alternating order, the median with the fastest and slowest round, the machine's cores and load
// average, and CPU time (user + system) beside wall time for the sides that run several threads.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace tw::bench {

// What one side cost in one round. cpuS counts every thread of the side (and, for a program, the
// programs it waited for); peakKb and threads are -1 where they were not taken.
struct Cost {
  double wallS = 0;
  double cpuS = 0;
  long peakKb = -1;
  int threads = -1;
};

// The median of a series with its fastest and slowest value.
struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
};
Spread SpreadOf(std::vector<double> values);
// "1.234 (1.100 .. 1.500)", each value multiplied by scale and printed with `decimals` decimals.
std::string Show(const Spread& s, double scale = 1, int decimals = 3);

// The series of one side over its rounds.
struct Series {
  std::vector<double> wallS;
  std::vector<double> cpuS;
  std::vector<double> peakKb;
  int threads = -1;
  void Add(const Cost& c);
  Spread Wall() const { return SpreadOf(wallS); }
};
// "wall 1.234 s (1.1 .. 1.5), cpu 2.345 s (...), 8 threads" from what the series holds.
std::string Describe(const Series& s);

// CPU time (user and system) so far in seconds, from a /proc stat file: "/proc/PID/stat" for every
// thread of a process, "/proc/PID/task/TID/stat" for one thread; -1 when it cannot be read.
double StatCpuS(const std::string& statFile);

unsigned Cores();
std::string LoadAverage();  // the 1, 5 and 15 minute figures of /proc/loadavg
// "<when>: 8 cores, load average 1.20 3.40 5.60": printed at the start and at the end of a run, since
// the machine may be shared and a ratio means little without the load it was taken under.
void PrintMachine(const char* when);

// A command line as a shell would take it, for printing what the peer was.
std::string CommandLine(const std::vector<std::string>& args);
void PrintPeer(const std::string& command);

// Runs a program without a shell and waits for it; dies when it fails. The peak resident size is
// the program's own: read from its /proc status while it runs (the peak never falls, so the last
// reading is the peak), because the peak the kernel reports at exit also counts the memory of the
// process it was started from.
Cost RunProgram(const std::vector<std::string>& args, bool trackPeak = false);
// Runs `sh -c command`: CPU time includes every program of the pipeline.
Cost RunShell(const std::string& command);

// Times a step in this process: wall time, the CPU time of all its threads and the most threads
// that ran at once (the watching thread's own share taken out).
Cost MeasureHere(const std::function<void()>& step);

// The growth of this process's resident size that a step causes, measured in a fresh child so that
// no peak set earlier hides it; the step runs in the child only. wallS and cpuS are the child's.
Cost MeasureInChild(const std::function<void()>& step);

// Rounds in alternating order (ours then the peer in odd rounds, the peer first in even ones), so
// that neither side always finds the caches the other warmed or the writes it left to flush.
void AlternateRounds(int rounds, const std::function<void(int round)>& ours,
                     const std::function<void(int round)>& peer);

// Reads the integer options named in `names` as "--name value"; dies on an unknown one.
void ParseIntOptions(int argc, char** argv, const std::vector<std::pair<const char*, int*>>& names);

[[noreturn]] void Die(const std::string& what);

}  // namespace tw::bench
