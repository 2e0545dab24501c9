// The library in the running program: a small library opens, one title is deleted through the
// window with the keyboard, and the files hold the deletion after the program has ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "library_fixture.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::WallMs;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A private X server for the program, so real key presses can reach its window.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd",  fd,          "-screen",
                                  "0",    "1024x768x24", "-nolisten", "tcp"};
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
  const std::string& name() const { return display_; }

  // Runs xdotool against this display; true when it succeeded.
  bool Tool(const std::string& args) const {
    return std::system(("DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

bool WaitForLine(const ProgramHarness& h, const std::string& part, int timeoutMs) {
  const long long end = WallMs() + timeoutMs;
  for (;;) {
    for (const auto& line : h.DialogLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    if (WallMs() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(LibrarySmoke, DeletingATitleThroughTheWindowReachesTheFiles) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/lib.sh)";
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty());
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  const std::string home = h.home + "/";
  const auto lib = testing::WriteFixtureLibrary(home, {"Air", "Bourree", "Chaconne"}, h.rootPath());
  // A settings file: no first-run questions, so the delete question is the first box.
  testing::WriteBytes(home + "Tunewright.ini",
                      "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
  h.SetEnv("QT_QPA_PLATFORM", "xcb");
  // The X keyboard library hands strndup a buffer without a terminating NUL, which the strict
  // string checks of a sanitized build report; the program's own code is not involved.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    h.SetEnv("ASAN_OPTIONS", std::string(asan) + ":strict_string_checks=0");
  }
  h.SetEnv("DISPLAY", display.name());
  h.SetEnv("TUNEWRIGHT_ANSWERS", "1");  // OK to the question
  const pid_t pid = h.Start({});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);

  // The all-tunes grid has the focus with its first row selected: Titles > Delete.
  bool asked = false;
  for (int attempt = 0; attempt < 5 && !asked; ++attempt) {
    display.Tool("search --sync --onlyvisible --name '^Tunewright$' windowfocus --sync");
    display.Tool("key --clearmodifiers alt+t");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    display.Tool("key d");
    asked = WaitForLine(h, "Permanently delete", 2000);
    if (!asked) display.Tool("key Escape");
  }
  ASSERT_TRUE(asked) << h.Stderr(pid);
  const auto lines = h.DialogLines();
  const auto question = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Permanently delete") != std::string::npos;
  });
  // The box: confirmation (3), OK and Cancel (12), naming one of the titles.
  int32_t deleted = 0;
  for (const auto& t : lib.tunes) {
    if (*question == "3|12|0|Permanently delete \"" + t.Title + "\" from the database and all albums?")
      deleted = t.TuneKey;
  }
  ASSERT_NE(deleted, 0) << *question;

  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);

  std::vector<TTuneRec> stored;
  ASSERT_TRUE(ReadRecordFile(home + "Music.dex", stored));
  std::vector<int32_t> live;
  for (const auto& r : stored) {
    if (r.Live) live.push_back(r.TuneKey);
    if (r.TuneKey == deleted) {
      EXPECT_FALSE(r.Live);  // marked deleted, or packed away
    }
  }
  EXPECT_EQ(live.size(), 2u);
  EXPECT_EQ(std::count(live.begin(), live.end(), deleted), 0);
  std::vector<TTuneRec> tracks;
  ASSERT_TRUE(ReadRecordFile(home + "Albums_AT.dex", tracks));
  EXPECT_EQ(tracks.size(), 2u);
  for (const auto& t : tracks) EXPECT_NE(t.TuneKey, deleted);
}

}  // namespace
}  // namespace tw
