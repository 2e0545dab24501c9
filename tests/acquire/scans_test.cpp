#include "acquire/scans.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>

#include "acquire_fixtures.h"
#include "platform/text.h"

namespace tw {
namespace {

using testing::Library;
using testing::Smf;

// A scan dialog that records what the scan shows, with hooks where its buttons may be pressed.
class FakeScanView : public IScanView {
 public:
  ScanStops& Stops() override { return stops; }
  void AddRow(const std::string& drive, const std::string& type) override {
    rows.push_back({drive, type, kScanPending});
  }
  void SetAction(size_t row, const std::string& action) override { rows.at(row).action = action; }
  void ShowCounts(size_t, int64_t, int64_t, size_t all) override { total = all; }
  void EnterImportPhase() override { importPhase = true; }
  void SetImportRange(int, int max) override { rangeMax = max; }
  void SetImportPosition(int p) override { position = p; }
  void Pump() override {
    if (onPump) onPump();
  }
  int ShowMessageDlg(const std::string& text, MsgDlgType, MsgDlgButtons buttons, int) override {
    boxes.push_back(text);
    return buttons & Btn(mbCancel) ? mrCancel : mrOk;
  }
  struct Row {
    std::string drive;
    std::string type;
    std::string action;
  };
  ScanStops stops;
  std::vector<Row> rows;
  std::vector<std::string> boxes;
  size_t total = 0;
  bool importPhase = false;
  int rangeMax = -1;
  int position = 0;
  std::function<void()> onPump;
};

// A library with three fixture volumes of tunes beside it.
struct ScanWorld {
  Library lib;
  std::string mountInfo;
  std::vector<std::string> volumes;
  int busyNow = 0;
  int busyCalls = 0;
  std::string date = "12/17/26";
  std::function<void()> afterFirstSearch;

  // The volumes are folders of the test's own file system, listed as its device with roots of their
  // own, as bind mounts are.
  ScanWorld() {
    struct stat st;
    ::stat(lib.dir.path().c_str(), &st);
    const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    for (int v = 1; v <= 3; ++v) {
      const std::string name = "vol" + std::to_string(v);
      volumes.push_back(lib.dir.file(name));
      lib.Put(name + "/a" + std::to_string(v) + ".mid", Smf(1, static_cast<char>(60 + v)));
      mountInfo += std::to_string(20 + v) + " 1 " + device + " /" + name + " " + volumes.back() +
                   " rw - ext4 /dev/sda" + std::to_string(v) + " rw\n";
    }
    lib.Put("vol1/sub/b1.MID", Smf(2, 70));
  }
  ScanServices Services() {
    ScanServices s;
    s.importer = lib.importer.get();
    s.lists = lib.lists.get();
    s.mountInfo = mountInfo;
    s.appDir = lib.dir.slash();
    s.today = [this] { return date; };
    s.busy = [this](bool on) {
      busyNow += on ? 1 : -1;
      ++busyCalls;
    };
    s.runSearch = [this](const std::function<void()>& job, const std::function<void()>& tick) {
      job();
      if (afterFirstSearch) std::exchange(afterFirstSearch, nullptr)();
      tick();
    };
    return s;
  }
  std::vector<std::string> Categories() {
    std::vector<std::string> names;
    std::vector<std::string> keys;
    lib.cats.GetNameList(names, keys);
    return names;
  }
};

TEST(SystemScan, ImportsEveryVolumeUnderTheDaysCategory) {
  ScanWorld w;
  FakeScanView view;
  const ScanOutcome out = ImportSystemScan(w.Services(), view, true);
  // A box here is the store's refusal, and its text the reason.
  EXPECT_EQ(view.boxes, std::vector<std::string>{});
  ASSERT_EQ(view.rows.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(view.rows[i].drive, w.volumes[i]);
    EXPECT_EQ(view.rows[i].type, "*.mid");
    EXPECT_EQ(view.rows[i].action, "Done");
  }
  EXPECT_TRUE(out.fullScanDone);
  EXPECT_EQ(out.imported, 4u);
  EXPECT_EQ(view.rangeMax, 4);
  EXPECT_EQ(view.position, 4);
  EXPECT_EQ(view.total, 4u);
  // Sorted: vol1/a1, vol1/sub/b1, vol2/a2, vol3/a3.
  const TTuneRec second = w.lib.Tune(2);
  EXPECT_EQ(second.Origin, StoredForm(w.volumes[0] + "/sub/b1.MID", kOriginLen));
  EXPECT_EQ(second.Title, "b1");
  EXPECT_EQ(second.CategoryName, "FullScan 12/17/26");
  EXPECT_EQ(second.FullName, "TBD");
  EXPECT_EQ(w.busyNow, 0);
  EXPECT_EQ(w.lib.lists->resorts, 1);
}

TEST(SystemScan, StopInTheFirstVolumeImportsItsFindsButIsNotAFullScan) {
  ScanWorld w;
  FakeScanView view;
  w.afterFirstSearch = [&] { view.stops.search = true; };
  const ScanOutcome out = ImportSystemScan(w.Services(), view, true);
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.rows[0].action, "Done");
  EXPECT_EQ(view.rows[1].action, "Pending");
  EXPECT_EQ(view.rows[2].action, "Pending");
  EXPECT_EQ(out.imported, 2u);
  EXPECT_EQ(w.lib.store->MyDB.LiveCount(), 2);
  EXPECT_FALSE(out.fullScanDone);
}

TEST(SystemScan, WhenTheRunCountsAsAFullScan) {
  {  // no fixed volume at all: nothing to find, and nothing left to remind of
    ScanWorld w;
    w.mountInfo = "1 0 0:30 / /tmp rw - tmpfs tmpfs rw\n";
    FakeScanView view;
    const ScanOutcome out = ImportSystemScan(w.Services(), view, true);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(out.fullScanDone);
    EXPECT_EQ(w.busyNow, 0);
    EXPECT_EQ(w.Categories(), std::vector<std::string>{});
  }
  {  // the search stopped before it found anything
    ScanWorld w;
    FakeScanView view;
    view.stops.search = true;
    EXPECT_FALSE(ImportSystemScan(w.Services(), view, true).fullScanDone);
    EXPECT_EQ(view.rows[0].action, "Pending");
  }
  {  // the import stopped after its first tune
    ScanWorld w;
    FakeScanView view;
    view.onPump = [&] {
      if (view.position >= 1) view.stops.import = true;
    };
    const ScanOutcome out = ImportSystemScan(w.Services(), view, true);
    EXPECT_EQ(out.imported, 1u);
    EXPECT_FALSE(out.fullScanDone);
    EXPECT_EQ(w.lib.lists->resorts, 1);
    EXPECT_EQ(w.busyNow, 0);
  }
  {  // the list full: the box, then the search ends as if stopped
    ScanWorld w;
    ScanServices s = w.Services();
    s.maxFinds = 1;
    FakeScanView view;
    const ScanOutcome out = ImportSystemScan(s, view, true);
    EXPECT_EQ(view.boxes, std::vector<std::string>{"ERROR: FileCount > TStringList capacity."});
    EXPECT_EQ(out.imported, 1u);
    EXPECT_EQ(view.rows[1].action, "Pending");
    EXPECT_FALSE(out.fullScanDone);
  }
}

TEST(SystemScan, DaysCategoriesAndDuplicateChoice) {
  ScanWorld w;
  FakeScanView first;
  ImportSystemScan(w.Services(), first, true);
  FakeScanView again;  // same day, "Ignore it": the same category, nothing added
  EXPECT_EQ(ImportSystemScan(w.Services(), again, true).imported, 0u);
  EXPECT_EQ(w.Categories(), std::vector<std::string>{"FullScan 12/17/26"});
  w.date = "12/18/26";
  FakeScanView anyway;  // next day, "Add it to the database anyway"
  EXPECT_EQ(ImportSystemScan(w.Services(), anyway, false).imported, 4u);
  EXPECT_EQ(w.Categories(), (std::vector<std::string>{"FullScan 12/17/26", "FullScan 12/18/26"}));
  EXPECT_EQ(w.lib.store->MyDB.LiveCount(), 8);
}

TEST(SystemScan, AStoreFailureShowsOneBoxAndEndsTheImport) {
  ScanWorld w;
  w.lib.store->MyDB.Close();
  FakeScanView view;
  const ScanOutcome out = ImportSystemScan(w.Services(), view, true);
  // The file and the store's reason, as every road tells a tune the store refused.
  EXPECT_EQ(view.boxes, std::vector<std::string>{"Could not add " + w.volumes[0] +
                                                 "/a1.mid to the library:\nThe tune store is not open"});
  EXPECT_FALSE(out.importComplete);
  EXPECT_FALSE(out.fullScanDone);
  EXPECT_EQ(w.busyNow, 0);
}

TEST(DriveScan, FilesEveryFindUnderTheGivenNames) {
  ScanWorld w;
  FakeScanView view;
  const ScanOutcome out = ImportDriveScan(w.Services(), view, w.volumes[0], true, "Jazz", " John", "Smith ");
  EXPECT_EQ(out.imported, 2u);
  for (int32_t key = 1; key <= 2; ++key) {
    EXPECT_EQ(w.lib.Tune(key).CategoryName, "Jazz");
    EXPECT_EQ(w.lib.Tune(key).FullName, "John Smith");
  }
  EXPECT_TRUE(view.boxes.empty());

  // A volume reached through a link is still searched.
  std::filesystem::create_directory_symlink(w.volumes[1], w.lib.dir.file("link"));
  FakeScanView linked;
  EXPECT_EQ(ImportDriveScan(w.Services(), linked, w.lib.dir.file("link"), false, "Jazz", "", "X").found, 1u);

  FakeScanView missing;
  EXPECT_EQ(ImportDriveScan(w.Services(), missing, w.lib.dir.file("gone"), true, "Jazz", "", "X").found, 0u);
  EXPECT_EQ(missing.boxes, std::vector<std::string>{"Could not find directory: " + w.lib.dir.file("gone")});
  EXPECT_FALSE(missing.importPhase);
  EXPECT_EQ(w.busyNow, 0);
}

TEST(DriveScan, PassesOverTheProgramFolderAndOtherVolumes) {
  ScanWorld w;
  w.lib.Put("prog/AInternal.MID", Smf(1, 50));
  w.lib.Put("prog/TempTune/work.mid", Smf(1, 51));
  const std::string tune = w.lib.Put("tunes/x.mid", Smf(1, 52));
  ScanServices s = w.Services();
  s.appDir = w.lib.dir.file("prog") + "/";
  FakeScanView view;
  const ScanOutcome out = ImportDriveScan(s, view, w.lib.dir.path(), true, "Jazz", "", "X");
  EXPECT_EQ(out.found, 1u);  // the volumes vol1..vol3 are searched as drives of their own
  EXPECT_EQ(w.lib.Tune(1).Origin, tune);
}

TEST(DriveScan, BadNamesAndVanishedFilesAreQuiet) {
  ScanWorld w;
  const std::string latin1 = w.lib.Put("vol2/caf\xE9.mid", Smf(1, 80));  // not UTF-8
  w.afterFirstSearch = [&] { std::filesystem::remove(w.volumes[1] + "/a2.mid"); };
  FakeScanView first;
  const ScanOutcome once = ImportDriveScan(w.Services(), first, w.volumes[1], true, "Jazz", "", "X");
  EXPECT_EQ(once.found, 2u);
  EXPECT_EQ(once.imported, 1u);  // the file gone since the search fails without a word
  EXPECT_TRUE(first.boxes.empty());
  EXPECT_TRUE(once.importComplete);
  FakeScanView again;  // the same name found again is a duplicate, however it is spelt in the store
  EXPECT_EQ(ImportDriveScan(w.Services(), again, w.volumes[1], true, "Jazz", "", "X").imported, 0u);
  EXPECT_EQ(w.lib.store->MyDB.LiveCount(), 1);
  int32_t key = 0;
  EXPECT_TRUE(w.lib.store->MyDB.FindByOrigin(latin1, key));
}

// A MIDI file below folder so deep that its path is longer than PATH_MAX: made and removed through
// descriptors, as no single path reaches it.
class FileBeyondPathMax {
 public:
  FileBeyondPathMax(const std::string& folder, const std::string& bytes) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < PATH_MAX / 200 + 2 && fd >= 0; ++i) {
      ::mkdirat(fd, name_.c_str(), 0700);
      fds_.push_back(fd);
      fd = ::openat(fd, name_.c_str(), O_RDONLY | O_DIRECTORY);
    }
    fds_.push_back(fd);
    const int file = fd < 0 ? -1 : ::openat(fd, "deep.mid", O_WRONLY | O_CREAT, 0600);
    ok_ = file >= 0 && ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (file >= 0) ::close(file);
  }
  ~FileBeyondPathMax() {
    if (fds_.back() >= 0) ::unlinkat(fds_.back(), "deep.mid", 0);
    for (;;) {
      if (fds_.back() >= 0) ::close(fds_.back());
      fds_.pop_back();
      if (fds_.empty()) break;
      ::unlinkat(fds_.back(), name_.c_str(), AT_REMOVEDIR);
    }
  }
  bool ok() const { return ok_; }

 private:
  const std::string name_ = std::string(200, 'n');
  std::vector<int> fds_;
  bool ok_ = false;
};

TEST(DriveScan, FindsTheStoreRefusesAreCountedAsNotAdded) {
  ScanWorld w;
  const FileBeyondPathMax deep(w.volumes[1], Smf(1, 81));
  ASSERT_TRUE(deep.ok());
  FakeScanView first;
  const ScanOutcome once = ImportDriveScan(w.Services(), first, w.volumes[1], true, "Jazz", "", "X");
  EXPECT_EQ(once.found, 2u);
  EXPECT_EQ(once.imported, 1u);
  EXPECT_EQ(once.notAdded, 1u);  // the path no file call takes
  EXPECT_TRUE(once.importComplete);
  FakeScanView again;  // duplicates are refused as well
  const ScanOutcome twice = ImportDriveScan(w.Services(), again, w.volumes[1], true, "Jazz", "", "X");
  EXPECT_EQ(twice.imported, 0u);
  EXPECT_EQ(twice.notAdded, 2u);
}

TEST(DriveScan, ValidateEntries) {
  const std::vector<std::string> artists = {"Smith, John", "Doe"};
  const std::vector<std::string> categories = {"Rock"};
  struct Case {
    const char* artist;
    const char* category;
    bool artistValid;
    bool categoryValid;
    const char* categoryName;
    const char* last;
  };
  const Case cases[] = {
      {"X", "Rock", true, true, "Rock", "X"},
      {",", "Rock", false, true, "Rock", ""},
      {" ", "Rock", false, true, "Rock", ""},
      {"smith, john", " Pop ", true, true, "Pop", "smith"},
      {"Doe", "Rock & Roll", true, false, "Rock & Roll", "Doe"},
      {"Doe", "   ", true, false, "", "Doe"},
      {"<Select or enter an artist>", "<Select or enter a category>", false, false, "", ""},
      // Letters typed into a prompt, inside it or around it, make no name.
      {"<Select or enter anScanner artist>", "<Select or enter a Scannedcategory>", false, false, "", ""},
      {"Scanner<Select or enter an artist>", "<Select or enter a category> Jazz", false, false, "", ""},
      {"<Sel Bach ect or enter an artist>x", "J<Select or enter a categ azz ory>", false, false, "", ""},
      // What is left of a prompt after the user changed it, and names in angle brackets, are names.
      {"<Select or enter an artis>", "<Select or enter a>", true, true, "<Select or enter a>",
       "<Select or enter an artis>"},
      {"<Rare> Band", "<Live>", true, true, "<Live>", "<Rare> Band"},
  };
  for (const Case& c : cases) {
    const ScanEntries e = ValidateEntries(c.artist, c.category, artists, categories);
    EXPECT_EQ(e.artistValid, c.artistValid) << c.artist;
    EXPECT_EQ(e.categoryValid, c.categoryValid) << c.category;
    EXPECT_EQ(e.categoryName, c.categoryName) << c.category;
    EXPECT_EQ(Trim(e.lastName), c.last) << c.artist;
  }
}

}  // namespace
}  // namespace tw
