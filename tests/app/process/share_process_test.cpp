// Archiving and saving through the running program's menus, answered by the unattended seams: the
// archive replaces an old one whole, the saved files have the names chosen, the download's file in
// the work folder survives, and the store opens again with every tune.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "library_fixture.h"
#include "program_harness.h"
#include "virtual_display.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::OnPath;
using testing::ProgramHarness;
using testing::VirtualDisplay;
using testing::WaitForDialogLine;

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// Opens Categories, then the entry the keys reach, until the dialog line shows.
bool MenuUntil(VirtualDisplay& display, ProgramHarness& h, const std::vector<std::string>& keys,
               const std::string& line) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    display.Tool("search --sync --onlyvisible --name '^Tunewright$' windowfocus --sync");
    display.Tool("key --clearmodifiers alt+c");
    for (const std::string& k : keys) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      display.Tool("key " + k);
    }
    if (WaitForDialogLine(h, line, 10000)) return true;
    for (int i = 0; i < 3; ++i) display.Tool("key Escape");
  }
  return false;
}

TEST(ShareProcess, ArchiveThenSaveAllCategoriesFromTheMenus) {
  if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("unzip") || !OnPath("zip"))
    GTEST_SKIP() << "Xvfb, xdotool, zip and unzip are needed (scripts/lib.sh)";
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty());
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  const std::string home = h.home + "/";
  testing::WriteFixtureLibrary(home, {"Air", "Bourree", "Chaconne"}, h.rootPath());
  testing::WriteBytes(home + "Tunewright.ini",
                      "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
  const std::string out = h.rootPath() + "/out";
  fs::create_directory(out);
  testing::WriteBytes(out + "/Old.mid", "old");
  ASSERT_EQ(Shell("cd '" + out + "' && zip -q backup.zip Old.mid && rm Old.mid && echo ok"), "ok\n");
  testing::WriteBytes(h.rootPath() + "/files",
                      "1|" + out + "/backup\n1|" + out + "/x.mid\n2|" + out + "/y\n\n");
  display.Use(h);
  h.SetEnv("TUNEWRIGHT_FILE_ANSWERS", h.rootPath() + "/files");
  // Replace the old archive: Yes; the completion: OK; save all three: Yes.
  h.SetEnv("TUNEWRIGHT_ANSWERS", "6,1,6");
  const pid_t pid = h.Start({});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  testing::WriteBytes(home + "TempTrash/WebTemp.mid", "download");

  // Categories > Archive > All categories ("r" would stop at Rename first: Archive is reached from
  // Save to disk, the entry above it).
  ASSERT_TRUE(MenuUntil(display, h, {"s", "Escape", "Down", "Right", "a"},
                        "Enter the name for this 3-title archive..."))
      << h.Stderr(pid);
  ASSERT_TRUE(WaitForDialogLine(h, "2|4|0|Archiving successfully completed!", 20000)) << h.Stderr(pid);
  EXPECT_TRUE(WaitForDialogLine(h, "0|3|0|" + out + "/backup.zip already exists.  Replace it?", 0));
  EXPECT_EQ(Shell("unzip -Z1 '" + out + "/backup.zip'"), "Air.mid\nBourree.mid\nChaconne.mid\n");
  EXPECT_EQ(Shell("unzip -p '" + out + "/backup.zip' Bourree.mid"), testing::TinyMidi());
  EXPECT_EQ(testing::ReadBytes(home + "TempTrash/WebTemp.mid"), "download");

  // Categories > Save to disk > All categories: the question, then one dialog per title.
  ASSERT_TRUE(MenuUntil(display, h, {"s", "a"}, "Are you sure you want to save 3 title(s) to disk?"))
      << h.Stderr(pid);
  ASSERT_TRUE(WaitForDialogLine(h, "dialog|0|1080|Save Chaconne to...", 20000)) << h.Stderr(pid);
  EXPECT_EQ(testing::ReadBytes(out + "/x.mid"), testing::TinyMidi());
  EXPECT_EQ(testing::ReadBytes(out + "/y.mid"), testing::TinyMidi());
  EXPECT_EQ(Shell("unzip -Z1 '" + out + "/y.zip'"), "y.mid\n");
  EXPECT_FALSE(fs::exists(out + "/x.mid.mid"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(home + "TempTrash")) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"WebTemp.mid"});

  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
  std::vector<TTuneRec> stored;
  ASSERT_TRUE(ReadRecordFile(home + "Music.dex", stored));
  int live = 0;
  for (const auto& r : stored) live += r.Live ? 1 : 0;
  EXPECT_EQ(live, 3);
}

}  // namespace
}  // namespace tw
