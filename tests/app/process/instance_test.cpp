// The program as a process: single instance, hand-over, start-up order, session end, first run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/fileio.h"
#include "platform/msgbus.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;

// Starts the instance and waits for the end of its start-up.
pid_t StartInstance(ProgramHarness& h, const std::vector<std::string>& args = {}) {
  const pid_t pid = h.Start(args);
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  return pid;
}

void EndInstance(ProgramHarness& h, pid_t pid) {
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
}

TEST(Instance, SecondStartHandsOverItsRequestsInOrder) {
  ProgramHarness h;
  const pid_t first = StartInstance(h);
  const pid_t second = h.Start({"P", "rel dir/a.mid", "/b\nline.mid", "/c[1].mid"}, "/tmp");
  EXPECT_EQ(h.Wait(second), 0) << h.Stderr(second);
  ASSERT_TRUE(h.WaitForEvent("request", 3));
  EXPECT_EQ(h.Requests(),
            (std::vector<std::string>{"1 P/tmp/rel dir/a.mid", "2 /b\\nline.mid", "3 /c[1].mid"}));
  // The second process made no window and touched nothing.
  EXPECT_EQ(h.Events("first-paint").size(), 1u);
  for (const auto& t : h.Events("request")) EXPECT_EQ(t.pid, first);
  // A second start without arguments only brings nothing in.
  EXPECT_EQ(h.Run({}), 0);
  EXPECT_EQ(h.Requests().size(), 3u);
  EXPECT_TRUE(h.Running(first));
  EndInstance(h, first);
}

TEST(Instance, FiveStartsAtOnceLeaveOneInstanceAndEveryRequest) {
  ProgramHarness h;
  std::vector<pid_t> pids;
  for (int i = 1; i <= 5; ++i) pids.push_back(h.Start({"/tune" + std::to_string(i) + ".mid"}));
  ASSERT_TRUE(h.WaitForEvent("request", 5)) << h.Trace().size();
  // The instance is the one that started up; every other start hands over and ends.
  const auto done = h.Events("startup-done");
  ASSERT_EQ(done.size(), 1u);
  const pid_t instance = done[0].pid;
  ASSERT_NE(std::find(pids.begin(), pids.end(), instance), pids.end());
  for (pid_t pid : pids) {
    if (pid != instance) {
      EXPECT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
    }
  }
  EXPECT_TRUE(h.Running(instance));
  EXPECT_EQ(h.Events("startup-done").size(), 1u);
  std::vector<std::string> tunes;
  for (const auto& r : h.Requests()) tunes.push_back(r.substr(2));
  std::sort(tunes.begin(), tunes.end());
  EXPECT_EQ(tunes,
            (std::vector<std::string>{"/tune1.mid", "/tune2.mid", "/tune3.mid", "/tune4.mid", "/tune5.mid"}));
  EndInstance(h, instance);
}

TEST(Instance, AKilledInstanceLeavesAStaleEndpointThatTheNextStartRecovers) {
  ProgramHarness h;
  const pid_t first = StartInstance(h);
  h.Signal(first, SIGKILL);
  h.Wait(first);
  ASSERT_TRUE(std::filesystem::exists(h.runtime + "/tunewright/TMasterFrm"));
  const pid_t next = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done", 2)) << h.Stderr(next);
  EXPECT_EQ(h.Run({"Z/after.mid"}), 0);
  ASSERT_TRUE(h.WaitForEvent("request"));
  EXPECT_EQ(h.Events("request").back().pid, next);
  EndInstance(h, next);
}

TEST(Instance, HandOverDuringStartUpRunsAfterIt) {
  ProgramHarness h;
  // Long enough for the second start to be over well before, even under a sanitizer on a busy machine.
  h.SetEnv("TUNEWRIGHT_STARTUP_DELAY_MS", std::to_string(testing::Patience(4000)));
  const pid_t first = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("first-paint"));
  EXPECT_EQ(h.Run({"/early.mid"}), 0);  // answered at once, though start-up has not finished
  EXPECT_TRUE(h.Events("startup-done").empty());
  ASSERT_TRUE(h.WaitForEvent("request"));
  const auto done = h.Events("startup-done");
  ASSERT_EQ(done.size(), 1u);
  const auto trace = h.Trace();
  const auto pos = [&](const std::string& e) {
    return std::find_if(trace.begin(), trace.end(), [&](const auto& t) { return t.event == e; }) -
           trace.begin();
  };
  EXPECT_LT(pos("handover"), pos("startup-done"));
  EXPECT_GT(pos("request"), pos("startup-done"));
  EndInstance(h, first);
}

TEST(Instance, AFailedHandOverIsReportedNotTakenForSuccess) {
  ProgramHarness h;
  // An owner that takes the connection and never answers (it refuses every peer).
  ::setenv("XDG_RUNTIME_DIR", h.runtime.c_str(), 1);
  BusServer owner;
  ASSERT_EQ(owner.Claim(BusFolder(), kMainWindowClass), BusServer::ClaimResult::Claimed);
  owner.SetAllowedUid(::getuid() + 1);
  const pid_t second = h.Start({"/x.mid"});
  int rc = -1;
  for (int i = 0; i < 2000 && rc == -1; ++i) {
    owner.Poll();
    rc = h.Wait(second, 5);
  }
  EXPECT_NE(rc, 0);
  EXPECT_NE(h.Stderr(second).find("no answer"), std::string::npos) << h.Stderr(second);
  // Told in a box too: a start from the desktop or the browser has no terminal.
  const auto boxes = h.DialogLines();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("1|4|0|The hand-over to the running Tunewright failed: no answer", 0), 0u) << boxes[0];
  EXPECT_FALSE(std::filesystem::exists(h.home));  // nothing was touched
}

TEST(Instance, ARefusedCommandLineIsToldInABox) {
  ProgramHarness h;
  const std::vector<std::string> args(1025, "/a.mid");
  const pid_t pid = h.Start(args);
  EXPECT_EQ(h.Wait(pid), 2);
  EXPECT_NE(h.Stderr(pid).find("too many arguments"), std::string::npos) << h.Stderr(pid);
  EXPECT_EQ(h.DialogLines(),
            std::vector<std::string>{"1|4|0|The command line cannot be taken: too many arguments (1025; at most 1024)."});
  EXPECT_FALSE(std::filesystem::exists(h.home));
}

TEST(Instance, APeerOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs to switch to another user id";
  ProgramHarness h;
  const pid_t first = StartInstance(h);
  // Open the way to the socket, so only the peer check stands between the other user and the program.
  const std::string bus = h.runtime + "/tunewright";
  for (const std::string& p : {h.rootPath(), h.runtime, bus}) ::chmod(p.c_str(), 0711);
  ::chmod((bus + "/TMasterFrm").c_str(), 0777);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
    BusMessage msg{kWmInstanceRequest, 1, 0, {"P/intruder.mid"}, false};
    const SendResult r = BusSend(bus, kMainWindowClass, msg, 3000);
    ::_exit(r.status == SendStatus::Ok ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's message was answered";
  // A request of our own after it: once that one has run, the other user's would have run before.
  EXPECT_EQ(h.Run({"/own.mid"}), 0);
  ASSERT_TRUE(h.WaitForEvent("request"));
  EXPECT_EQ(h.Requests(), std::vector<std::string>{"1 /own.mid"});
  EndInstance(h, first);
}

TEST(Instance, SessionEndRunsOnceAndLeavesTheFilesWritten) {
  ProgramHarness h;
  const pid_t first = StartInstance(h);
  ASSERT_FALSE(FileExists(h.home + "/Tunewright.ini"));
  h.Signal(first, SIGTERM);
  h.Signal(first, SIGHUP);
  EXPECT_EQ(h.Wait(first), 0) << h.Stderr(first);
  EXPECT_EQ(h.Events("session-end").size(), 1u);
  EXPECT_EQ(h.Events("finished").size(), 1u);
  EXPECT_TRUE(h.Events("close").empty());
  const std::string ini = ReadBytes(h.home + "/Tunewright.ini");
  EXPECT_NE(ini.find("StartNotification=1\r\n"), std::string::npos);
  for (const char* f : {"Music.dex", "Music.dax", "Artists.dex", "Categories.dex"}) {
    EXPECT_TRUE(FileExists(h.home + "/" + f)) << f;
  }
  // The lock went with the process: the next start is an instance again, and no longer a first run.
  const pid_t next = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done", 2)) << h.Stderr(next);
  EndInstance(h, next);
  EXPECT_EQ(h.DialogLines().size(), 2u);  // the first-run questions came once
}

TEST(Instance, FirstRunQuestionsAreLoggedWithTheirHelpContexts) {
  ProgramHarness h;
  const pid_t first = StartInstance(h);
  EXPECT_EQ(h.DialogLines(),
            (std::vector<std::string>{
                "3|1027|201|Scan your system to find all MIDI files (recommended)?\\n",
                "3|1027|202|Make Tunewright your default MIDI player (recommended) ?"}));
  EndInstance(h, first);
}

TEST(Instance, AnIncompleteLibraryIsReportedAndLeftAlone) {
  ProgramHarness h;
  ASSERT_TRUE(ForceDirectories(h.home));
  testing::WriteBytes(h.home + "/Artists.dex", "");
  const pid_t pid = h.Start({});
  EXPECT_EQ(h.Wait(pid), 3);
  EXPECT_NE(h.Stderr(pid).find("Music.dax"), std::string::npos);
  ASSERT_EQ(h.DialogLines().size(), 1u);
  EXPECT_EQ(h.DialogLines()[0].rfind("1|4|0|", 0), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.home), {}), 1);
}

TEST(Instance, RepeatedSecondStartsEachHandOverOnce) {
  ProgramHarness h;
  const pid_t first = StartInstance(h);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(h.Run({"/again" + std::to_string(i) + ".mid"}), 0);
    ASSERT_TRUE(h.WaitForEvent("request", static_cast<size_t>(i)));
  }
  EXPECT_EQ(h.Requests(), (std::vector<std::string>{"1 /again1.mid", "1 /again2.mid", "1 /again3.mid"}));
  for (const auto& t : h.Events("request")) EXPECT_EQ(t.pid, first);
  EndInstance(h, first);
}

}  // namespace
}  // namespace tw
