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
#include "virtual_display.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::OnPath;
using testing::VirtualDisplay;
using testing::WaitForDialogLine;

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
  display.Use(h);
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
    asked = WaitForDialogLine(h, "Permanently delete", 10000);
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
