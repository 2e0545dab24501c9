// What the desktop integration costs a start, against the start itself in the same run:
//  - a start in the steady state (RegisterDocumentClass + IsDefaultMidiPlayer in a registered world,
//    median of many in-process calls) over the median time from process start to first paint
//    (program starts, from the event trace): at most 0.02;
//  - the first registration in an empty world over the same: at most 0.25;
//  - IsDefaultMidiPlayer against `gio mime` for both types on the same worlds: the same answers, in
//    at most 0.01 of gio's time. The figures are of different kinds: a call in the running program
//    against two process starts of gio, which is what a shell script would pay for the answer.
// The cache tools that a first registration starts (and does not wait for) are counted: their cost
// is the desktop's, outside the start's time.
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

#include "bench_kit.h"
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

double Median(const std::vector<double>& v) {
  return tw::bench::SpreadOf(v).median;
}
std::string Show(const std::vector<double>& v, int decimals) {
  return tw::bench::Show(tw::bench::SpreadOf(v), 1, decimals);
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

// Milliseconds from the process's start to its first paint, of `starts` starts but the first.
std::vector<double> StartToFirstPaint(int starts) {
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
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  tw::bench::PrintMachine("start");
  int calls = 1000;
  int starts = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--calls") == 0) calls = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--starts") == 0) starts = std::atoi(argv[i + 1]);
  }

  // First registration, each in an empty world (the cache tools are started, not waited for).
  std::vector<double> first;
  std::vector<std::string> tools;
  for (int i = 0; i < 20; ++i) {
    World world;
    world.desktop.runTool = [&tools, start = world.desktop.runTool](const std::vector<std::string>& argv) {
      tools.push_back(argv.at(0));
      start(argv);
    };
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
    bool gioAnswer = false;
    // 40 calls of ours to a gio round, in alternating order.
    tw::bench::AlternateRounds(
        5,
        [&](int) {
          for (int i = 0; i < 40; ++i) {
            const auto t0 = Clock::now();
            answer = world.shell.IsDefaultMidiPlayer();
            ours.push_back(Ms(t0));
          }
        },
        [&](int) {
          const auto t0 = Clock::now();
          gioAnswer = world.w.GioDefault("audio/midi") == tw::kMainEntryId &&
                      world.w.GioDefault("audio/x-rmid") == tw::kMainEntryId;
          gio.push_back(Ms(t0));
        });
    std::printf("world %-17s IsDefaultMidiPlayer %d, gio %d\n", c.name, answer, gioAnswer);
    same = same && answer == gioAnswer;
  }

  const std::vector<double> paints = StartToFirstPaint(starts);
  const double paint = Median(paints);
  const double steadyRatio = Median(again) / paint;
  const double firstRatio = Median(first) / paint;
  const double gioRatio = Median(ours) / Median(gio);
  std::printf("ms: median (fastest .. slowest)\n");
  std::printf("start to first paint, %d starts:  %s\n", starts - 1, Show(paints, 1).c_str());
  std::printf("steady state, %d calls:         %s  ratio of medians %.4f (budget 0.02)\n", calls,
              Show(again, 3).c_str(), steadyRatio);
  std::printf("first registration, 20:           %s  ratio of medians %.4f (budget 0.25)\n",
              Show(first, 3).c_str(), firstRatio);
  std::printf("  cache tools it starts, not waited for: %.1f a registration (", tools.size() / 20.0);
  for (const char* name : {"update-desktop-database", "update-mime-database"}) {
    std::printf("%s %ld; ", name, static_cast<long>(std::count(tools.begin(), tools.end(), name)));
  }
  std::printf("in all %zu)\n", tools.size());
  tw::bench::PrintPeer("gio mime audio/midi; gio mime audio/x-rmid");
  std::printf("IsDefaultMidiPlayer, %zu calls:    %s\n", ours.size(), Show(ours, 4).c_str());
  std::printf("gio mime, both types, %zu rounds:  %s\n", gio.size(), Show(gio, 1).c_str());
  std::printf(
      "  ratio of medians %.5f (budget 0.01), answers %s; a call in the program against two process "
      "starts of gio\n",
      gioRatio, same ? "the same" : "DIFFER");
  tw::bench::PrintMachine("end");
  return steadyRatio <= 0.02 && firstRatio <= 0.25 && gioRatio <= 0.01 && same ? 0 : 1;
}
