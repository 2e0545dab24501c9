/*
 * Exercises a TMyDB on disk: opening and locking, slots and keys, the lookup by origin, category
 * operations, groups, and the views it keeps up to date. Most tests run in a fixture with every
 * view faked; they change the store through its methods and then compare three things, the records
 * in memory, the record file read back separately, and the rows and logs of the fakes. Slots count
 * from 1 and are never removed here, since a delete only marks the record, so a key's slot can
 * differ from the key. Tests that need an odd or damaged store write the record file themselves
 * before opening it.
 */
#include "store/tmydb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "store/recordfile.h"
#include "temp_dir.h"
#include "tmydb_fakes.h"

namespace tw {
namespace {

using dbtest::AppendBytes;
using dbtest::BlobFor;
using dbtest::MakeTune;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Opens "Music" in a fresh folder with every view faked.
struct StoreFixture : ::testing::Test {
  // The views are attached before Open, so they are in place from the first operation on.
  void SetUp() override {
    cats.Add(1, "Rock");
    cats.Add(2, "Jazz");
    db.CatList = &cats;
    db.AlbList = &albums;
    db.MainWindow = &window;
    db.Open(dir.file("Music"));
  }
  // Adds in batch mode, with a 100-byte blob and an origin of /m/<key>.mid unless one is given.
  TTuneRec Add(int32_t key, int32_t category = 1, const std::string& origin = "") {
    return AppendBytes(db, dir, MakeTune(key, category, "Tune " + std::to_string(key),
                                         origin.empty() ? "/m/" + std::to_string(key) + ".mid" : origin),
                       BlobFor(key, 100));
  }
  // The record file, read back from disk.
  std::vector<TTuneRec> OnDisk() const {
    // Reads the file while the store is still open, so it shows what has really been written and
    // not the store's own copy.
    std::vector<TTuneRec> recs;
    EXPECT_TRUE(ReadRecordFile(dir.file("Music.dex"), recs));
    return recs;
  }

  TempDir dir;
  dbtest::FakeCatList cats;
  dbtest::FakeAlbList albums;
  dbtest::FakeWindow window;
  // Declared last, so it is destroyed first, while the fakes it points to and its folder still
  // exist.
  TMyDB db;
};

TEST(StoreOpen, MissingFilesAreCreatedAndExistingOnesKept) {
  const std::string dax = "blob bytes that must survive";
  TTuneRec one = MakeTune(1, 1, "One", "/1.mid");
  // Set by hand because the record goes straight to the file and does not pass through Append.
  one.Live = true;
  const std::string dex = SerializeRecords(std::vector<TTuneRec>{one});
  struct Case {
    const char* name;
    // Which of the two files exists beforehand. The one that does must keep its bytes, and the
    // other is created empty, even if that leaves a record without data or data without a record.
    bool haveDex;
    bool haveDax;
  } cases[] = {{"neither", false, false}, {"only data", false, true}, {"only records", true, false}};
  for (const Case& c : cases) {
    TempDir dir;
    if (c.haveDex) WriteBytes(dir.file("Music.dex"), dex);
    if (c.haveDax) WriteBytes(dir.file("Music.dax"), dax);
    TMyDB db;
    db.Open(dir.file("Music"));
    EXPECT_TRUE(db.IsOpen()) << c.name;
    EXPECT_EQ(ReadBytes(dir.file("Music.dex")), c.haveDex ? dex : "") << c.name;
    EXPECT_EQ(ReadBytes(dir.file("Music.dax")), c.haveDax ? dax : "") << c.name;
    EXPECT_EQ(db.RecordCount(), c.haveDex ? 1 : 0) << c.name;
  }
}

TEST(StoreOpen, BaseNameIsTheFileNameUpToItsFirstDot) {
  struct Case {
    const char* arg;
    const char* dex;
  } cases[] = {{"Music", "Music.dex"}, {"Music.old.dex", "Music.dex"}, {".hidden", "Default.dex"}};
  for (const Case& c : cases) {
    TempDir dir;
    TMyDB db;
    db.Open(dir.file(c.arg));
    EXPECT_EQ(db.DexPath(), dir.file(c.dex)) << c.arg;
    EXPECT_TRUE(FileExists(dir.file(c.dex))) << c.arg;
  }
}

// Runs Open of the store in a child process: 0 when it opened, 1 when it was refused.
int OpenInChild(const std::string& path) {
  // A real second process is needed to show that the lock works between processes. The child has a
  // copy of the parent's open store, and leaving by _exit keeps that copy's destructor from
  // running.
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    try {
      TMyDB other;
      other.Open(path);
    } catch (const StoreError&) {
      code = 1;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, which matches neither expected answer.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StoreOpen, SecondProcessIsRefusedUntilClose) {
  TempDir dir;
  TMyDB db;
  db.Open(dir.file("Music"));
  EXPECT_EQ(OpenInChild(dir.file("Music")), 1);
  TMyDB sameProcess;
  // Refused within one process too. POSIX fcntl record locks would not ensure that, as they never
  // conflict with locks held by the same process.
  EXPECT_THROW(sameProcess.Open(dir.file("Music")), StoreError);
  db.Close();
  EXPECT_EQ(OpenInChild(dir.file("Music")), 0);
}

TEST_F(StoreFixture, AppendedTunesGetSlotsOffsetsAndTheirStoredForm) {
  TTuneRec rec = MakeTune(1, 1, "t", "/a.mid");
  // A title with a Greek letter is stored as UTF-8 and cut to 125 bytes: an alpha straddling the
  // limit is dropped whole.
  rec.Title = std::string(124, 't') + "\xCE\xB1";
  const TTuneRec first = AppendBytes(db, dir, rec, BlobFor(1, 10));
  const TTuneRec second = Add(2);
  // The limit of 125 bytes falls between the two bytes of the letter, so 124 are left. Append
  // returns the record as stored, not as it was passed in.
  EXPECT_EQ(first.Title, std::string(124, 't'));
  EXPECT_EQ(first.SlotNo, 1);
  EXPECT_EQ(second.SlotNo, 2);
  EXPECT_EQ(first.BlobOffset, 0);
  // The second blob begins where the first one, 10 bytes long, ends.
  EXPECT_EQ(second.BlobOffset, 10);
  EXPECT_EQ(second.BlobLength, 100);
  EXPECT_EQ(OnDisk(), (std::vector<TTuneRec>{first, second}));
  TTuneRec read;
  ASSERT_TRUE(db.ReadByKey(read, 2));
  EXPECT_EQ(read, second);
  // Slots run from 1 to 2 here, so 0 and 3 lie just outside on either side.
  EXPECT_FALSE(db.ReadRec(read, 0));
  EXPECT_FALSE(db.ReadRec(read, 3));
}

TEST_F(StoreFixture, DeletedKeysLeaveTheIndexAndTheHighestIsGivenAgain) {
  Add(1);
  Add(2);
  Add(3);
  ASSERT_TRUE(db.DeleteRec(3, false, false));
  EXPECT_EQ(db.MaxKey(), 2);
  TTuneRec rec;
  // A deleted record can still be read by its slot, marked as not live, but no longer by its key.
  EXPECT_TRUE(db.ReadRec(rec, 3));
  EXPECT_FALSE(rec.Live);
  EXPECT_FALSE(db.ReadByKey(rec, 3));
  // The highest live key is 2, so key 3 is used a second time. It gets a new slot, 4, while slot 3
  // keeps the deleted record with the same key.
  const TTuneRec again = Add(db.MaxKey() + 1);
  EXPECT_EQ(again.TuneKey, 3);
  EXPECT_EQ(db.FindRecNo(3), 4);
  EXPECT_TRUE(db.HasDeleted());

  // Keys come as text: blanks around them are trimmed and entries that are not numbers are passed
  // over. Key 3 must now lead to slot 4.
  db.DeleteByKeys({" 1 ", "2", "junk", "3"});
  EXPECT_EQ(db.FindRecNo(1) + db.FindRecNo(2) + db.FindRecNo(3), 0);
  // With no live tune left the highest key is 0, so numbering would begin again at 1.
  EXPECT_EQ(db.MaxKey(), 0);
  EXPECT_EQ(db.LiveCount(), 0);
}

TEST_F(StoreFixture, DeletedSlotsRefuseRewriteAndSecondDelete) {
  Add(1);
  Add(2);
  ASSERT_TRUE(db.DeleteRec(1, false, false));
  const std::string before = ReadBytes(dir.file("Music.dex"));
  TTuneRec rec = MakeTune(1, 1, "back", "/b.mid");
  EXPECT_FALSE(db.WriteRec(rec, 1));
  EXPECT_FALSE(db.DeleteRec(1, true, true));
  EXPECT_FALSE(db.DeleteRec(0, false, false));
  // There are two slots, so 3 is out of range; a rewrite must not grow the file.
  EXPECT_FALSE(db.WriteRec(rec, 3));
  EXPECT_EQ(ReadBytes(dir.file("Music.dex")), before);
  EXPECT_EQ(db.FindRecNo(1), 0);
}

TEST_F(StoreFixture, RewriteKeepsTheStoredBlobAndSlot) {
  const TTuneRec stored = Add(1);
  Add(2);
  TTuneRec rec = stored;
  // These three values are wrong on purpose. WriteRec must put the stored ones back into the
  // caller's record, or the tune would lose its blob.
  rec.BlobOffset = 999;
  rec.BlobLength = 5;
  rec.SlotNo = 7;
  rec.Title = "Renamed";
  ASSERT_TRUE(db.WriteRec(rec, 1));
  EXPECT_EQ(rec.BlobOffset, stored.BlobOffset);
  EXPECT_EQ(rec.BlobLength, stored.BlobLength);
  EXPECT_EQ(rec.SlotNo, 1);
  EXPECT_EQ(OnDisk()[0], rec);
  // Albums hear of the rewrite once, and the two appends before it told them nothing.
  ASSERT_EQ(albums.updated.size(), 1u);
  EXPECT_EQ(albums.updated[0].Title, "Renamed");
}

TEST(StoreIndex, DuplicateKeysAreRemovedBySlot) {
  // A damaged store in which two live slots carry key 5.
  TempDir dir;
  std::vector<TTuneRec> recs = {MakeTune(5, 1, "a", "/a"), MakeTune(5, 1, "b", "/b"), MakeTune(6, 1, "c", "/c")};
  for (size_t i = 0; i < recs.size(); ++i) {
    recs[i].Live = true;
    recs[i].SlotNo = static_cast<int32_t>(i + 1);
  }
  ASSERT_TRUE(WriteRecordFile(dir.file("Music.dex"), recs));
  TMyDB db;
  db.Open(dir.file("Music"));
  // The lowest slot answers for a key held twice. Deleting that slot must uncover the other one
  // instead of removing the key from the index.
  EXPECT_EQ(db.FindRecNo(5), 1);
  ASSERT_TRUE(db.DeleteRec(1, false, false));
  EXPECT_EQ(db.FindRecNo(5), 2);
  EXPECT_EQ(db.FindRecNo(6), 3);
}

TEST_F(StoreFixture, OriginsAreFoundInTheirStoredForm) {
  const std::string longOrigin = "/music/" + std::string(293, 'a');  // 300 bytes, stored as 255
  const std::string umlauts = "/m/" + std::string(251, 'u') + "\xC3\xBC" + "z.mid";  // 260 characters
  const std::string greek = "/m/" + std::string(251, 'a') + "\xCE\xB1" + "z.mid";    // cut inside the alpha
  std::string accents = "/m/";  // 207 characters in 407 bytes of UTF-8: stored whole
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  accents += ".mid";
  const std::string notUtf8 = "/m/caf\xE9 \xFF.mid";  // a Latin-1 file name
  // The file's size and CRC are set so that origins too long to be stored whole can still be told
  // apart.
  const auto withFile = [&](int32_t key, const std::string& origin, int32_t size, int32_t crc) {
    TTuneRec rec = MakeTune(key, 1, "Tune", origin);
    rec.FileSize = size;
    rec.Crc = crc;
    AppendBytes(db, dir, rec, BlobFor(key, 100));
  };
  withFile(1, longOrigin, 1000, 11);
  Add(2, 1, "/m/Song.mid");
  withFile(3, umlauts, 1000, 33);
  withFile(4, longOrigin, 1000, 11);
  withFile(5, notUtf8, 1000, 0);
  // Shares its first 255 bytes with key 1, but is another file.
  withFile(6, longOrigin + "-other", 2000, 66);
  withFile(7, greek, 1000, 77);
  withFile(8, accents, 1000, 88);
  // Each holds a size and a CRC. The last has the size of key 1 but another CRC, so a match on
  // size alone is not enough.
  const OriginFile first{1000, 11}, other{2000, 66}, third{1000, 33}, seventh{1000, 77}, unknown{1000, 99};
  struct Case {
    std::string candidate;
    // Null means that only the origin is known. That suffices if the origin was stored whole, but
    // not if it was cut.
    const OriginFile* file;
    int32_t key;
  } cases[] = {
      {longOrigin, &first, 1},
      {"  " + longOrigin + "\t", &first, 1},
      {longOrigin, &other, 6},  // the same cut form, told apart by size and CRC
      {longOrigin + "-other", &other, 6},
      {longOrigin, &unknown, -1},
      {longOrigin, nullptr, -1},  // a cut form alone proves nothing
      {"/m/Song.mid", nullptr, 2},
      {" /m/Song.mid ", nullptr, 2},
      {"/m/song.mid", nullptr, -1},
      {umlauts, &third, 3},
      {umlauts, nullptr, -1},  // cut after its 255th character
      {greek, &seventh, 7},
      {greek, nullptr, -1},
      {accents, nullptr, 8},  // whole, so the origin alone finds it
      {notUtf8, nullptr, 5},  // compared as it reads back, so it finds itself
      {"", nullptr, -1},
  };
  for (const Case& c : cases) {
    // A miss must set the key to -1; starting from 0 shows that it was written.
    int32_t key = 0;
    EXPECT_EQ(db.FindByOrigin(c.candidate, key, c.file), c.key > 0) << c.candidate;
    EXPECT_EQ(key, c.key) << c.candidate;
  }
  // The lowest live slot wins; deleting it makes the next one the duplicate.
  int32_t key = 0;
  ASSERT_TRUE(db.DeleteRec(1, false, false));
  // Key 4 has the same origin, size and CRC as key 1, so it takes over once key 1 is gone.
  EXPECT_TRUE(db.FindByOrigin(longOrigin, key, &first));
  EXPECT_EQ(key, 4);
  // A rewrite with a new origin moves it in the index.
  TTuneRec rec;
  ASSERT_TRUE(db.ReadByKey(rec, 2));
  rec.Origin = "/m/Other.mid";
  ASSERT_TRUE(db.WriteRec(rec, 2));
  // Both directions matter: the old origin must leave the index as the new one enters it, or an
  // outdated path would still find the tune.
  EXPECT_FALSE(db.FindByOrigin("/m/Song.mid", key));
  EXPECT_TRUE(db.FindByOrigin("/m/Other.mid", key));
  EXPECT_EQ(key, 2);
}

TEST(StoreIndex, OriginsOfAnOlderVersionAreReadAsWindows1252) {
  TempDir dir;
  TTuneRec rec = MakeTune(1, 1, "t", "");
  rec.Live = true;
  std::string bytes(kTuneRecSize, '\0');
  Encode(rec, reinterpret_cast<uint8_t*>(bytes.data()));
  const std::string cp1252 = "C:\\M\xFCsic\\a.mid";  // "ü" as one byte
  // The origin is stored as a length byte at 397 followed by its characters from 398, here 14 of
  // them. They are written over the encoded record because Encode would not produce the older
  // form.
  bytes[397] = static_cast<char>(cp1252.size());
  bytes.replace(398, cp1252.size(), cp1252);
  WriteBytes(dir.file("Music.dex"), bytes);
  TMyDB db;
  db.Open(dir.file("Music"));
  int32_t key = 0;
  // The search uses UTF-8, where the letter takes two bytes, and must still match the single
  // stored byte.
  EXPECT_TRUE(db.FindByOrigin("C:\\M\xC3\xBCsic\\a.mid", key));
  EXPECT_EQ(key, 1);
}

TEST_F(StoreFixture, CategoryOperationsTouchLiveTunesOnly) {
  Add(1, 1);
  Add(2, 2);
  Add(3, 1);
  Add(4, 1);
  ASSERT_TRUE(db.DeleteRec(3, false, false));

  // Tunes 1 and 4 are renamed; tune 3 is in the category too, but its slot is deleted and must
  // keep its old name.
  EXPECT_EQ(db.RenameCategoryInTunes(1, "Rock & Roll"), 2);
  TTuneRec rec;
  ASSERT_TRUE(db.ReadRec(rec, 3));
  EXPECT_FALSE(rec.Live);
  EXPECT_NE(rec.CategoryName, "Rock & Roll");
  ASSERT_TRUE(db.ReadByKey(rec, 4));
  EXPECT_EQ(rec.CategoryName, "Rock & Roll");
  EXPECT_TRUE(db.CategoryInUse(1));

  dbtest::FakeGrid target;
  EXPECT_EQ(db.MoveCategoryTunes(1, 2, "Jazz", &target), 2);
  EXPECT_EQ(target.Keys(), (std::vector<int32_t>{1, 4}));
  // The moved rows are added first and sorted once at the end, and the grid's update calls must
  // balance.
  EXPECT_EQ(target.log.back(), "sort 0");
  EXPECT_EQ(target.depth, 0);
  EXPECT_FALSE(db.CategoryInUse(1));

  // The old entry must disappear, since the call replaces the list instead of adding to it.
  std::vector<std::string> keys{"stale"};
  // Puts a row for the deleted tune 3 into the grid as well. It must be left standing, because
  // only the rows of tunes deleted by this call are taken out.
  window.grid.rows = OnDisk();
  EXPECT_EQ(db.DeleteCategoryTunes(2, keys), 3);
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "4"}));
  EXPECT_EQ(window.grid.Keys(), (std::vector<int32_t>{3}));
  EXPECT_EQ(db.LiveCount(), 0);
  // The four records stay in the file, marked as not live.
  EXPECT_EQ(OnDisk().size(), 4u);
  for (const TTuneRec& r : OnDisk()) EXPECT_FALSE(r.Live);
}

TEST_F(StoreFixture, RowsFollowAppendsRewritesAndDeletes) {
  Add(1, 1);  // batch
  AppendBytes(db, dir, MakeTune(2, 1, "Two", "/2"), "zz", false);
  // A batch append adds its row without sorting; a single one asks for the row to be sorted in.
  EXPECT_EQ(window.grid.log, (std::vector<std::string>{"add 1", "add sorted 2"}));
  EXPECT_EQ(cats.Grid(1).Keys(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(cats.panelUpdates, (std::vector<int32_t>{1}));
  EXPECT_EQ(cats.allPanelUpdates, 1);

  // Moving tune 2 to category 2 takes its row from one grid to the other.
  TTuneRec rec;
  ASSERT_TRUE(db.ReadByKey(rec, 2));
  rec.CategoryKey = 2;
  rec.CategoryName = "Jazz";
  ASSERT_TRUE(db.UpdateRecord(rec, false));
  EXPECT_EQ(cats.Grid(1).Keys(), (std::vector<int32_t>{1}));
  EXPECT_EQ(cats.Grid(2).Keys(), (std::vector<int32_t>{2}));
  EXPECT_EQ(window.grid.log.back(), "update replace 2");
  // UpdateRecord finds the record by its key, and no tune has key 9.
  rec.TuneKey = 9;
  EXPECT_FALSE(db.UpdateRecord(rec, false));

  // 3661 seconds are 1 hour, 1 minute and 1 second. The grid must show the text made from the new
  // time, not the 1:01 that MakeTune set.
  ASSERT_TRUE(db.SetTuneTimeFMK(3661, 2));
  EXPECT_EQ(window.grid.rows[1].DurationText, "1:01:01");
  EXPECT_EQ(cats.Grid(2).log.back(), "update 2");  // no re-sorting
  EXPECT_FALSE(db.SetTuneTimeFMK(10, 9));

  // With both flags set, the delete also takes the tune's row out of the main grid and out of its
  // category's.
  ASSERT_TRUE(db.DeleteRec(2, true, true));
  EXPECT_EQ(window.grid.Keys(), (std::vector<int32_t>{1}));
  EXPECT_TRUE(cats.Grid(2).rows.empty());
}

// The records of an open group are only in memory until its commit: they are found, read, updated
// and deleted like the others, and the commit writes them as they are then.
TEST_F(StoreFixture, AnOpenGroupsRecordsWorkBeforeItsCommit) {
  Add(1);
  // Tune 1 is already on disk when the group begins, so the commit has to add to the file and not
  // replace it.
  db.BeginGroup();
  Add(2);
  Add(3, 2);
  Add(4);
  TTuneRec rec;
  ASSERT_TRUE(db.ReadByKey(rec, 3));
  EXPECT_EQ(rec.Title, "Tune 3");
  int32_t key = 0;
  EXPECT_TRUE(db.FindByOrigin("/m/3.mid", key));
  EXPECT_EQ(key, 3);
  rec.Title = "Renamed";
  rec.Origin = "/m/renamed.mid";
  ASSERT_TRUE(db.UpdateRecord(rec, true));
  // A record of the open group already has a slot, so it can be deleted by slot before anything is
  // written.
  ASSERT_TRUE(db.DeleteRec(db.FindRecNo(4), false, false));
  EXPECT_TRUE(db.FindByOrigin("/m/renamed.mid", key));
  EXPECT_FALSE(db.FindByOrigin("/m/3.mid", key));
  db.CommitGroup();

  const std::vector<TTuneRec> disk = OnDisk();
  // The deleted tune is written too, as a dead record, because leaving it out would shift the
  // slots that come after it.
  ASSERT_EQ(disk.size(), 4u);
  EXPECT_TRUE(disk[1].Live);
  EXPECT_EQ(disk[2].Title, "Renamed");
  EXPECT_FALSE(disk[3].Live);
  db.Close();
  // A new store builds its index from the file alone, which shows that the commit reached the
  // disk.
  TMyDB again;
  again.Open(dir.file("Music"));
  EXPECT_EQ(again.LiveCount(), 3);
  EXPECT_TRUE(again.FindByOrigin("/m/renamed.mid", key));
  EXPECT_EQ(key, 3);
  ASSERT_TRUE(again.ReadByKey(rec, 2));
  EXPECT_EQ(rec.Title, "Tune 2");
}

TEST_F(StoreFixture, LoadViewsFillsLiveRowsInSlotOrder) {
  db.MainWindow = nullptr;  // no rows while adding
  for (int32_t k = 1; k <= 45; ++k) Add(k, k % 2 + 1);
  for (int32_t slot : {2, 10, 44}) ASSERT_TRUE(db.DeleteRec(slot, false, false));
  db.MainWindow = &window;
  // The category list stayed attached during the adds, so its grids have rows already; emptying
  // them makes the count below come from LoadViews alone.
  cats.Grid(1).rows.clear();
  cats.Grid(2).rows.clear();
  db.LoadViews();
  ASSERT_EQ(window.grid.rows.size(), 42u);
  EXPECT_EQ(window.grid.rows[0].TuneKey, 1);
  // Slot 2 is deleted, so its neighbour moves up and no blank row is left. Of 45 tunes 42 remain,
  // and the last row is tune 45.
  EXPECT_EQ(window.grid.rows[1].TuneKey, 3);
  EXPECT_EQ(window.grid.rows.back().TuneKey, 45);
  EXPECT_EQ(cats.Grid(1).rows.size() + cats.Grid(2).rows.size(), 42u);
  EXPECT_EQ(cats.begun, 1);
  EXPECT_EQ(cats.ended, 1);
  EXPECT_TRUE(window.bold);
  EXPECT_EQ(window.statuses, (std::vector<std::string>{"Loading database...", "Done"}));
  EXPECT_EQ(window.maximum, 42);
  EXPECT_EQ(window.positions, (std::vector<int>{0, 42, 0}));  // one batch: the deleted slots count for nothing
  EXPECT_FALSE(window.visible);
}

TEST(StoreViews, LoadViewsOnAnEmptyStoreShowsNothing) {
  TempDir dir;
  dbtest::FakeWindow window;
  TMyDB db;
  db.MainWindow = &window;
  db.Open(dir.file("Music"));
  // With no records there is nothing to load, so neither a status text nor the bold style may
  // appear.
  db.LoadViews();
  EXPECT_TRUE(window.statuses.empty());
  EXPECT_FALSE(window.bold);
}

TEST_F(StoreFixture, MemoryMirrorsTheFileAcrossReopen) {
  for (int32_t k = 1; k <= 12; ++k) Add(k, k % 2 + 1);
  db.DeleteByKeys({"3", "7"});
  ASSERT_TRUE(db.SetTuneTimeFMK(5, 4));
  // Category 2 holds the odd keys 1 to 11, and two of those six, 3 and 7, are deleted, which
  // leaves 4.
  EXPECT_EQ(db.RenameCategoryInTunes(2, "Blues"), 4);
  std::vector<TTuneRec> inMemory(static_cast<size_t>(db.RecordCount()));
  // Slot n goes to index n - 1. Deleted slots are copied as well, because the file still holds
  // their records.
  for (int32_t slot = 1; slot <= db.RecordCount(); ++slot) db.ReadRec(inMemory[static_cast<size_t>(slot - 1)], slot);
  EXPECT_EQ(OnDisk(), inMemory);
  db.Close();
  TMyDB again;
  again.Open(dir.file("Music"));
  EXPECT_EQ(again.LiveCount(), 10);
  EXPECT_TRUE(again.HasDeleted());
  EXPECT_EQ(again.MaxKey(), 12);
  int32_t key = 0;
  EXPECT_TRUE(again.FindByOrigin("/m/8.mid", key));
  EXPECT_EQ(key, 8);
  EXPECT_FALSE(again.FindByOrigin("/m/7.mid", key));
}

TEST_F(StoreFixture, AppendOfAMissingBlobFileThrowsAndChangesNothing) {
  Add(1);
  const std::string dex = ReadBytes(dir.file("Music.dex"));
  const std::string dax = ReadBytes(dir.file("Music.dax"));
  // The blob file is missing, so the append must throw before either store file has grown or a
  // slot has been counted.
  EXPECT_THROW(db.Append(MakeTune(2, 1, "x", "/x"), dir.file("no-such-file"), true), StoreError);
  EXPECT_EQ(ReadBytes(dir.file("Music.dex")), dex);
  EXPECT_EQ(ReadBytes(dir.file("Music.dax")), dax);
  EXPECT_EQ(db.RecordCount(), 1);
}

// A store failure can be the whole text of a message box (a library refused at start-up), so it
// reads as a sentence of its own.
TEST_F(StoreFixture, FailuresAreToldInSentences) {
  const auto failureOf = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const StoreError& e) {
      return std::string(e.what());
    }
    // An empty text means that nothing was thrown, and the loop below treats that as a failure.
    return std::string();
  };
  TMyDB second;
  TempDir other;
  ASSERT_EQ(::mkdir(other.file("Music.dex").c_str(), 0700), 0);  // a folder where the records belong
  TMyDB third;
  // Three separate causes: a store that is already open, a missing blob file, and a folder
  // standing where the record file should be.
  for (const std::string& failure :
       {failureOf([&] { second.Open(dir.file("Music")); }),
        failureOf([&] { db.Append(MakeTune(2, 1, "x", "/x"), dir.file("no-such-file"), true); }),
        failureOf([&] { third.Open(other.file("Music")); })}) {
    ASSERT_FALSE(failure.empty());
    // Only the first character is checked, and it must be a plain capital letter, not a path or a
    // lower-case fragment.
    EXPECT_TRUE(failure[0] >= 'A' && failure[0] <= 'Z') << failure;
  }
}

}  // namespace
}  // namespace tw
