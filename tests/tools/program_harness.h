#pragma once
// Starts the real program in a private world: its own library folder, message-bus folder, registry,
// desktop folders, dialog log and event trace, with no display. Every process it starts is killed
// and reaped when the harness goes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "patience.h"
#include "spawn_args.h"
#include "temp_dir.h"

namespace tw::testing {

struct TraceLine {
  long long ms = 0;
  int pid = 0;
  std::string event;
  std::string detail;
};

// Milliseconds on the monotonic clock, for deadlines: a step of the system clock (a virtual machine's
// clock set again after the host held it back) must neither end a wait early nor stretch it.
inline long long WallMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class ProgramHarness {
 public:
  ProgramHarness() {
    home = root_.file("home");
    runtime = root_.file("runtime");
    ::mkdir(runtime.c_str(), 0700);
    trace = root_.file("trace.log");
    dialogs = root_.file("dialogs.log");
    env_ = {{"QT_QPA_PLATFORM", "offscreen"},
            {"TUNEWRIGHT_HOME", home},
            {"XDG_RUNTIME_DIR", runtime},
            {"TUNEWRIGHT_DIALOGS", dialogs},
            {"TUNEWRIGHT_TRACE", trace},
            {"TUNEWRIGHT_REGISTRY", root_.file("registry")},
            {"XDG_CONFIG_HOME", root_.file("config")},
            {"XDG_DATA_HOME", root_.file("data")}};
  }
  ~ProgramHarness() {
    for (pid_t pid : running_) ::kill(pid, SIGKILL);
    for (pid_t pid : running_) ::waitpid(pid, nullptr, 0);
  }
  ProgramHarness(const ProgramHarness&) = delete;
  ProgramHarness& operator=(const ProgramHarness&) = delete;

  // The program the build made (TW_PROGRAM_PATH, set by the test's build), else the build folder's.
  static std::string ProgramPath() {
#ifdef TW_PROGRAM_PATH
    return TW_PROGRAM_PATH;
#else
    const char* build = std::getenv("TW_BUILD_DIR");
    return std::string(build ? build : ".") + "/bin/tunewright";
#endif
  }
  const std::string& rootPath() const {
    return root_.path();
  }

  void SetEnv(const std::string& name, const std::string& value) {
    env_[name] = value;
  }
  // The variables the harness sets for the program (the rest comes from the test's environment).
  const std::map<std::string, std::string>& Environment() const {
    return env_;
  }
  // The program file that Start runs (a copy or link of it lets a test choose its path).
  std::string program = ProgramPath();
  // Start runs it in a process group of its own, as a shell runs a job (a terminal's Ctrl+C and
  // hang-up go to that group).
  bool ownProcessGroup = false;

  // Starts the program; stderr goes to a file of its own (see Stderr).
  // other: another program to run in the same world (a host that starts the program itself).
  pid_t Start(const std::vector<std::string>& args, const std::string& cwd = "/", const std::string& other = {}) {
    std::vector<std::string> argStore{other.empty() ? program : other};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv = NullTerminated(argStore);
    // Answers and a start-up delay meant for one test's program are not passed on to another's.
    std::map<std::string, std::string> env = EnvironmentWith({});
    env.erase("TUNEWRIGHT_ANSWERS");
    env.erase("TUNEWRIGHT_STARTUP_DELAY_MS");
    for (const auto& [k, v] : env_) env[k] = v;
    std::vector<std::string> envStore = EnvironmentTexts(env);
    std::vector<char*> envp = NullTerminated(envStore);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = root_.file("stderr." + std::to_string(starts_++));
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!stdoutPath_.empty()) {
      posix_spawn_file_actions_addopen(&actions, 1, stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (ownProcessGroup) {
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attr, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0) {
      running_.push_back(pid);
      stderrOf_[pid] = err;
    }
    return pid;
  }

  // The exit status, or -1 when the process has not ended within timeoutMs (it keeps running).
  // Every timeout here guards against a hang and is scaled by Patience.
  int Wait(pid_t pid, int timeoutMs = 30000) {
    const long long end = WallMs() + Patience(timeoutMs);
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        std::erase(running_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (WallMs() >= end) return -1;
      ::usleep(2000);
    }
  }
  // Signals a process this harness started; anything else (a failed start's -1 above all, which
  // would reach every process of the user) is left alone.
  void Signal(pid_t pid, int sig) {
    if (pid > 0 && std::find(running_.begin(), running_.end(), pid) != running_.end()) ::kill(pid, sig);
  }
  int Run(const std::vector<std::string>& args, int timeoutMs = 30000) {
    return Wait(Start(args), timeoutMs);
  }
  bool Running(pid_t pid) {
    return Wait(pid, 0) == -1;
  }

  // Where the standard output of the next starts goes (empty: inherited).
  void SetStdout(const std::string& path) {
    stdoutPath_ = path;
  }

  std::string Stderr(pid_t pid) {
    return ReadBytes(stderrOf_[pid]);
  }

  std::vector<TraceLine> Trace() const {
    std::vector<TraceLine> lines;
    std::istringstream in(ReadBytes(trace));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      TraceLine t;
      fields >> t.ms >> t.pid >> t.event;
      std::getline(fields, t.detail);
      if (!t.detail.empty() && t.detail.front() == ' ') t.detail.erase(0, 1);
      lines.push_back(t);
    }
    return lines;
  }
  std::vector<TraceLine> Events(const std::string& event) const {
    std::vector<TraceLine> out;
    for (const auto& t : Trace()) {
      if (t.event == event) out.push_back(t);
    }
    return out;
  }
  // Waits until the trace holds at least count lines of the event.
  bool WaitForEvent(const std::string& event, size_t count = 1, int timeoutMs = 30000) const {
    const long long end = WallMs() + Patience(timeoutMs);
    while (Events(event).size() < count) {
      if (WallMs() >= end) return false;
      ::usleep(2000);
    }
    return true;
  }
  // The requests the instance ran, as "index text", in order.
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    for (const auto& t : Events("request")) out.push_back(t.detail);
    return out;
  }
  std::vector<std::string> DialogLines() const {
    std::vector<std::string> out;
    std::istringstream in(ReadBytes(dialogs));
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }

  std::string home, runtime, trace, dialogs;

 private:
  TempDir root_;
  std::map<std::string, std::string> env_;
  std::vector<pid_t> running_;
  std::map<pid_t, std::string> stderrOf_;
  int starts_ = 0;
  std::string stdoutPath_;
};

}  // namespace tw::testing
