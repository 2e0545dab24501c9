/*
 * Exercises the owner of the tune store and the artist list through adding, updating, deleting and
 * closing tunes, with small checks of duration texts and totals. The fixture connects fake
 * category and album lists and a fake window to the store and then opens it, so a test can look at
 * the rows and calls that reached them. The artist list is freed at the close, so its fake notes
 * each prune and save in a log that outlives it. The close test builds a new owner for each of its
 * cases.
 */
#include "store/tdmm2.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_messagebox.h"
#include "temp_dir.h"
#include "tmydb_fakes.h"

namespace tw {
namespace {

using dbtest::BlobFor;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Zero and negative times are unknown and give "?". Hours appear only from 3600 seconds on, and
// then the minutes get two digits: 3661 is 1 hour, 1 minute and 1 second, "1:01:01". Hours have no
// upper limit of two digits, as 360000 shows.
TEST(Duration, SecondsToDurationText) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "?"},       {-1, "?"},       {5, "0:05"},       {59, "0:59"},         {60, "1:00"},
      {3599, "59:59"}, {3600, "1:00:00"}, {3661, "1:01:01"}, {360000, "100:00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(SecondsToDurationText(seconds), text) << seconds;
}

TEST(Duration, UnknownTimesDoNotLowerATotal) {
  TuneTotals totals;
  TTuneRec rec;
  // The tune with -1 seconds still counts as a title and adds its 1000 bytes, but the time stays
  // 100 + 20 = 120.
  for (const int32_t seconds : {100, -1, 20}) {
    rec.Seconds = seconds;
    rec.FileSize = 1000;
    totals.Add(rec);
  }
  EXPECT_EQ(totals.TitleCount, 3);
  EXPECT_EQ(totals.TotalSeconds, 120);
  EXPECT_EQ(totals.TotalBytes, 3000);
  // The sum is now 3000 + 2147483647 = 2147486647, which no longer fits in 32 signed bits.
  rec.FileSize = INT32_MAX;
  totals.Add(rec);
  EXPECT_EQ(totals.Bytes32(), INT32_MAX);  // clamped, not wrapped
}

// What the close did to the artist list, kept outside the list since the owner frees it.
struct ArtistLog {
  bool loaded = true;
  bool pruneThrows = false;
  std::vector<std::string> calls;
  // Means something only after a prune has been logged; until then it is false whatever the
  // store's state.
  bool storeOpenAtPrune = false;
};

class FakeArtists : public IArtistList {
 public:
  explicit FakeArtists(ArtistLog& log) : log_(log) {}
  void NamesOfKey(int32_t key, std::string& first, std::string& last) const override {
    // Clearing first means that an unknown key gives two empty names and not the caller's old
    // text.
    first.clear();
    last.clear();
    const auto it = names.find(key);
    if (it == names.end()) return;
    first = it->second.first;
    last = it->second.second;
  }
  bool Loaded() const override { return log_.loaded; }
  bool Prune() override {
    // Logged before the throw, so a prune that fails still appears in the order of calls.
    log_.calls.push_back("prune");
    log_.storeOpenAtPrune = db_ && db_->IsOpen();
    if (log_.pruneThrows) throw std::runtime_error("cannot write Artists.dex");
    return true;
  }
  void Save() override { log_.calls.push_back("save"); }

  std::map<int32_t, std::pair<std::string, std::string>> names;
  // Set after construction, because the store is a part of the owner and the owner is built from
  // this list. While it is null, a prune counts the store as not open.
  const TMyDB* db_ = nullptr;  // the owner's store, whose state the prune depends on

 private:
  ArtistLog& log_;
};

struct OwnerFixture : ::testing::Test {
  // The list is made first and then handed to the owner; the plain pointer is kept only to fill in
  // names and the store. This relies on artistLog, box and artists being declared before owner.
  OwnerFixture() : artists(new FakeArtists(artistLog)), owner(std::unique_ptr<IArtistList>(artists), &box) {
    artists->db_ = &owner.MyDB;
    artists->names[1] = {"Johann", "Bach"};
    artists->names[2] = {"", "Enya"};
    // An artist that exists but has only blanks for names, which UpdateTune must refuse just like
    // an unknown key.
    artists->names[3] = {"  ", " "};
  }
  void SetUp() override {
    cats.Add(10, "Classical");
    cats.Add(20, "Pop");
    owner.MyDB.CatList = &cats;
    owner.MyDB.AlbList = &albums;
    owner.MyDB.MainWindow = &window;
    owner.MyDB.Open(dir.file("Music"));
  }
  TTuneRec Add(const std::string& title, int32_t category, int32_t artist, int32_t seconds = 90) {
    WriteBytes(dir.file("AAATune.Zzz"), BlobFor(seconds, 50));
    // The origin is passed with blanks at both ends, so the tests can see that they are trimmed:
    // title A is sent as "  /music/A.mid " and found as "/music/A.mid".
    return owner.AddTune(dir.file("AAATune.Zzz"), title, "  /music/" + title + ".mid ", "MIDI", category, artist,
                         1234, -5, seconds, 45000.5, true, 44000.25);
  }

  TempDir dir;
  testing::FakeMessageBox box;
  ArtistLog artistLog;
  dbtest::FakeCatList cats;
  dbtest::FakeAlbList albums;
  dbtest::FakeWindow window;
  FakeArtists* artists;  // owned by the owner
  TDMM2 owner;
};

TEST_F(OwnerFixture, AddTuneCopiesNamesAndGivesConsecutiveKeys) {
  const TTuneRec first = Add("  Air  ", 10, 1);
  const TTuneRec second = Add("Orinoco", 20, 2, -1);
  EXPECT_EQ(first.TuneKey, 1);
  EXPECT_EQ(second.TuneKey, 2);
  EXPECT_EQ(first.Title, "Air");
  // Only the outer blanks go; those around Air are inside the path and stay.
  EXPECT_EQ(first.Origin, "/music/  Air  .mid");
  EXPECT_EQ(first.CategoryName, "Classical");
  EXPECT_EQ(first.FullName, "Johann Bach");
  EXPECT_EQ(second.FullName, "Enya");  // no leading blank
  EXPECT_EQ(first.DurationText, "1:30");
  EXPECT_EQ(second.DurationText, "?");
  EXPECT_EQ(first.Crc, -5);
  EXPECT_EQ(first.DateStamp, 44000.25);
  EXPECT_EQ(first.DateObtained, 45000.5);
  int32_t key = 0;
  EXPECT_TRUE(owner.MyDB.FindByOrigin("/music/Orinoco.mid", key));
  EXPECT_EQ(key, 2);
  // Unknown category and artist leave the copied names empty.
  const TTuneRec third = Add("X", 99, 99);
  EXPECT_EQ(third.CategoryName, "");
  EXPECT_EQ(third.FullName, "");
  // The highest key, deleted, is given again.
  ASSERT_TRUE(owner.DeleteTune(3));
  EXPECT_EQ(Add("Y", 10, 1).TuneKey, 3);
}

TEST_F(OwnerFixture, DeleteTuneRemovesItsRowsEverywhere) {
  Add("A", 10, 1);
  Add("B", 10, 1);
  // An unknown key is turned down before the album list is told anything.
  EXPECT_FALSE(owner.DeleteTune(7));
  EXPECT_TRUE(albums.removed.empty());
  ASSERT_TRUE(owner.DeleteTune(1));
  EXPECT_EQ(window.grid.Keys(), (std::vector<int32_t>{2}));
  EXPECT_EQ(cats.Grid(10).Keys(), (std::vector<int32_t>{2}));
  ASSERT_EQ(albums.removed.size(), 1u);
  EXPECT_EQ(albums.removed[0], (std::vector<std::string>{"1"}));
  EXPECT_FALSE(owner.DeleteTune(1));
}

TEST_F(OwnerFixture, UpdateTuneRefusesUnknownCategoryOrArtist) {
  Add("A", 10, 1);
  const std::string before = ReadBytes(dir.file("Music.dex"));
  struct Case {
    int32_t category;
    int32_t artist;
    const char* message;
  } cases[] = {{77, 1, "New category for CK = 77 not found"},
               {20, 3, "New performer for PK = 3 not found"},
               {20, 8, "New performer for PK = 8 not found"}};
  for (const Case& c : cases) {
    // Cleared for each case, so that exactly one message, the one for this refusal, is expected.
    box.shown.clear();
    EXPECT_FALSE(owner.UpdateTune(1, "New", c.category, c.artist, false));
    EXPECT_EQ(box.texts(), (std::vector<std::string>{c.message}));
  }
  // A refused update must not have written even a part of the record.
  EXPECT_EQ(ReadBytes(dir.file("Music.dex")), before);
  EXPECT_FALSE(owner.UpdateTune(5, "New", 20, 2, false));

  // Unlike AddTune, the update keeps the blanks around the title. The tune's row also leaves the
  // grid of category 10 for that of 20.
  ASSERT_TRUE(owner.UpdateTune(1, " Spaced ", 20, 2, false));
  TTuneRec rec;
  ASSERT_TRUE(owner.MyDB.ReadByKey(rec, 1));
  EXPECT_EQ(rec.Title, " Spaced ");  // as given
  EXPECT_EQ(rec.CategoryName, "Pop");
  EXPECT_EQ(rec.FullName, "Enya");
  EXPECT_TRUE(cats.Grid(10).rows.empty());
  EXPECT_EQ(cats.Grid(20).Keys(), (std::vector<int32_t>{1}));
}

// A prune needs both a loaded list and an open store, since without the store no artist would seem
// to be in use. A save needs only the loaded list, so that an unread file is not overwritten. A
// prune that throws must stop neither the save nor the pack and close after it.
TEST_F(OwnerFixture, CloseRunsEveryStepThatIsSafe) {
  struct Case {
    const char* name;
    bool loaded;
    bool storeOpen;
    bool pruneThrows;
    std::vector<std::string> calls;
  } cases[] = {
      {"normal", true, true, false, {"prune", "save"}},
      {"prune fails", true, true, true, {"prune", "save"}},
      {"list never loaded", false, true, false, {}},
      {"store never opened", true, false, false, {"save"}},
  };
  for (const Case& c : cases) {
    TempDir folder;
    testing::FakeMessageBox messages;
    ArtistLog log;
    log.loaded = c.loaded;
    log.pruneThrows = c.pruneThrows;
    auto* list = new FakeArtists(log);
    TDMM2 closing(std::unique_ptr<IArtistList>(list), &messages);
    list->db_ = &closing.MyDB;
    if (c.storeOpen) {
      closing.MyDB.Open(folder.file("Music"));
      WriteBytes(folder.file("b"), "blob");
      closing.MyDB.Append(dbtest::MakeTune(1, 1, "t", "/t"), folder.file("b"), true);
      // Leaves a deleted record for the pack at close to remove, so an empty Music.dex proves that
      // the pack ran.
      ASSERT_TRUE(closing.MyDB.DeleteRec(1, false, false));
    }
    closing.FormClose();
    EXPECT_EQ(log.calls, c.calls) << c.name;
    // The prune asked a store that could tell which artists are in use.
    if (!log.calls.empty() && log.calls[0] == "prune") {
      EXPECT_TRUE(log.storeOpenAtPrune) << c.name;
    }
    EXPECT_FALSE(closing.MyDB.IsOpen()) << c.name;
    // The list is already freed here, so from this point only the log may be read, not the list
    // pointer.
    EXPECT_EQ(closing.PerfList(), nullptr) << c.name;
    // The pack ran after a failed prune: the deleted tune is gone from the files.
    if (c.storeOpen) {
      EXPECT_EQ(ReadBytes(folder.file("Music.dex")), "") << c.name;
    }
  }
}

}  // namespace
}  // namespace tw
