#include "player/mixer/runandwait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "player/mixer/volumecontrol.h"

namespace tw {
namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "test_mixer";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// How fast the wait ends is a figure of the machine; that it ends with the child, and that a
// missing program is told rather than waited for, is what is checked.
TEST(RunAndWait, AnEndedProgramEndsTheWaitAndAMissingProgramFails) {
  App();
  EXPECT_EQ(RunAndWait({"/bin/true"}), 0);
  EXPECT_EQ(RunAndWait({"false"}), 0);  // it ended: its exit status is not the question
  EXPECT_EQ(RunAndWait({"/nonexistent/tw-no-such-program"}), ENOENT);
  EXPECT_EQ(RunAndWait({"tw-no-such-program-in-path"}), ENOENT);
  EXPECT_EQ(RunAndWait({}), ENOENT);
}

TEST(RunAndWait, SleepKeepsTheEventLoopRunningAndCostsLittleProcessorTime) {
  App();
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(50);
  const std::clock_t cpuStart = std::clock();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunAndWait({"sleep", "1"}), 0);
  const double wall = Seconds(start);
  const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  EXPECT_GE(wall, 1.0);
  EXPECT_GE(ticks, 15);  // about 20 in a second
  EXPECT_LT(cpu, 0.2) << "the wait must sleep, not spin";
}

TEST(RunAndWait, AQuitRequestLeavesTheWaitForTheNormalShutDown) {
  App();
  int result = 0;
  double waited = 0;
  QTimer::singleShot(0, [&] {
    const auto start = std::chrono::steady_clock::now();
    // The child keeps no descriptor of ours open, so nothing waits for its minute after the test.
    result = RunAndWait({"sh", "-c", "exec sleep 60 >/dev/null 2>&1 </dev/null"});
    waited = Seconds(start);
  });
  QTimer::singleShot(200, [] { QCoreApplication::quit(); });
  // The main loop also ends: control comes back here, where the shut-down would run.
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_EQ(result, kRunAndWaitQuit);
  EXPECT_LT(waited, 30.0);  // not the child's minute
}

TEST(ExternalVolumeControl, PrefersPavucontrolThenAlsamixerInATerminal) {
  struct Case {
    std::vector<std::string> installed;
    std::vector<std::string> command;
  } cases[] = {
      {{"pavucontrol", "alsamixer", "xterm"}, {"pavucontrol"}},
      {{"alsamixer", "xterm", "x-terminal-emulator"}, {"x-terminal-emulator", "-e", "alsamixer"}},
      {{"alsamixer", "xterm"}, {"xterm", "-e", "alsamixer"}},
      {{"alsamixer"}, {}},
      {{"xterm"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    auto installed = [&](const std::string& name) {
      return std::find(c.installed.begin(), c.installed.end(), name) != c.installed.end();
    };
    EXPECT_EQ(ExternalVolumeControl(installed), c.command);
  }
}

TEST(OpenVolumeControl, OwnWindowFirstThenTheDesktopsMixer) {
  std::vector<std::vector<std::string>> ran;
  int beeps = 0;
  bool windowShows = true;
  bool running = false;
  int runResult = 0;
  VolumeControlHooks hooks;
  hooks.showMixerWindow = [&] { return windowShows; };
  hooks.installed = [](const std::string& name) { return name == "pavucontrol"; };
  hooks.running = [&](const std::string&) { return running; };
  hooks.beep = [&] { ++beeps; };
  hooks.run = [&](const std::vector<std::string>& command) {
    ran.push_back(command);
    return runResult;
  };

  EXPECT_EQ(OpenVolumeControl(hooks), VolumeControlResult::MixerWindow);
  EXPECT_TRUE(ran.empty());

  windowShows = false;
  EXPECT_EQ(OpenVolumeControl(hooks), VolumeControlResult::ExternalEnded);
  EXPECT_EQ(ran, (std::vector<std::vector<std::string>>{{"pavucontrol"}}));

  running = true;
  EXPECT_EQ(OpenVolumeControl(hooks), VolumeControlResult::AlreadyRunning);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(ran.size(), 1u);

  running = false;
  runResult = kRunAndWaitQuit;
  EXPECT_EQ(OpenVolumeControl(hooks), VolumeControlResult::QuitDuringWait);
  runResult = ENOENT;
  EXPECT_EQ(OpenVolumeControl(hooks), VolumeControlResult::StartFailed);
  hooks.installed = [](const std::string&) { return false; };
  EXPECT_EQ(OpenVolumeControl(hooks), VolumeControlResult::NoneAvailable);
}

TEST(ProgramLookup, FindsProgramsInPathAndRunningProcesses) {
  EXPECT_TRUE(ProgramInPath("sh"));
  EXPECT_FALSE(ProgramInPath("tw-no-such-program-in-path"));
  EXPECT_FALSE(ProgramInPath("/bin/sh"));  // a name, not a path
  EXPECT_TRUE(ProgramRunning("test_mixer"));
  EXPECT_FALSE(ProgramRunning("tw-no-such-process"));
}

}  // namespace
}  // namespace tw
