#include <gtest/gtest.h>

#include <stdexcept>

#include "app/mastercore.h"
#include "fake_messagebox.h"
#include "platform/appdir.h"
#include "platform/fileio.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::FakeMessageBox;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

class ShutdownTest : public ::testing::Test {
 protected:
  ShutdownTest() {
    lib = dir.file("lib") + "/";
    EXPECT_TRUE(EnsureLibraryFolder(lib));
  }
  std::unique_ptr<MasterCore> Started(bool categoriesLoad = true) {
    auto core = std::make_unique<MasterCore>(lib, box);
    core->startup.loadCategories = [=] { return categoriesLoad; };
    core->startup.loadAlbums = [] { return true; };
    core->startup.openStore = [] { return true; };
    core->startup.advanceProgram = [this] { log.push_back("advance"); };
    core->shutdown.saveAlbums = [this] { log.push_back("save albums"); };
    core->shutdown.pruneAndSaveCategories = [this] { log.push_back("save categories"); };
    core->shutdown.closeStore = [this] { log.push_back("close store"); };
    core->shutdown.closePlayer = [this] { log.push_back("close player"); };
    core->shutdown.closeMailWindow = [this](int ms) { log.push_back("close mail " + std::to_string(ms)); };
    core->shutdown.abortWebTransfer = [this](int ms) { log.push_back("abort web " + std::to_string(ms)); };
    EXPECT_TRUE(core->Create("/bin/tw", {"X"}));
    core->ReadSettingsFile();
    EXPECT_TRUE(core->LoadLibrary());
    core->FinishStartup();
    return core;
  }

  TempDir dir;
  std::string lib;
  FakeMessageBox box;
  std::vector<std::string> log;
};

TEST_F(ShutdownTest, CloseSavesWhatWasLoadedOnceAndKeepsForeignKeys) {
  WriteBytes(lib + "Tunewright.ini", "[Setup]\r\nServer=smtp.example.org\r\n");
  auto core = Started(false);  // the category list failed to load
  core->ui.collectSettings = [](Settings& s, bool&) { s.width = 777; };
  core->CloseMain();
  core->CloseMain();
  core->EndSession();
  EXPECT_EQ(log, (std::vector<std::string>{"abort web 5000", "close player", "save albums", "close store",
                                           "close mail 5000"}));
  const IniFile ini = IniFile::Parse(ReadBytes(lib + "Tunewright.ini"));
  EXPECT_EQ(ini.ReadString("Setup", "Server", ""), "smtp.example.org");
  EXPECT_EQ(ini.ReadString("Setup", "StartNotification", ""), "1");
  EXPECT_EQ(ini.ReadInteger("Format", "Width", 0), 777);
  EXPECT_TRUE(box.shown.empty());
}

TEST_F(ShutdownTest, SessionEndSavesTheSameWithoutWaiting) {
  auto core = Started();
  core->EndSession();
  core->CloseMain();  // the window closing afterwards must not clean up a second time
  EXPECT_EQ(log, (std::vector<std::string>{"close player", "abort web 0", "save albums", "save categories",
                                           "close store"}));
  EXPECT_TRUE(core->closeQuietly);
  EXPECT_TRUE(FileExists(lib + "Tunewright.ini"));
}

TEST_F(ShutdownTest, SavedProgramFollowsTheSetting) {
  WriteBytes(lib + "Tunewright.ini", "[Setup]\r\nPlayLastProg=1\r\n");
  WriteBytes(lib + "LastPlayList.txt", "12\r\n7\r\n");
  auto core = Started();
  // Resumed at start-up, written back at the end.
  ASSERT_TRUE(core->progList.has_value());
  EXPECT_EQ(*core->progList, (std::vector<std::string>{"12", "7"}));
  EXPECT_EQ(log.front(), "advance");
  core->progList->push_back("3");
  core->CloseMain();
  EXPECT_EQ(ReadBytes(lib + "LastPlayList.txt"), "12\r\n7\r\n3\r\n");

  // With the setting off the file is gone after the run.
  log.clear();
  WriteBytes(lib + "Tunewright.ini", "[Setup]\r\nPlayLastProg=0\r\n");
  auto again = Started();
  EXPECT_FALSE(again->progList.has_value());
  again->progList = std::vector<std::string>{"5"};
  again->CloseMain();
  EXPECT_FALSE(FileExists(lib + "LastPlayList.txt"));
}

TEST_F(ShutdownTest, FailuresAreReportedAndTheRestStillRuns) {
  auto core = Started();
  core->shutdown.closePlayer = [] { throw std::runtime_error("device busy"); };
  core->shutdown.saveAlbums = [this] {
    log.push_back("save albums");
    throw std::runtime_error("disk full");
  };
  ForceDirectories(lib + "Tunewright.ini");  // a folder where the settings file should be
  WriteBytes(lib + "AInternal.MID", "MThd");
  core->CloseMain();
  ASSERT_EQ(box.shown.size(), 2u);
  EXPECT_EQ(box.shown[0].text, "Exception closing MIDI: device busy");
  EXPECT_EQ(box.shown[0].buttons, kButtonsCancel);
  EXPECT_EQ(box.shown[1].text.rfind("FinishAll1: ", 0), 0u);
  EXPECT_EQ(log.back(), "close mail 5000");  // the failed album save did not stop the rest
  EXPECT_FALSE(FileExists(lib + "AInternal.MID"));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(ShutdownEarly, AnEndBeforeTheSettingsWereReadKeepsTheUsersFiles) {
  testing::TempDir dir;
  const std::string lib = dir.file("lib") + "/";
  ASSERT_TRUE(EnsureLibraryFolder(lib));
  const std::string ini = "[Setup]\r\nPlayLastProg=1\r\n[Format]\r\nWidth=900\r\n";
  testing::WriteBytes(lib + "Tunewright.ini", ini);
  testing::WriteBytes(lib + "LastPlayList.txt", "4\r\n");
  testing::FakeMessageBox box;
  MasterCore core(lib, box);
  ASSERT_TRUE(core.Create("/bin/tw", {}));
  core.EndSession();  // SIGTERM before the window was shown
  EXPECT_EQ(testing::ReadBytes(lib + "Tunewright.ini"), ini);
  EXPECT_EQ(testing::ReadBytes(lib + "LastPlayList.txt"), "4\r\n");
}

// The settings were read (the window was shown) but the library not yet: a first run stays a first run.
TEST(ShutdownEarly, AnEndBeforeTheLibraryWasReadWritesNoSettings) {
  testing::TempDir dir;
  const std::string lib = dir.file("lib") + "/";
  ASSERT_TRUE(EnsureLibraryFolder(lib));
  testing::FakeMessageBox box;
  MasterCore core(lib, box);
  ASSERT_TRUE(core.Create("/bin/tw", {}));
  core.ReadSettingsFile();
  core.EndSession();
  EXPECT_FALSE(FileExists(lib + "Tunewright.ini"));
}

// A session end that comes while a step of the start-up lets events through (here: the first-run scan)
// stops the start-up before its next step: no further question, no "done".
TEST(ShutdownEarly, AnEndDuringTheStartUpStopsItAtItsNextStep) {
  testing::TempDir dir;
  const std::string lib = dir.file("lib") + "/";
  ASSERT_TRUE(EnsureLibraryFolder(lib));
  testing::FakeMessageBox box;
  box.answers = {mrYes, mrYes};
  MasterCore core(lib, box);
  std::vector<std::string> log;
  core.startup.openSystemScan = [&] {
    log.push_back("scan");
    core.shuttingDown = true;  // the window holds the end until the scan is over
  };
  core.startup.isDefaultMidiPlayer = [] { return false; };
  core.startup.makeDefaultMidiPlayer = [&] { log.push_back("default player"); };
  ASSERT_TRUE(core.Create("/bin/tw", {}));
  core.ReadSettingsFile();
  ASSERT_TRUE(core.LoadLibrary());
  core.FinishStartup();
  EXPECT_EQ(log, std::vector<std::string>{"scan"});
  EXPECT_EQ(box.shown.size(), 1u);  // the scan offer only
  EXPECT_FALSE(core.startupComplete());
  core.EndSession();
  EXPECT_TRUE(FileExists(lib + "Tunewright.ini"));  // the library was read: the run's settings are kept
}

}  // namespace
}  // namespace tw
