#pragma once
// openbox on a private X server, for tests that must see windows as a desktop lays them out: a
// reparenting window manager puts every program's top-level window into a frame of its own.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "spawn_args.h"

namespace tw::testing {

// The window's parent: the root window until a window manager frames it.
inline Window ParentOf(Display* x, Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x, w, &root, &parent, &children, &n)) return 0;
  if (children) XFree(children);
  return parent;
}

class WindowManager {
 public:
  // Starts openbox on display and waits (up to timeoutMs) until it manages the screen.
  WindowManager(const std::string& display, int timeoutMs) {
    std::vector<std::string> env = EnvironmentTexts(EnvironmentWith({{"DISPLAY", display}}));
    std::vector<char*> envp = NullTerminated(env);
    std::vector<std::string> args{"openbox", "--sm-disable"};
    std::vector<char*> argv = NullTerminated(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "openbox", &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0) managing_ = WaitUntilManaging(display, timeoutMs);
  }
  ~WindowManager() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool managing() const { return managing_; }

 private:
  // A manager that follows the desktop conventions names its check window on the root window; but
  // openbox drops the windows mapped while it still starts, so a probe window must be framed too.
  static bool WaitUntilManaging(const std::string& display, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Display* x = nullptr;
    while (!x && std::chrono::steady_clock::now() < end) {
      x = XOpenDisplay(display.c_str());
      if (!x) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!x) return false;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < end) {
      Atom type = None;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type, &format, &n, &after,
                         &data);
      found = data != nullptr && n == 1;
      if (data) XFree(data);
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool framed = false;
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    for (int round = 0; found && !framed && std::chrono::steady_clock::now() < end; ++round) {
      if (round % 25 == 0) {  // asked again now and then: a request made too early is lost
        XUnmapWindow(x, probe);
        XMapWindow(x, probe);
        XSync(x, False);
      }
      framed = ParentOf(x, probe) != DefaultRootWindow(x);
      if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XDestroyWindow(x, probe);
    XCloseDisplay(x);
    return framed;
  }

  pid_t pid_ = -1;
  bool managing_ = false;
};

}  // namespace tw::testing
