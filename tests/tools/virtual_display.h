#pragma once
// A private X server for process-level tests that need real windows: key presses and mouse moves
// through xdotool reach the program's windows, and nothing touches the developer's display.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "program_harness.h"
#include "spawn_args.h"
#include "window_manager.h"

extern char** environ;

namespace tw::testing {

inline bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The desktop the window tests drive: the X server, the window manager and the tools that drive it and
// read it back (scripts/lib.sh installs them).
inline bool DesktopToolsPresent() {
  return OnPath("Xvfb") && OnPath("openbox") && OnPath("xdotool") && OnPath("xwininfo") && OnPath("xprop");
}

class VirtualDisplay {
 public:
  // withWindowManager: openbox runs on the display, so that windows are framed, placed, stacked and
  // given the focus as on a desktop (placement, transient windows, the keyboard's way).
  explicit VirtualDisplay(const std::string& screen = "1024x768x24", bool withWindowManager = false) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv = NullTerminated(args);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
    if (withWindowManager && !display_.empty()) wm_ = std::make_unique<WindowManager>(display_, Patience(30000));
  }
  ~VirtualDisplay() {
    wm_.reset();  // before its display goes
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return display_; }
  // True when a window manager was asked for and has taken the display.
  bool hasWindowManager() const { return wm_ && wm_->managing(); }

  // Runs a command with DISPLAY set to this display and returns its standard output.
  std::string Output(const std::string& command) const {
    std::string out;
    if (FILE* p = ::popen(("DISPLAY=" + display_ + " " + command + " 2>/dev/null").c_str(), "r")) {
      char buf[4096];
      size_t n = 0;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }

  // The outer rectangle (frame included) of the first visible window whose title matches the regular
  // expression, waiting for it up to timeoutMs (scaled by Patience); no id and x < 0 when none came.
  struct Frame {
    int x = -1, y = -1, width = 0, height = 0;
    std::string id;
  };
  Frame WaitForWindow(const std::string& titleRegex, int timeoutMs = 30000) const {
    Frame f = FindWindow(titleRegex);
    const long long end = WallMs() + Patience(timeoutMs);
    while (f.id.empty() && WallMs() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      f = FindWindow(titleRegex);
    }
    return f;
  }

  // The same, looked up once: for a test whose own event loop must run between the looks.
  Frame FindWindow(const std::string& titleRegex) const {
    Frame f;
    const std::string ids = Output("xdotool search --onlyvisible --name '" + titleRegex + "'");
    f.id = ids.substr(0, ids.find('\n'));
    if (f.id.empty()) return f;
    // The frame's extents around the client, as the window manager reports them.
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::string extents = Output("xprop -id " + f.id + " _NET_FRAME_EXTENTS");
    std::sscanf(extents.c_str() + std::min(extents.size(), extents.find('=') + 1), " %d, %d, %d, %d", &left,
                &right, &top, &bottom);
    // The client's place on the screen (xdotool's geometry counts the frame's offset twice).
    const std::string info = Output("xwininfo -id " + f.id);
    const auto field = [&info](const char* name) {
      const size_t at = info.find(name);
      return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + std::strlen(name));
    };
    const int x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
    const int w = field("Width:"), h = field("Height:");
    f.x = x - left;
    f.y = y - top;
    f.width = w + left + right;
    f.height = h + top + bottom;
    return f;
  }

  // Runs xdotool against this display; true when it succeeded. A search --sync for a window that
  // never comes (or is already gone) would wait for ever: the tool is ended after a long time.
  bool Tool(const std::string& args) const {
    const std::string limit = "timeout -s KILL " + std::to_string(Patience(60000) / 1000) + " ";
    return std::system(("DISPLAY=" + display_ + " " + limit + "xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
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
  std::unique_ptr<WindowManager> wm_;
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
