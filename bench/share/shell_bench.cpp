// What the desktop integration costs a start, against the start itself in the same run:
//  - a start in the steady state (RegisterDocumentClass + IsDefaultMidiPlayer in a registered world,
//    median of many in-process calls) over the median time from process start to first paint
//    (program starts, from the event trace): at most 0.02;
//  - the first registration in an empty world over the same: at most 0.25;
//  - IsDefaultMidiPlayer against `gio mime` for both types on the same worlds: the same answers, in
//    at most 0.01 of gio's time.
//
//   shell_bench [--calls N] [--starts N]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desktop_world.h"
#include "platform/fileio.h"
#include "program_harness.h"
#include "share/shellintegration.h"

namespace {

using Clock = std::chrono::steady_clock;
using tw::testing::DesktopWorld;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Die(const std::string& what) {
  std::fprintf(stderr, "shell_bench: %s\n", what.c_str());
  std::exit(2);
}

struct World {
  explicit World(std::vector<std::string> desktops = {}) : w(std::move(desktops)) {
    exe = w.dir.file("bin/tunewright");
    w.Put(exe, "#!/bin/sh\n");
    ::chmod(exe.c_str(), 0755);
    std::filesystem::create_directories(w.dir.file("app"));
  }
  void Register() {
    std::string error;
    if (!shell.RegisterDocumentClass(exe, icon, &error)) Die(error);
  }
  DesktopWorld w;
  tw::Registry registry{w.dir.file("registry")};
  tw::DesktopFiles desktop{w.xdg};
  tw::ShellIntegration shell{registry, desktop, w.dir.file("app")};
  std::string exe;
  std::string icon = std::string(15535, 'p');  // the size of the program's icon
};

// Median milliseconds from the process's start to its first paint, over `starts` starts.
double StartToFirstPaint(int starts) {
  tw::testing::ProgramHarness h;
  std::vector<double> ms;
  for (int i = 0; i < starts; ++i) {
    const pid_t pid = h.Start({});
    if (!h.WaitForEvent("first-paint", static_cast<size_t>(i) + 1)) Die("no first paint: " + h.Stderr(pid));
    h.Signal(pid, SIGTERM);
    h.Wait(pid);
    long long begin = -1, paint = -1;
    for (const auto& t : h.Trace()) {
      if (t.pid != pid) continue;
      if (t.event == "process-start") begin = t.ms;
      if (t.event == "first-paint") paint = t.ms;
    }
    if (begin < 0 || paint < 0) Die("trace incomplete");
    if (i > 0) ms.push_back(static_cast<double>(paint - begin));  // the first start is a first run
  }
  return Median(ms);
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 1000;
  int starts = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--calls") == 0) calls = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--starts") == 0) starts = std::atoi(argv[i + 1]);
  }

  // First registration, each in an empty world (the cache tools are started, not waited for).
  std::vector<double> first;
  for (int i = 0; i < 20; ++i) {
    World world;
    const auto t0 = Clock::now();
    world.Register();
    world.shell.IsDefaultMidiPlayer();
    first.push_back(Ms(t0));
    tw::WaitForDesktopTools(5000);
  }

  // The steady state: everything in place.
  World steady;
  steady.Register();
  tw::WaitForDesktopTools(5000);
  std::vector<double> again;
  for (int i = 0; i < calls; ++i) {
    // As a new process finds it: nothing known in advance.
    const auto t0 = Clock::now();
    tw::Registry registry(steady.registry.path());
    tw::DesktopFiles desktop(steady.w.xdg);
    desktop.runTool = [](const std::vector<std::string>&) { Die("a cache tool in the steady state"); };
    tw::ShellIntegration shell(registry, desktop, steady.w.dir.file("app"));
    std::string error;
    if (!shell.RegisterDocumentClass(steady.exe, steady.icon, &error)) Die(error);
    shell.IsDefaultMidiPlayer();
    again.push_back(Ms(t0));
  }

  // Answers against gio on explicit worlds.
  struct Case {
    const char* name;
    std::vector<std::string> desktops;
    std::string file, text;
    bool makeDefault;
  };
  const std::vector<Case> cases = {
      {"ours", {}, "config/mimeapps.list", "", true},
      {"another",
       {},
       "config/mimeapps.list",
       "[Default Applications]\naudio/midi=a.desktop\naudio/x-rmid=a.desktop\n",
       false},
      {"desktop-specific",
       {"gnome"},
       "config/gnome-mimeapps.list",
       "[Default Applications]\naudio/midi=a.desktop\n",
       true},
      {"config-dirs",
       {},
       "sysconfig/mimeapps.list",
       "[Default Applications]\naudio/midi=a.desktop\naudio/x-rmid=a.desktop\n",
       false},
  };
  std::vector<double> ours, gio;
  bool same = true;
  for (const auto& c : cases) {
    World world(c.desktops);
    world.w.InstallOther("a.desktop");
    if (!c.text.empty()) world.w.Put(world.w.dir.file(c.file), c.text);
    world.desktop.runTool = [&world](const std::vector<std::string>& a) { world.w.Run(a); };
    world.Register();
    if (c.makeDefault) {
      world.shell.AssociateExtension(".mid", world.shell.BackupPath(".mid"));
      world.shell.AssociateExtension(".rmi", world.shell.BackupPath(".rmi"));
    }
    bool answer = false;
    for (int i = 0; i < 200; ++i) {
      const auto t0 = Clock::now();
      answer = world.shell.IsDefaultMidiPlayer();
      ours.push_back(Ms(t0));
    }
    bool gioAnswer = false;
    for (int i = 0; i < 5; ++i) {
      const auto t0 = Clock::now();
      gioAnswer = world.w.GioDefault("audio/midi") == tw::kMainEntryId &&
                  world.w.GioDefault("audio/x-rmid") == tw::kMainEntryId;
      gio.push_back(Ms(t0));
    }
    std::printf("world %-17s IsDefaultMidiPlayer %d, gio %d\n", c.name, answer, gioAnswer);
    same = same && answer == gioAnswer;
  }

  const double paint = StartToFirstPaint(starts);
  const double steadyRatio = Median(again) / paint;
  const double firstRatio = Median(first) / paint;
  const double gioRatio = Median(ours) / Median(gio);
  std::printf("start to first paint (median of %d starts): %.1f ms\n", starts - 1, paint);
  std::printf("steady state, median of %d calls:  %.3f ms  ratio %.4f (budget 0.02)\n", calls, Median(again),
              steadyRatio);
  std::printf("first registration, median of 20:  %.3f ms  ratio %.4f (budget 0.25)\n", Median(first),
              firstRatio);
  std::printf(
      "IsDefaultMidiPlayer %.4f ms, gio mime (both types) %.1f ms: ratio %.5f (budget 0.01), answers %s\n",
      Median(ours), Median(gio), gioRatio, same ? "the same" : "DIFFER");
  return steadyRatio <= 0.02 && firstRatio <= 0.25 && gioRatio <= 0.01 && same ? 0 : 1;
}
