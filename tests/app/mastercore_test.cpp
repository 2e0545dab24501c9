#include "app/mastercore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <stdexcept>

#include "app/handover.h"
#include "fake_messagebox.h"
#include "platform/appdir.h"
#include "platform/fileio.h"
#include "platform/inifile.h"
#include "platform/msgbus.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::FakeMessageBox;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A library folder as the installer leaves it, and a core wired to record what it calls.
class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    lib = dir.file("lib") + "/";
    EXPECT_TRUE(EnsureLibraryFolder(lib));
  }
  std::unique_ptr<MasterCore> MakeCore() {
    auto core = std::make_unique<MasterCore>(lib, box);
    core->startup.processCommand = [this](const std::string& r, int i) {
      calls.push_back("request " + std::to_string(i) + " " + r);
    };
    core->startup.loadArtists = [this] { return calls.push_back("artists"), true; };
    core->startup.loadCategories = [this] { return calls.push_back("categories"), loadCategoriesOk; };
    core->startup.openStore = [this] { return calls.push_back("store"), true; };
    core->startup.loadAlbums = [this] { return calls.push_back("albums"), true; };
    core->shutdown.saveAlbums = [this] { calls.push_back("save albums"); };
    core->shutdown.pruneAndSaveCategories = [this] { calls.push_back("save categories"); };
    core->shutdown.closeStore = [this] { calls.push_back("close store"); };
    core->shutdown.closePlayer = [this] { calls.push_back("close player"); };
    return core;
  }
  // Create, show and run the deferred start-up, as the window does.
  std::unique_ptr<MasterCore> Started(std::vector<std::string> args = {}) {
    auto core = MakeCore();
    EXPECT_TRUE(core->Create("/usr/bin/tunewright", std::move(args)));
    core->ReadSettingsFile();
    EXPECT_TRUE(core->LoadLibrary());
    core->FinishStartup();
    return core;
  }
  bool Called(const std::string& what) const {
    return std::find(calls.begin(), calls.end(), what) != calls.end();
  }

  TempDir dir;
  std::string lib;
  FakeMessageBox box;
  std::vector<std::string> calls;
  bool loadCategoriesOk = true;
};

TEST_F(CoreTest, CreateMakesWorkFoldersAndClearsLeftovers) {
  auto core = MakeCore();
  std::vector<std::string> cleared;
  std::string registered;
  core->startup.clearDirectory = [&](const std::string& d, const std::string& m) {
    cleared.push_back(ExtractFileName(d.substr(0, d.size() - 1)) + " " + m);
  };
  core->startup.registerDocumentClass = [&](const std::string& exe, std::string*) {
    registered = exe;
    return false;  // a failed registration does not stop the start
  };
  ASSERT_TRUE(core->Create("/usr/bin/tunewright", {}));
  EXPECT_TRUE(core->firstRun);
  EXPECT_TRUE(core->busy());
  EXPECT_EQ(registered, "/usr/bin/tunewright");
  for (const char* d : {"TempTune", "TempZips", "TempMail", "TempTrash", "BackUp"}) {
    EXPECT_TRUE(DirectoryExists(lib + d)) << d;
  }
  ASSERT_EQ(cleared.size(), 20u);
  EXPECT_EQ(cleared.front(), "TempTune *.mid");
  EXPECT_EQ(cleared[15], "TempTrash *.dat");
  EXPECT_EQ(cleared.back(), "TempTrash *.jpg");
}

TEST_F(CoreTest, IncompleteLibraryEndsTouchingNoFile) {
  for (const char* missing : {"Music.dax", "Artists.dex", "Music.dex"}) {
    TempDir other;
    const std::string folder = other.file("lib") + "/";
    ASSERT_TRUE(EnsureLibraryFolder(folder));
    std::filesystem::remove(folder + missing);
    WriteBytes(folder + "LastPlayList.txt", "7\r\n");
    const auto before = std::distance(std::filesystem::directory_iterator(folder), {});
    FakeMessageBox messages;
    MasterCore core(folder, messages);
    core.shutdown.saveAlbums = [&] { ADD_FAILURE() << "saved a list that was never loaded"; };
    EXPECT_FALSE(core.Create("/bin/tw", {"/x.mid"}));
    EXPECT_EQ(core.exitCode(), kExitLibraryIncomplete);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(missing), std::string::npos);
    EXPECT_EQ(messages.shown[0].kind, MsgDlgType::Error);
    core.CloseMain();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), before) << missing;
    EXPECT_EQ(ReadBytes(folder + "LastPlayList.txt"), "7\r\n");
  }
}

TEST_F(CoreTest, AListThatRefusesItsFileEndsTheRunAsAMissingFileDoes) {
  auto core = MakeCore();
  core->startup.openStore = [this]() -> bool {
    calls.push_back("store");
    throw std::runtime_error("the tune store is in use by another process.");
  };
  ASSERT_TRUE(core->Create("/usr/bin/tunewright", {}));
  core->ReadSettingsFile();
  EXPECT_EQ(core->OnInstanceRequest(1, {"/early.mid"}), 1);  // before the refusal: queued
  EXPECT_FALSE(core->LoadLibrary());
  EXPECT_EQ(core->exitCode(), kExitLibraryIncomplete);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_NE(box.shown[0].text.find("in use by another process"), std::string::npos);
  // From here on no hand-over is taken, and what was queued never runs.
  EXPECT_EQ(core->OnInstanceRequest(1, {"/late.mid"}), 0);
  EXPECT_TRUE(core->requests().empty());
  core->CloseMain();
  EXPECT_EQ(calls, (std::vector<std::string>{"artists", "categories", "store"}));
  EXPECT_FALSE(FileExists(lib + kIniFileName));
}

TEST_F(CoreTest, WorkFoldersThatCannotBeMadeGiveOneMessage) {
  for (const char* name : {"TempTune", "TempZips", "TempMail", "TempTrash"}) WriteBytes(lib + name, "x");
  auto core = MakeCore();
  int cleared = 0;
  core->startup.clearDirectory = [&](const std::string&, const std::string&) { ++cleared; };
  EXPECT_TRUE(core->Create("/usr/bin/tunewright", {}));
  EXPECT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(cleared, 0);
}

TEST_F(CoreTest, FirstRunOffersWithTheirHelpContexts) {
  auto core = Started();
  ASSERT_EQ(box.shown.size(), 2u);
  EXPECT_EQ(box.shown[0].text, "Scan your system to find all MIDI files (recommended)?\r\n");
  EXPECT_EQ(box.shown[0].helpContext, 201);
  EXPECT_EQ(box.shown[0].buttons, kButtonsYesNoHelp);
  EXPECT_EQ(box.shown[1].text, "Make Tunewright your default MIDI player (recommended) ?");
  EXPECT_EQ(box.shown[1].helpContext, 202);
  EXPECT_EQ(calls, (std::vector<std::string>{"artists", "categories", "store", "albums"}));
}

// A settings file that is there but cannot be used: said once at start, the defaults used, no
// first-run questions (they were answered in the run that made the file), the file left as it is,
// and the same again at the next start. A FIFO must not stall the start.
TEST_F(CoreTest, SettingsThatCannotBeUsedAreSaidOnceAndNeverMakeAFirstRun) {
  namespace fs = std::filesystem;
  const std::string ini = lib + kIniFileName;
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<bool()> still;
    const char* why;
  };
  const std::string big(IniFile::kMaxFileSize + 1, ';');
  const Case cases[] = {
      {"a folder", [&] { fs::create_directory(ini); }, [&] { return fs::is_directory(ini); },
       "not a regular file"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }, [&] { return fs::is_fifo(ini); },
       "not a regular file"},
      {"a file too large to be settings", [&] { WriteBytes(ini, big); },
       [&] { return fs::is_regular_file(ini) && fs::file_size(ini) == big.size(); }, "file too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(ini);
    c.make();
    for (int start = 1; start <= 2; ++start) {
      box.shown.clear();
      auto core = Started();
      EXPECT_FALSE(core->firstRun);
      ASSERT_EQ(box.shown.size(), 1u) << ::testing::PrintToString(box.texts());
      EXPECT_EQ(box.shown[0].kind, MsgDlgType::Warning);
      EXPECT_EQ(box.shown[0].text.rfind("The settings file " + ini + " cannot be used: " + c.why + ".", 0), 0u)
          << box.shown[0].text;
      core->CloseMain();
      EXPECT_EQ(box.shown.size(), 1u) << ::testing::PrintToString(box.texts());
      EXPECT_TRUE(c.still());
    }
  }
}

// A run that ended while it saved left the save's temporary: the next start removes exactly those of
// its own files and nothing that only looks like one.
TEST_F(CoreTest, LeftoversOfInterruptedSavesGoAtStartAndNothingElse) {
  namespace fs = std::filesystem;
  const std::vector<std::string> ours = {"Tunewright.ini.tmp-0123456789abcdef", "Categories.dex.tmp-fedcba9876543210",
                                         "LastPlayList.txt.tmp-00000000000000ff",
                                         "SynthLevels.txt.tmp-0000000000000abc"};
  const std::vector<std::string> others = {
      "Tunewright.ini.tmp-0123456789ABCDEF",      // not how a save names it
      "Tunewright.ini.tmp-0123456789abcde",       // one digit short
      "Tunewright.ini.tmp-0123456789abcdef.bak",  // something the user made of it
      "Tunewright.ini.tmp-0123456789abcdeg",
      "Notes.ini.tmp-0123456789abcdef",           // not one of ours
      "Tunewright.ini.bak",
  };
  for (const auto& name : ours) WriteBytes(lib + name, "partial");
  for (const auto& name : others) WriteBytes(lib + name, "user's");
  fs::create_directory(lib + "Artists.dex.tmp-0000000000000000");  // a folder is never a save's
  WriteBytes(lib + "Tunewright.ini", "[Setup]\r\nShowTools=0\r\n");

  auto core = MakeCore();
  ASSERT_TRUE(core->Create("/usr/bin/tunewright", {}));
  for (const auto& name : ours) EXPECT_FALSE(fs::exists(lib + name)) << name;
  for (const auto& name : others) EXPECT_EQ(ReadBytes(lib + name), "user's") << name;
  EXPECT_TRUE(fs::is_directory(lib + "Artists.dex.tmp-0000000000000000"));
  EXPECT_EQ(ReadBytes(lib + "Tunewright.ini"), "[Setup]\r\nShowTools=0\r\n");
}

TEST_F(CoreTest, FirstRequestRules) {
  // Only the first argument of a first start is handled, and no first-run question is asked.
  auto withArgs = Started({"P/a.mid", "P/b.mid"});
  EXPECT_TRUE(Called("request 1 P/a.mid"));
  EXPECT_FALSE(Called("request 1 P/b.mid"));
  EXPECT_TRUE(box.shown.empty());

  // Plug-in requests that came during start-up go first, in place of the argument: each of them, in
  // the order they came (two embeds of a page hand over two files).
  calls.clear();
  auto core = MakeCore();
  ASSERT_TRUE(core->Create("/bin/tw", {"P/arg.mid"}));
  EXPECT_EQ(core->OnNavPIRequest({"NV/t/1.mid[http://h/1.mid"}), 1);
  EXPECT_EQ(core->OnNavPIRequest({"NV/t/2.mid[http://h/2.mid"}), 1);
  EXPECT_FALSE(core->NavPIRequestsTimed());  // the start-up runs them
  EXPECT_TRUE(core->NavPIRequestWaiting());
  ASSERT_TRUE(core->LoadLibrary());
  core->FinishStartup();
  EXPECT_EQ(calls, (std::vector<std::string>{"artists", "categories", "store", "albums",
                                             "request 1 NV/t/1.mid[http://h/1.mid",
                                             "request 1 NV/t/2.mid[http://h/2.mid"}));
  EXPECT_FALSE(core->NavPIRequestWaiting());
  EXPECT_EQ(core->NavPIDueInMs(), -1);
}

// The plug-in's requests after start-up, on a clock of the test's own: each waits its 200 ms from its
// own arrival, none replaces another, and they run in the order they came.
TEST_F(CoreTest, EveryPluginRequestRunsInOrderAfterItsOwnDelay) {
  auto core = Started({"X"});
  calls.clear();
  std::chrono::steady_clock::time_point now{};
  core->clock = [&] { return now; };
  EXPECT_EQ(core->OnNavPIRequest({"NV/t/a.mid[http://h/a.mid"}), 1);
  EXPECT_TRUE(core->NavPIRequestsTimed());
  EXPECT_EQ(core->NavPIDueInMs(), 200);
  now += std::chrono::milliseconds(120);
  EXPECT_EQ(core->OnNavPIRequest({"NV/t/b.mid[http://h/b.mid"}), 1);
  EXPECT_EQ(core->OnNavPIRequest({"NV/t/c.mid[http://h/c.mid"}), 1);
  EXPECT_EQ(core->NavPIDueInMs(), 80);  // the oldest sets the timer
  core->OnNavPITimer();                 // a tick that comes early runs nothing
  EXPECT_TRUE(calls.empty());
  now += std::chrono::milliseconds(80);
  core->OnNavPITimer();
  EXPECT_EQ(calls, std::vector<std::string>{"request 1 NV/t/a.mid[http://h/a.mid"});
  EXPECT_EQ(core->NavPIDueInMs(), 120);
  now += std::chrono::milliseconds(500);
  core->OnNavPITimer();
  EXPECT_EQ(calls, (std::vector<std::string>{"request 1 NV/t/a.mid[http://h/a.mid",
                                             "request 1 NV/t/b.mid[http://h/b.mid",
                                             "request 1 NV/t/c.mid[http://h/c.mid"}));
  EXPECT_EQ(core->NavPIDueInMs(), -1);
}

// A plug-in request that falls due while a modal dialog is open takes the road of every request:
// the window's drain, which looks again until the dialog has closed.
TEST_F(CoreTest, APluginRequestDueUnderAModalDialogRunsOnceItCloses) {
  auto core = Started({"X"});
  calls.clear();
  bool modal = true;
  int posted = 0;
  core->ui.modalOpen = [&] { return modal; };
  core->ui.postDrain = [&] { ++posted; };
  std::chrono::steady_clock::time_point now{};
  core->clock = [&] { return now; };
  ASSERT_EQ(core->OnNavPIRequest({"NV/t/a.mid[http://h/a.mid"}), 1);
  now += kNavPIDelay;
  core->OnNavPITimer();
  EXPECT_TRUE(calls.empty());
  ASSERT_EQ(posted, 1);
  core->DrainRequests();  // the window's drain while the dialog is still open
  EXPECT_TRUE(calls.empty());
  modal = false;
  core->DrainRequests();  // its next look, after the dialog closed
  EXPECT_EQ(calls, std::vector<std::string>{"request 1 NV/t/a.mid[http://h/a.mid"});
}

// A hand-over larger than any sender may make is refused at the receiver, whoever sent it, with the
// answer 0; so is every hand-over once the program is ending, when it would never run.
TEST_F(CoreTest, AnOverLongHandOverIsRefusedWhole) {
  auto core = Started({"X"});
  calls.clear();
  const std::string longest = "Z/" + std::string(kMaxHandOverBytes - 2, 'a');
  EXPECT_EQ(core->OnNavPIRequest({"NV" + std::string(kMaxHandOverBytes, '[')}), 0);
  EXPECT_EQ(core->NavPIDueInMs(), -1);
  EXPECT_EQ(core->OnInstanceRequest(2, {longest, "Z/b.mid"}), 0);
  EXPECT_TRUE(core->requests().empty());
  EXPECT_EQ(core->OnInstanceRequest(1, {longest}), 1);  // at the limit: taken
  core->DrainRequests();
  EXPECT_EQ(calls, std::vector<std::string>{"request 1 " + longest});
  core->shuttingDown = true;
  EXPECT_EQ(core->OnNavPIRequest({"NV/t/a.mid[http://h/a.mid"}), 0);
  EXPECT_EQ(core->OnInstanceRequest(1, {"Z/c.mid"}), 0);
  EXPECT_EQ(core->NavPIDueInMs(), -1);
}

// What waits to run, the plug-in's requests among it, is bounded as a whole by count and by bytes: a
// hand-over that does not fit is refused whole, one that fills the bound exactly is taken, and once
// the start-up has run what waited there is room again.
TEST_F(CoreTest, TheRequestsThatWaitAreBoundedAsAWhole) {
  const std::string plugin = "NV/t/a.mid[http://h/a.mid";
  const std::string big = "Z/" + std::string(kMaxHandOverBytes - 2, 'a');
  const struct {
    const char* name;
    std::vector<std::string> flood;  // one hand-over, sent for as long as it is taken
    size_t floodsTaken;
    std::vector<std::string> last;  // fills what is left exactly
  } cases[] = {
      {"count", std::vector<std::string>(kMaxHandOverRequests, "Z"), kMaxQueuedRequests / kMaxHandOverRequests - 1,
       std::vector<std::string>(kMaxHandOverRequests - 1, "Z")},
      {"bytes", {big}, kMaxQueuedBytes / big.size() - 1, {big.substr(plugin.size())}},
  };
  for (const auto& c : cases) {
    calls.clear();
    auto core = MakeCore();
    ASSERT_TRUE(core->Create("/bin/tw", {}));  // nothing runs before the start-up has finished
    EXPECT_EQ(core->OnNavPIRequest({plugin}), 1);
    size_t floods = 0;
    while (floods <= c.floodsTaken && core->OnInstanceRequest(1, c.flood) == 1) ++floods;
    EXPECT_EQ(floods, c.floodsTaken) << c.name;
    EXPECT_EQ(core->OnInstanceRequest(1, c.last), 1) << c.name;
    EXPECT_EQ(core->OnInstanceRequest(1, {"Z"}), 0) << c.name;
    EXPECT_EQ(core->OnNavPIRequest({plugin}), 0) << c.name;
    ASSERT_TRUE(core->LoadLibrary());
    core->FinishStartup();
    const size_t ran = std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
      return call.rfind("request ", 0) == 0;
    });
    EXPECT_EQ(ran, 1 + floods * c.flood.size() + c.last.size()) << c.name;
    EXPECT_EQ(core->OnInstanceRequest(1, {"Z/after.mid"}), 1) << c.name;
    core->DrainRequests();
    EXPECT_EQ(calls.back(), "request 1 Z/after.mid") << c.name;
  }
}

TEST_F(CoreTest, HandOverRequestsWaitForStartupAndBusyAndNeverNest) {
  auto core = MakeCore();
  int drains = 0;
  core->ui.postDrain = [&] { ++drains; };
  ASSERT_TRUE(core->Create("/bin/tw", {}));
  EXPECT_EQ(core->OnInstanceRequest(3, {"P/1.mid", "P/2.mid", "P/3.mid"}), 1);
  core->DrainRequests();
  EXPECT_FALSE(Called("request 1 P/1.mid"));  // start-up has not finished
  ASSERT_TRUE(core->LoadLibrary());
  core->FinishStartup();
  const std::vector<std::string> tail(calls.end() - 3, calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"request 1 P/1.mid", "request 2 P/2.mid", "request 3 P/3.mid"}));

  calls.clear();
  core->BeginBusy();
  core->OnInstanceRequest(1, {"Z/4.mid"});
  core->DrainRequests();
  EXPECT_TRUE(calls.empty());
  core->EndBusy();
  EXPECT_GT(drains, 0);
  // A request that triggers a drain from inside itself does not start the next one inside it.
  core->startup.processCommand = [&](const std::string& r, int) {
    calls.push_back("begin " + r);
    core->DrainRequests();
    calls.push_back("end " + r);
  };
  core->OnInstanceRequest(1, {"Z/5.mid"});
  core->DrainRequests();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"begin Z/4.mid", "end Z/4.mid", "begin Z/5.mid", "end Z/5.mid"}));
}

TEST_F(CoreTest, ALongQueueDrainsInSlicesSoTheBusIsServedBetween) {
  auto core = Started({"X"});
  int posted = 0;
  core->ui.postDrain = [&] { ++posted; };
  std::vector<std::string> ran;
  core->startup.processCommand = [&](const std::string& r, int) {
    ran.push_back(r);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // longer than a slice
  };
  core->OnInstanceRequest(3, {"P/1.mid", "P/2.mid", "P/3.mid"});
  posted = 0;
  core->DrainRequests();
  EXPECT_EQ(ran, (std::vector<std::string>{"P/1.mid"}));
  EXPECT_EQ(posted, 1);  // the rest comes back through the event loop
  core->DrainRequests();
  core->DrainRequests();
  EXPECT_EQ(ran.size(), 3u);
  EXPECT_EQ(posted, 2);  // nothing left: no further drain posted
}

TEST_F(CoreTest, AFailingRequestDropsTheRestOfItsHandOver) {
  auto core = Started({"X"});
  core->startup.processCommand = [&](const std::string& r, int) {
    if (r == "P/bad.mid") throw std::runtime_error("disk full");
    calls.push_back(r);
  };
  core->OnInstanceRequest(2, {"P/bad.mid", "P/skipped.mid"});
  core->OnInstanceRequest(1, {"P/next.mid"});
  core->DrainRequests();
  EXPECT_FALSE(Called("P/skipped.mid"));
  EXPECT_TRUE(Called("P/next.mid"));
  ASSERT_FALSE(box.shown.empty());
  EXPECT_EQ(box.shown.back().text, "Application exception:\r\n\r\ndisk full");
}

TEST_F(CoreTest, InstanceRequestWithoutLinesOnlyRestores) {
  auto core = Started({"X"});
  int restored = 0;
  core->ui.restoreApplication = [&] { ++restored; };
  calls.clear();
  core->OnInstanceRequest(0, {"P/ignored.mid"});
  core->OnInstanceRequest(0, {});
  core->DrainRequests();
  EXPECT_EQ(restored, 2);
  EXPECT_TRUE(calls.empty());
}

TEST_F(CoreTest, TrackBarSeekIsClampedAndWide) {
  EXPECT_EQ(TrackBarSeekMs(500, 90000), 45000);
  EXPECT_EQ(TrackBarSeekMs(5000, 90000), 90000);
  EXPECT_EQ(TrackBarSeekMs(-3, 90000), 0);
  EXPECT_EQ(TrackBarSeekMs(999, 3'000'000'000LL), 2'997'000'000LL);  // past 32 bits
}

}  // namespace
}  // namespace tw
