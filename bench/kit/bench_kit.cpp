/*
 * Measures what one side of a comparison costs and turns its rounds into printed figures. A cost
 * comes either from a spawned program, whose usage the kernel hands over when it is waited for, or
 * from a step run in this process or a forked child, with a watcher thread sampling the thread
 * count. Costs are gathered in a Series, reduced by SpreadOf and formatted by Show. A failed run
 * ends the benchmark through Die, so it yields no figure.
 */
#include "bench_kit.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace tw::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Seconds(const rusage& u) {
  // Seconds and microseconds are summed apart: 1 s + 600000 us of user and 0 s + 700000 us of
  // system time give 1 + 1.3 = 2.3 s.
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double CpuOf(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return Seconds(u);
}

// A field of /proc/<pid>/status in kB (or a count), -1 when the process has none (any more).
long StatusField(const std::string& pid, const char* field) {
  std::ifstream in("/proc/" + pid + "/status");
  std::string line;
  const size_t len = std::strlen(field);
  while (std::getline(in, line)) {
    // The field name must include its colon. strtol skips the blanks after it and stops at the
    // unit, so "VmHWM:   5120 kB" gives 5120.
    if (line.compare(0, len, field) == 0) return std::strtol(line.c_str() + len, nullptr, 10);
  }
  return -1;
}

std::string Quote(const std::string& a) {
  // An empty argument needs quotes too, or a shell would drop it.
  if (!a.empty() && a.find_first_of(" \t'\"\\$`*?;&|<>()[]{}#~") == std::string::npos) return a;
  std::string q = "'";
  // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
  // added and the text reopened: it's becomes 'it'\''s'.
  for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Cost Spawn(const std::vector<std::string>& args, bool trackPeak) {
  // posix_spawnp takes pointers to mutable text, so argv points into this copy, which must stay
  // unchanged until the program is started.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Cost c;
  const auto start = Clock::now();
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    Die("cannot run " + args[0]);
  int status = 0;
  rusage usage{};
  if (trackPeak) {
    // The first readings may still show the image this process was started from: the peak is taken
    // only once the program runs under its own name.
    const std::string id = std::to_string(pid);
    // The kernel keeps 15 characters of a name in comm, so a-very-long-program is compared as
    // a-very-long-pro. Without a slash, rfind gives npos, and npos + 1 wraps to 0: the whole name.
    const std::string name = args[0].substr(args[0].rfind('/') + 1).substr(0, 15);
    // wait4 returns 0 while the program runs; the call that reaps it fills status and usage and
    // ends the loop. A program that ends before a reading under its own name leaves peakKb at -1.
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
      std::ifstream comm("/proc/" + id + "/comm");
      std::string now;
      std::getline(comm, now);
      if (now == name) c.peakKb = std::max(c.peakKb, StatusField(id, "VmHWM:"));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else {
    ::wait4(pid, &status, 0, &usage);
  }
  c.wallS = Since(start);
  c.cpuS = Seconds(usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("failed: " + CommandLine(args));
  return c;
}

}  // namespace

Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // An even count takes the mean of the two middle values: 1, 2, 4, 9 gives 3.
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

std::string Show(const Spread& s, double scale, int decimals) {
  char text[96];
  std::snprintf(text, sizeof text, "%.*f (%.*f .. %.*f)", decimals, s.median * scale, decimals, s.min * scale,
                decimals, s.max * scale);
  return text;
}

void Series::Add(const Cost& c) {
  wallS.push_back(c.wallS);
  cpuS.push_back(c.cpuS);
  // A peak that was not taken (-1) is left out, as it would pull the median down; peakKb may
  // therefore hold fewer values than wallS.
  if (c.peakKb >= 0) peakKb.push_back(static_cast<double>(c.peakKb));
  threads = std::max(threads, c.threads);
}

std::string Describe(const Series& s) {
  std::string text = "wall " + Show(s.Wall()) + " s, cpu " + Show(SpreadOf(s.cpuS)) + " s";
  if (!s.peakKb.empty()) text += ", peak " + Show(SpreadOf(s.peakKb), 1, 0) + " KiB";
  if (s.threads > 0) text += ", " + std::to_string(s.threads) + (s.threads == 1 ? " thread" : " threads");
  return text;
}

unsigned Cores() {
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double a = 0, b = 0, c = 0;
  in >> a >> b >> c;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
  return text;
}

void PrintMachine(const char* when) {
  std::printf("%s: %u cores, load average %s\n", when, Cores(), LoadAverage().c_str());
  std::fflush(stdout);
}

std::string CommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) line += (line.empty() ? "" : " ") + Quote(a);
  return line;
}

void PrintPeer(const std::string& command) {
  std::printf("peer: %s\n", command.c_str());
  std::fflush(stdout);
}

Cost RunProgram(const std::vector<std::string>& args, bool trackPeak) {
  return Spawn(args, trackPeak);
}

Cost RunShell(const std::string& command) {
  Cost c = Spawn({"/bin/sh", "-c", command}, false);
  return c;
}

Cost MeasureHere(const std::function<void()>& step) {
  std::atomic<bool> done{false};
  std::atomic<long> most{0};
  std::atomic<double> watcherCpu{0};
  std::thread watcher([&] {
    // The watcher's own CPU time is taken from here to its end, so that it can be subtracted from
    // the process's total.
    const double own = CpuOf(RUSAGE_THREAD);
    while (!done.load()) {
      most = std::max(most.load(), StatusField("self", "Threads:"));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    watcherCpu = CpuOf(RUSAGE_THREAD) - own;
  });
  Cost c;
  const double cpu = CpuOf(RUSAGE_SELF);
  const auto start = Clock::now();
  step();
  c.wallS = Since(start);
  // The wall time is already taken, so the watcher's last sleep does not count in it. The CPU time
  // has to wait for the join, because watcherCpu is set only as the watcher ends.
  done = true;
  watcher.join();
  c.cpuS = CpuOf(RUSAGE_SELF) - cpu - watcherCpu.load();
  // One thread is the watcher: a step with four workers beside the calling thread reads 6 and
  // gives 5. The floor of 1 covers a step that ended before the first sample.
  c.threads = static_cast<int>(std::max(1L, most.load() - 1));
  return c;
}

Cost MeasureInChild(const std::function<void()>& step) {
  int fds[2];
  if (::pipe(fds) != 0) Die("cannot make a pipe");
  // fork copies unwritten output, and the child flushes its copy as well, so text left in the
  // buffer would appear twice.
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) Die("cannot fork");
  if (pid == 0) {
    ::close(fds[0]);
    const long before = StatusField("self", "VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts at the present size
    Cost c = MeasureHere(step);
    // The growth is the new peak less the size before the step: 52000 kB after 20000 kB gives
    // 32000.
    c.peakKb = StatusField("self", "VmHWM:") - before;
    const bool sent = ::write(fds[1], &c, sizeof c) == static_cast<ssize_t>(sizeof c);
    // _exit does not flush stdio, so what the step printed is written out here.
    std::fflush(stdout);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  Cost c;
  // This blocks until the child writes or ends. The parent has closed its own write end, so a
  // child that dies early gives end of file instead of an endless wait.
  const bool got = ::read(fds[0], &c, sizeof c) == static_cast<ssize_t>(sizeof c);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("the measured step failed in its child");
  return c;
}

void AlternateRounds(int rounds, const std::function<void(int)>& ours, const std::function<void(int)>& peer) {
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      ours(r);
      peer(r);
    } else {
      peer(r);
      ours(r);
    }
  }
}

void ParseIntOptions(int argc, char** argv, const std::vector<std::pair<const char*, int*>>& names) {
  for (int i = 1; i < argc; i += 2) {
    const auto it = std::find_if(names.begin(), names.end(),
                                 [&](const auto& n) { return std::string("--") + n.first == argv[i]; });
    // Options come in pairs, so a last name without its value is refused like an unknown one.
    if (it == names.end() || i + 1 >= argc) Die(std::string("unknown option or no value: ") + argv[i]);
    *it->second = std::atoi(argv[i + 1]);
  }
}

void Die(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(2);
}

double StatCpuS(const std::string& statFile) {
  std::ifstream in(statFile);
  std::string line;
  std::getline(in, line);
  // The fields after the command name, which is in parentheses and may hold blanks.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  // Skipping the parenthesis and the blank after it makes the first word field 3 of the line,
  // which is where the count below starts.
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) user = std::atol(field.c_str());
    if (i == 15) {
      system = std::atol(field.c_str());
      break;
    }
  }
  // Both fields are in clock ticks: 250 + 50 at 100 ticks per second is 3 s.
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace tw::bench
