// The plug-in measured against the program's own ways in, in one run:
//  1. a file handed over by the plug-in (nphost's NPP_StreamAsFile until the program's "play" event)
//     against a second start "tunewright P file" of a like tune (its start until "play"), in
//     alternating order. The user waits for the program's 200 ms request timer too, so the ratio is
//     printed with it; the ratio without it shows the hand-over's own part. Also how long
//     NPP_StreamAsFile holds the browser, against the second start's whole life.
//  2. dlopen + NP_GetEntryPoints + NP_Initialize in a fresh host against dlopen of Qt Widgets alone.
//
//   plugin_bench [rounds]      (default 5; medians with the fastest and slowest round)
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>

#include "bench_kit.h"
#include "platform/registry.h"
#include "program_harness.h"

namespace {

using tw::testing::ProgramHarness;
using tw::testing::ReadBytes;
using tw::testing::WallMs;

double Median(const std::vector<double>& v) {
  return tw::bench::SpreadOf(v).median;
}
std::string Show(const std::vector<double>& v) {
  return tw::bench::Show(tw::bench::SpreadOf(v), 1, 1);
}

// The named figure of nphost's "call NAME ..." line.
double Figure(const std::string& out, const std::string& call, const std::string& name) {
  const std::regex line("call " + call + " .*" + name + "=([0-9.]+)");
  std::smatch m;
  return std::regex_search(out, m, line) ? std::stod(m[1]) : -1;
}

bool WaitPlays(const ProgramHarness& h, size_t count) {
  return h.WaitForEvent("play", count, 30000);
}

std::string RunHost(ProgramHarness& h, const std::vector<std::string>& args, const std::string& out) {
  h.SetStdout(out);
  const pid_t pid = h.Start(args, "/", TW_NPHOST_PATH);
  h.SetStdout({});
  h.Wait(pid, 30000);
  return ReadBytes(out);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  tw::bench::PrintMachine("start");
  const std::string tune = std::string(TW_SOURCE_DIR) + "/tests/player/data/wholems_format0.mid";
  ProgramHarness h;
  tw::Registry(h.rootPath() + "/registry")
      .WriteString("HKEY_CLASSES_ROOT\\Tunewright.Document\\Shell\\Open\\Command", "",
                   "\"" + ProgramHarness::ProgramPath() + "\" \"P%1\"");
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", h.rootPath() + "/out.wav");
  const std::string cache = h.rootPath() + "/cache";
  ::mkdir(cache.c_str(), 0700);
  const pid_t main = h.Start({});
  if (!h.WaitForEvent("startup-done", 1, 30000)) {
    std::fprintf(stderr, "plugin_bench: the program did not start\n%s", h.Stderr(main).c_str());
    return 1;
  }

  std::vector<double> viaPlugin, viaSecondStart, streamAsFile, secondLife;
  size_t plays = 0;
  tw::bench::PrintPeer(ProgramHarness::ProgramPath() + " P COPY.mid   (a second start, the program running)");
  tw::bench::AlternateRounds(
      rounds,
      [&](int i) {
        const std::string url = "http://127.0.0.1:9/bench/plugin" + std::to_string(i) + ".mid";
        const std::string out =
            RunHost(h, {"--plugin", TW_PLUGIN_PATH, "--cache", cache, "new", "stream", url, tune},
                    h.rootPath() + "/nphost.out");
        if (!WaitPlays(h, ++plays)) tw::bench::Die("no play after the plug-in's hand-over");
        const double start = Figure(out, "NPP_StreamAsFile", "start_ms");
        viaPlugin.push_back(static_cast<double>(h.Events("play").back().ms) - start);
        streamAsFile.push_back(Figure(out, "NPP_StreamAsFile", "wall_ms"));
      },
      [&](int i) {
        const std::string copy = h.rootPath() + "/second" + std::to_string(i) + ".mid";
        tw::testing::WriteBytes(copy, ReadBytes(tune));
        const long long t0 = WallMs();
        const pid_t second = h.Start({"P", copy});
        h.Wait(second, 30000);
        const long long ended = WallMs();
        if (!WaitPlays(h, ++plays)) tw::bench::Die("no play after the second start");
        viaSecondStart.push_back(static_cast<double>(h.Events("play").back().ms - t0));
        secondLife.push_back(static_cast<double>(ended - t0));
      });
  h.Signal(main, SIGTERM);
  h.Wait(main, 20000);

  // Loading is short and the machine shared: more rounds, and the fastest of each side compared too.
  std::vector<double> pluginLoad, qtLoad;
  tw::bench::AlternateRounds(
      std::max(rounds, 15),
      [&](int) {
        const std::string out = RunHost(h, {"--plugin", TW_PLUGIN_PATH}, h.rootPath() + "/load.out");
        pluginLoad.push_back(Figure(out, "dlopen", "wall_ms") + Figure(out, "NP_GetEntryPoints", "wall_ms") +
                             Figure(out, "NP_Initialize", "wall_ms"));
      },
      [&](int) {
        const std::string qt = RunHost(h, {"--dlopen-only", "libQt6Widgets.so.6"}, h.rootPath() + "/qt.out");
        qtLoad.push_back(Figure(qt, "dlopen", "wall_ms"));
      });

  std::vector<double> withoutTimer;
  for (double ms : viaPlugin) withoutTimer.push_back(ms - 200);
  const double tPlugin = Median(viaPlugin), tBare = Median(withoutTimer), tSecond = Median(viaSecondStart);
  const double tAsFile = Median(streamAsFile), tLife = Median(secondLife);
  const double tLoad = Median(pluginLoad), tQt = Median(qtLoad);
  std::printf("rounds %d, ms: median (fastest .. slowest)\n", rounds);
  std::printf("plug-in: file complete -> play                 %s\n", Show(viaPlugin).c_str());
  std::printf("  the same less the 200 ms request timer       %s\n", Show(withoutTimer).c_str());
  std::printf("second start: start -> play                    %s\n", Show(viaSecondStart).c_str());
  std::printf("  ratio of medians %.2f as the user waits, %.2f without the timer (at most 0.70, a target set "
              "without the timer)\n",
              tSecond > 0 ? tPlugin / tSecond : 0, tSecond > 0 ? tBare / tSecond : 0);
  std::printf("NPP_StreamAsFile holds the browser             %s\n", Show(streamAsFile).c_str());
  std::printf("second start's life                            %s\n", Show(secondLife).c_str());
  std::printf("  ratio of medians %.3f (at most 0.100)\n", tLife > 0 ? tAsFile / tLife : 0);
  tw::bench::PrintPeer("nphost --dlopen-only libQt6Widgets.so.6");
  std::printf("dlopen + NP_GetEntryPoints + NP_Initialize     %s\n", Show(pluginLoad).c_str());
  std::printf("dlopen of libQt6Widgets.so.6 alone             %s\n", Show(qtLoad).c_str());
  const double fastLoad = tw::bench::SpreadOf(pluginLoad).min, fastQt = tw::bench::SpreadOf(qtLoad).min;
  std::printf("  ratio of medians %.2f, of the fastest %.2f (at most 1.20)\n", tQt > 0 ? tLoad / tQt : 0,
              fastQt > 0 ? fastLoad / fastQt : 0);
  tw::bench::PrintMachine("end");
  return 0;
}
