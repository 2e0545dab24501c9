#pragma once
// A private X server for process-level tests that need real windows: key presses and mouse moves
// through xdotool reach the program's windows, and nothing touches the developer's display.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "program_harness.h"

extern char** environ;

namespace tw::testing {

inline bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& screen = "1024x768x24") {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return display_; }

  // Runs xdotool against this display; true when it succeeded. A search --sync for a window that
  // never comes (or is already gone) would wait for ever: the tool is ended after a long time.
  bool Tool(const std::string& args) const {
    const std::string limit = "timeout -s KILL " + std::to_string(Patience(60000) / 1000) + " ";
    return std::system(("DISPLAY=" + display_ + " " + limit + "xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
  }

  // Waits for a visible window whose name matches the pattern; the timeout is scaled by Patience.
  bool WaitForWindow(const std::string& pattern, int timeoutMs) const {
    const long long end = WallMs() + Patience(timeoutMs);
    for (;;) {
      if (Tool("search --onlyvisible --name '" + pattern + "'")) return true;
      if (WallMs() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // Points a harness at this display with the real X platform.
  void Use(ProgramHarness& h) const {
    h.SetEnv("QT_QPA_PLATFORM", "xcb");
    // The X keyboard library hands strndup a buffer without a terminating NUL, which the strict
    // string checks of a sanitized build report; the program's own code is not involved.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
      h.SetEnv("ASAN_OPTIONS", std::string(asan) + ":strict_string_checks=0");
    }
    h.SetEnv("DISPLAY", display_);
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Waits for a line of the dialog log that holds part.
// The timeout guards against a hang and is scaled by Patience.
inline bool WaitForDialogLine(const ProgramHarness& h, const std::string& part, int timeoutMs) {
  const long long end = WallMs() + Patience(timeoutMs);
  for (;;) {
    for (const auto& line : h.DialogLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    if (WallMs() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace tw::testing
