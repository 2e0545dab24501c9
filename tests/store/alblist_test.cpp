/*
 * Checks the album list against real files: albums are kept in one record file and their tracks in
 * another, tied together by album key. The fixture writes both files, loads them and connects a
 * fake store, a recording view and a message box. Tests then change the list and compare up to
 * three results: the albums in memory, the lines logged by the view, and the files read back.
 * Changes are expected to be on disk at once, without a separate save. A load that fails must
 * leave both files untouched.
 */
#include "store/alblist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <tuple>

#include "fake_messagebox.h"
#include "list_fakes.h"
#include "store/recordfile.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::FakeMessageBox;
using testing::FakeStore;
using testing::KeyTexts;
using testing::ReadBytes;
using testing::TempDir;
using testing::Tune;
using testing::WriteBytes;

TAlbRec Alb(int32_t key, const std::string& name) {
  TAlbRec r;
  r.Key = key;
  r.Name = name;
  return r;
}

TTuneRec Track(int32_t album, int32_t tune) {
  // The row is made from a store tune by the same function the merge test uses for its expected
  // row, and carries the album's key as its link to the album.
  TTuneRec t = AlbumRowOf(Tune(tune, 1, "t" + std::to_string(tune)), album);
  return t;
}

std::vector<std::string> AlbumNamesOnDisk(const TempDir& dir) {
  std::vector<TAlbRec> recs;
  // A non-fatal check, because googletest's ASSERT macros can't be used in a function that returns
  // a value. The names come back in file order, which the tests use to check sorting.
  EXPECT_TRUE(ReadRecordFile(dir.file("Albums_A.dex"), recs));
  std::vector<std::string> names;
  for (const auto& r : recs) names.push_back(r.Name);
  return names;
}

std::vector<TTuneRec> TracksOnDisk(const TempDir& dir) {
  std::vector<TTuneRec> recs;
  EXPECT_TRUE(ReadRecordFile(dir.file("Albums_AT.dex"), recs));
  return recs;
}

// Turns each notification into one line of text, so a test can compare what the view was told and
// in what order. The first number is the album key: "remove 1 2" means row 2 of album 1, and
// "insert 1 at 2 n 2" means two rows put in at row 2.
struct RecordingView : IAlbumView {
  void AlbumAdded(int32_t key) override { log.push_back("add " + std::to_string(key)); }
  void AlbumRenamed(int32_t key) override { log.push_back("rename " + std::to_string(key)); }
  void AlbumDeleted(int32_t key) override { log.push_back("delete " + std::to_string(key)); }
  void TracksInserted(int32_t key, size_t at, size_t count, bool select) override {
    log.push_back("insert " + std::to_string(key) + " at " + std::to_string(at) + " n " +
                  std::to_string(count) + (select ? " selected" : ""));
  }
  void TracksRemoved(int32_t key, const std::vector<size_t>& rows) override {
    std::string s = "remove " + std::to_string(key);
    for (const size_t r : rows) s += " " + std::to_string(r);
    log.push_back(s);
  }
  std::vector<std::string> log;
};

// Albums "Gamma" (1, tunes 10 and 11) and "beta" (2, tune 10) on disk, and a store of four tunes.
class AlbumsTest : public ::testing::Test {
 protected:
  // The files must be there before Load reads them. The fourth track belongs to album 7, which
  // doesn't exist, so the files start with 4 tracks while the loaded albums hold 3.
  void SetUp() override {
    ASSERT_TRUE(
        WriteRecordFile(dir.file("Albums_A.dex"), std::vector<TAlbRec>{Alb(1, "Gamma"), Alb(2, "beta")}));
    ASSERT_TRUE(
        WriteRecordFile(dir.file("Albums_AT.dex"),
                        std::vector<TTuneRec>{Track(1, 10), Track(1, 11), Track(2, 10), Track(7, 12)}));
    store.tunes = {Tune(10, 1, "a"), Tune(11, 1, "b"), Tune(12, 2, "c"), Tune(13, 2, "d")};
    albums.SetStore(&store);
    albums.SetView(&view);
    albums.SetMessageBox(&box);
    ASSERT_TRUE(albums.Load("Albums"));
  }
  std::vector<std::string> Keys(int32_t album) const { return albums.KeysOfAlbum(album); }

  TempDir dir;
  FakeStore store;
  RecordingView view;
  FakeMessageBox box;
  // Declared last on purpose: its initializer needs dir, and members are destroyed in reverse
  // order, so the list goes before the store, view and box it was given pointers to.
  TAlbList albums{dir.slash()};
};

TEST(AlbumList, WithoutAlbumFileTheTrackFileIsIgnoredUntilTheFirstSave) {
  TempDir dir;
  // Tracks without an album file have no album to belong to, so Load must succeed without using
  // this content.
  WriteBytes(dir.file("Albums_AT.dex"), std::string(672, '\x01'));
  TAlbList albums(dir.slash());
  ASSERT_TRUE(albums.Load("Albums"));
  EXPECT_TRUE(albums.Albums().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("Albums_A.dex")));
  ASSERT_TRUE(albums.Save());
  // A file of no records is an empty file. The save also replaces the leftover track data.
  EXPECT_EQ(ReadBytes(dir.file("Albums_A.dex")), "");
  EXPECT_EQ(ReadBytes(dir.file("Albums_AT.dex")), "");
}

// Figures read from the file that no track bears out are not kept: without tracks, none.
TEST(AlbumList, StaleFiguresOfAnAlbumWithoutTracksAreNotWrittenBack) {
  TempDir dir;
  TAlbRec stale = Alb(1, "Old");
  stale.TitleCount = 3;
  stale.TotalSeconds = 100;
  stale.TotalBytes = 500;
  ASSERT_TRUE(WriteRecordFile(dir.file("Albums_A.dex"), std::vector<TAlbRec>{stale}));
  WriteBytes(dir.file("Albums_AT.dex"), "");
  TAlbList albums(dir.slash());
  // Nothing is changed between Load and Save. The save must still write, because the figures 3,
  // 100 and 500 in the file differ from the zeros counted from no tracks.
  ASSERT_TRUE(albums.Load("Albums"));
  ASSERT_TRUE(albums.Save());
  std::vector<TAlbRec> recs;
  ASSERT_TRUE(ReadRecordFile(dir.file("Albums_A.dex"), recs));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(std::make_tuple(recs[0].TitleCount, recs[0].TotalSeconds, recs[0].TotalBytes), std::make_tuple(0, 0, 0));
}

TEST_F(AlbumsTest, LoadDistributesTracksAndDropsRowsOfUnknownAlbums) {
  EXPECT_EQ(Keys(1), KeyTexts({10, 11}));
  EXPECT_EQ(Keys(2), KeyTexts({10}));
  // The figures come from the rows: two tunes of 60 s and 1000 bytes give 2:00 and 2kb.
  EXPECT_EQ(albums.PanelText(1, ","), "2 titles  ---  2:00  ---  2kb");
  EXPECT_EQ(albums.ItemTitlesText(2), "1");
  EXPECT_EQ(albums.ItemDurationText(2), "1:00");
  albums.AddAlbum("Delta");  // any change saves
  // The file held 4 rows; the one of album 7 was dropped at load and is gone after the first save.
  EXPECT_EQ(TracksOnDisk(dir).size(), 3u);
}

TEST_F(AlbumsTest, SaveOrdersAlbumsByNameIgnoringAsciiCase) {
  // A file that is replaced by a new one gets another inode number, so an equal number shows that
  // the save left the file alone. Comparing contents couldn't tell, as a rewrite would give the
  // same bytes.
  const auto inode = [this] {
    struct stat st {};
    ::stat(dir.file("Albums_A.dex").c_str(), &st);
    return st.st_ino;
  };
  // The file's figures (none) were stale: the first save writes the albums' own, in name order.
  ASSERT_TRUE(albums.Save());
  std::vector<TAlbRec> recs;
  ASSERT_TRUE(ReadRecordFile(dir.file("Albums_A.dex"), recs));
  ASSERT_EQ(recs.size(), 2u);
  // Beta comes first although its key is higher and a plain byte comparison would put the capital
  // G before the small b.
  EXPECT_EQ(std::make_tuple(recs[0].Name, recs[0].TitleCount, recs[0].TotalSeconds, recs[0].TotalBytes),
            std::make_tuple(std::string("beta"), 1, 60, 1000));
  EXPECT_EQ(std::make_tuple(recs[1].Name, recs[1].TitleCount, recs[1].TotalSeconds, recs[1].TotalBytes),
            std::make_tuple(std::string("Gamma"), 2, 120, 2000));
  const auto written = inode();
  ASSERT_TRUE(albums.Save());
  EXPECT_EQ(inode(), written);  // nothing new to write
  albums.RenameAlbum(1, "Gamma1");
  EXPECT_EQ(AlbumNamesOnDisk(dir), (std::vector<std::string>{"beta", "Gamma1"}));
  const auto tracks = TracksOnDisk(dir);
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].AlbumKey, 2);  // beta's rows come first, then Gamma's in track order
  EXPECT_EQ(tracks[2].TuneKey, 11);
}

TEST_F(AlbumsTest, AddAlbumFindsNamesIgnoringAsciiCaseAndStoresThemTrimmed) {
  // A name already taken returns the key of the album that has it and adds nothing. The next name
  // is new and gets key 3, one above the highest in use.
  EXPECT_EQ(albums.AddAlbum("GAMMA"), 1);
  EXPECT_EQ(albums.AddAlbum("  Delta  "), 3);
  EXPECT_EQ(albums.AlbumOfKey(3)->Rec.Name, "Delta");
  EXPECT_EQ(AlbumNamesOnDisk(dir), (std::vector<std::string>{"beta", "Delta", "Gamma"}));
}

TEST_F(AlbumsTest, RenameMergesIntoAnAlbumOfTheSameNameInAnyCase) {
  // Given a length, size and type unlike the other tunes, so that a field lost in the merge would
  // show. It must be in the store before the drop, which fills the album row from there.
  TTuneRec rich = Tune(13, 2, "d", 95, 4321);
  rich.FileType = "RMI";
  store.tunes[3] = rich;
  ASSERT_EQ(albums.DropTunes(2, KeyTexts({13}), std::nullopt), DropResult::Done);
  // Trimmed and compared without case, this is the name of album 1, so album 2 is merged into it.
  // Its rows go after the existing ones and tune 10 is kept twice: 10, 11 and then 10, 13.
  albums.RenameAlbum(2, " gamma ");
  EXPECT_EQ(albums.AlbumOfKey(2), nullptr);
  EXPECT_EQ(Keys(1), KeyTexts({10, 11, 10, 13}));
  const TTuneRec& merged = albums.AlbumOfKey(1)->Tracks[3];
  // The expected row carries album key 1: a row that moves must change its key, or the next load
  // would look for it under album 2.
  EXPECT_EQ(merged, AlbumRowOf(rich, 1));  // size, checksum and type kept
  EXPECT_EQ(view.log.back(), "delete 2");
  EXPECT_EQ(AlbumNamesOnDisk(dir), (std::vector<std::string>{"Gamma"}));
  EXPECT_EQ(TracksOnDisk(dir).size(), 4u);
}

TEST_F(AlbumsTest, RenameToACaseVariantOfItsOwnNameOnlyRenames) {
  // The name search ignores case and so can find the album itself. That must not count as a merge,
  // which would delete the album.
  albums.RenameAlbum(1, "GAMMA");
  EXPECT_EQ(albums.AlbumOfKey(1)->Rec.Name, "GAMMA");
  EXPECT_EQ(Keys(1), KeyTexts({10, 11}));
  EXPECT_EQ(view.log.back(), "rename 1");
  EXPECT_EQ(AlbumNamesOnDisk(dir), (std::vector<std::string>{"beta", "GAMMA"}));
}

TEST_F(AlbumsTest, DropsAppendOrInsertAndNeverTakeBadKeys) {
  // "before" is the row to insert in front of, and no value means append. "logged" is the first
  // line the view should get, empty when it should get none.
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::optional<size_t> before;
    DropResult result;
    std::vector<std::string> tracks;
    std::string logged;
  };
  // A key that is no valid number refuses the whole drop, even with a good key beside it, whereas
  // a valid key without a tune is skipped. 4294967308 is 2^32 + 12 and would turn into the
  // existing key 12 if cut to 32 bits. Rows are selected when put before an existing row; index 2
  // of a two-row album is past the end, so it appends without selecting.
  const Case cases[] = {
      {"on the item", KeyTexts({12, 13}), std::nullopt, DropResult::Done, KeyTexts({10, 11, 12, 13}),
       "insert 1 at 2 n 2"},
      {"before a row", KeyTexts({13}), 1, DropResult::Done, KeyTexts({10, 13, 11}),
       "insert 1 at 1 n 1 selected"},
      {"below the last row", KeyTexts({13}), 2, DropResult::Done, KeyTexts({10, 11, 13}),
       "insert 1 at 2 n 1"},
      {"unknown tune skipped",
       {" 12 ", "99"},
       0,
       DropResult::Done,
       KeyTexts({12, 10, 11}),
       "insert 1 at 0 n 1 selected"},
      {"foreign text", {"12", "file:///x.mid"}, std::nullopt, DropResult::Refused, KeyTexts({10, 11}), ""},
      {"negative key", {"-12"}, std::nullopt, DropResult::Refused, KeyTexts({10, 11}), ""},
      {"key past 32 bits", {"4294967308"}, std::nullopt, DropResult::Refused, KeyTexts({10, 11}), ""},
  };
  for (const auto& c : cases) {
    // A fresh folder and list for each case keep one drop from changing the starting rows of the
    // next.
    TempDir d;
    ASSERT_TRUE(WriteRecordFile(d.file("Albums_A.dex"), std::vector<TAlbRec>{Alb(1, "Gamma")}));
    ASSERT_TRUE(WriteRecordFile(d.file("Albums_AT.dex"), std::vector<TTuneRec>{Track(1, 10), Track(1, 11)}));
    const std::string before = ReadBytes(d.file("Albums_AT.dex"));
    RecordingView v;
    TAlbList list(d.slash());
    list.SetStore(&store);
    ASSERT_TRUE(list.Load("Albums"));
    // Connected after the load, so the log holds nothing but what the drop causes.
    list.SetView(&v);
    EXPECT_EQ(list.DropTunes(1, c.keys, c.before), c.result) << c.what;
    EXPECT_EQ(list.KeysOfAlbum(1), c.tracks) << c.what;
    EXPECT_EQ(v.log.empty() ? "" : v.log.front(), c.logged) << c.what;
    if (c.result == DropResult::Refused) {
      // A refused drop must not even save: the bytes are the same as before it.
      EXPECT_EQ(ReadBytes(d.file("Albums_AT.dex")), before) << c.what;
    } else {
      EXPECT_EQ(TracksOnDisk(d).size(), c.tracks.size()) << c.what;
    }
  }
}

TEST_F(AlbumsTest, DropOnNoAlbumIsReported) {
  // An unknown album gives its own result and a message, unlike a refused key list.
  EXPECT_EQ(albums.DropTunes(42, KeyTexts({12}), std::nullopt), DropResult::NoAlbum);
  EXPECT_EQ(box.texts(), std::vector<std::string>{"Targetted album not found"});
}

TEST_F(AlbumsTest, ATuneTwiceGivesTwoRecordsAndBothKeys) {
  ASSERT_EQ(albums.DropTunes(2, KeyTexts({10}), std::nullopt), DropResult::Done);
  EXPECT_EQ(Keys(2), KeyTexts({10, 10}));
  EXPECT_EQ(albums.GetAllAlbumKeys(), KeyTexts({10, 10, 10, 11}));  // beta, then Gamma
  int inBeta = 0;
  // Each comparison adds 1 when true, so this counts the rows of tune 10 in beta.
  for (const auto& t : TracksOnDisk(dir)) inBeta += t.AlbumKey == 2 && t.TuneKey == 10;
  EXPECT_EQ(inBeta, 2);
}

TEST_F(AlbumsTest, RemovingSelectedRowsTakesExactlyThoseRows) {
  ASSERT_EQ(albums.DropTunes(1, KeyTexts({10}), std::nullopt), DropResult::Done);  // 10, 11, 10
  // Takes row positions, not tune keys. Tune 10 is in rows 0 and 2, and the one in row 0 must
  // stay.
  albums.RemoveTracks(1, {2});
  EXPECT_EQ(Keys(1), KeyTexts({10, 11}));
  EXPECT_EQ(view.log.back(), "remove 1 2");
  EXPECT_EQ(TracksOnDisk(dir).size(), 3u);
}

TEST_F(AlbumsTest, DeletedTunesLeaveEveryAlbum) {
  // Takes tune keys, in contrast to RemoveTracks, and clears the rows with that tune in both
  // albums. Beta loses its one track but stays as an empty album.
  albums.RemoveKeys(KeyTexts({10}));
  EXPECT_EQ(Keys(1), KeyTexts({11}));
  EXPECT_TRUE(Keys(2).empty());
  EXPECT_EQ(albums.PanelText(2, ","), "0 titles  ---  0:00  ---  0kb");
  EXPECT_EQ(albums.AlbumOfKey(1)->Rec.TitleCount, 1);
  EXPECT_EQ(TracksOnDisk(dir).size(), 1u);
}

TEST_F(AlbumsTest, ARewrittenTuneRefillsItsRowsEverywhere) {
  // Changes a copy and leaves the store alone, so the new values can come only from the record
  // handed over.
  TTuneRec changed = store.tunes[0];
  changed.Title = "new title";
  changed.Seconds = 200;
  changed.LastName = "Moe";
  changed.FirstName = "";
  albums.UpdateTuneRows(changed);
  for (const int32_t album : {1, 2}) {
    const TTuneRec& row = albums.AlbumOfKey(album)->Tracks[0];
    EXPECT_EQ(row.Title, "new title");
    // The copy's full name was not touched, so "Moe" shows that the row's name is built anew from
    // last and first name, with no stray separator for the empty one.
    EXPECT_EQ(row.FullName, "Moe");
    EXPECT_EQ(row.AlbumKey, album);
  }
  // 200 s is 3:20. The size was not changed and stays at 1kb.
  EXPECT_EQ(albums.PanelText(2, ","), "1 title  ---  3:20  ---  1kb");
  EXPECT_EQ(TracksOnDisk(dir)[0].Title, "new title");
}

TEST_F(AlbumsTest, ASaveCutShortByAFailureLosesNoTrack) {
  // The album file cannot be replaced: the save stops after the track file.
  const std::string albumFile = ReadBytes(dir.file("Albums_A.dex"));
  // A folder under the file's name makes the write fail even for a user whom file permissions
  // would not stop.
  std::filesystem::remove(dir.file("Albums_A.dex"));
  std::filesystem::create_directory(dir.file("Albums_A.dex"));
  // The order of the two writes matters. With the tracks first, the old album file still lists
  // both albums and the moved rows find album 1. With the albums first, a failure would leave rows
  // of album 2 without an album, and the next load would drop them.
  albums.RenameAlbum(2, "gamma");  // beta's track joins Gamma
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.texts()[0].rfind("Could not save the albums: ", 0), 0u);

  std::filesystem::remove(dir.file("Albums_A.dex"));
  // Brings back the state after an interrupted save: the new track file beside the old album file.
  WriteBytes(dir.file("Albums_A.dex"), albumFile);
  TAlbList again(dir.slash());
  ASSERT_TRUE(again.Load("Albums"));
  EXPECT_EQ(again.KeysOfAlbum(1), KeyTexts({10, 11, 10}));
  EXPECT_TRUE(again.KeysOfAlbum(2).empty());  // left behind empty, nothing lost
}

TEST_F(AlbumsTest, DeleteAlbumIsSavedAtOnce) {
  albums.DeleteAlbum(1);
  EXPECT_EQ(AlbumNamesOnDisk(dir), (std::vector<std::string>{"beta"}));
  // The album's rows go with it; what is left is beta's one track.
  EXPECT_EQ(TracksOnDisk(dir).size(), 1u);
}

TEST(AlbumList, DamagedFilesAreReportedAndLeftAsTheyAre) {
  const std::string album(kAlbRecSize, '\0');
  std::string dupKeys(2 * kAlbRecSize, '\0');
  // Setting the first byte of a zeroed record gives it a key other than 0. Doing the same in both
  // records gives the same key twice.
  dupKeys[0] = 1;
  dupKeys[kAlbRecSize] = 1;
  std::string goodAlbum(kAlbRecSize, '\0');
  goodAlbum[0] = 1;
  struct Case {
    const char* what;
    std::string albums;
    std::string tracks;
  };
  // A length that is no whole number of records counts as damage, here 3 or 5 bytes too many. So
  // do a key of 0 and a repeated key, although their lengths fit.
  const Case cases[] = {
      {"cut album record", goodAlbum + "xyz", ""},
      {"key 0", album, ""},
      {"key twice", dupKeys, ""},
      {"cut track record", goodAlbum, std::string(kTuneRecSize + 5, '\0')},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir.file("Albums_A.dex"), c.albums);
    WriteBytes(dir.file("Albums_AT.dex"), c.tracks);
    {
      // The inner block destroys the list before the files are read again, so a write from its
      // destructor would be caught too.
      TAlbList list(dir.slash());
      std::string error;
      EXPECT_FALSE(list.Load("Albums", &error)) << c.what;
      EXPECT_NE(error.find("dex\" is damaged"), std::string::npos) << c.what << ": " << error;
      EXPECT_FALSE(list.IsLoaded());
      // After a failed load the list refuses changes and saves. Otherwise an almost empty list
      // would overwrite files that might still be recovered.
      EXPECT_EQ(list.AddAlbum("New"), 0) << c.what;
      EXPECT_FALSE(list.Save()) << c.what;
    }
    EXPECT_EQ(ReadBytes(dir.file("Albums_A.dex")), c.albums) << c.what;
    EXPECT_EQ(ReadBytes(dir.file("Albums_AT.dex")), c.tracks) << c.what;
  }
}

TEST_F(AlbumsTest, KeyListsFollowWhereTheUserIs) {
  ASSERT_EQ(albums.DropTunes(2, KeyTexts({12}), std::nullopt), DropResult::Done);  // beta: 10, 12
  // The state's values are, in order: whether the ALL ALBUMS tab is open, the album key of the
  // tab, the album items selected, and the rows selected.
  struct Case {
    const char* what;
    AlbumSideState state;
    int current;  // album key, 0 for none
    std::vector<std::string> selected, currentKeys;
  };
  // On an album's tab, row 1 of 10, 12 selects tune 12, while the current keys are the whole
  // album. With items 1 and 2 selected on ALL ALBUMS, the keys follow the list, so beta's 10, 12
  // come before Gamma's 10, 11 although Gamma is current.
  const Case cases[] = {
      {"album tab with rows", {false, 2, {}, {1}}, 2, KeyTexts({12}), KeyTexts({10, 12})},
      {"album tab, no rows", {false, 1, {}, {}}, 1, {}, KeyTexts({10, 11})},
      {"ALL ALBUMS, no item", {true, 0, {}, {}}, 0, {}, {}},
      {"ALL ALBUMS, items in list order",
       {true, 0, {1, 2}, {}},
       1,
       KeyTexts({10, 12, 10, 11}),
       KeyTexts({10, 12, 10, 11})},
  };
  for (const auto& c : cases) {
    const int index = CurrentIndex(albums, c.state);
    // CurrentIndex gives a position in the list, negative for none; it is turned into a key to
    // compare with the table.
    EXPECT_EQ(index < 0 ? 0 : albums.Albums()[static_cast<size_t>(index)].Rec.Key, c.current) << c.what;
    EXPECT_EQ(GetSelectedKeys(albums, c.state), c.selected) << c.what;
    EXPECT_EQ(GetCurrentAlbumKeys(albums, c.state), c.currentKeys) << c.what;
  }
}

TEST_F(AlbumsTest, SelectedAlbumNameIsCutTo25Characters) {
  // The name has 30 characters, so the cut falls after the "y". Without a selected album the
  // result is empty.
  const int32_t key = albums.AddAlbum("abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(SelectedAlbumName(albums, {false, key, {}, {}}), "abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(SelectedAlbumName(albums, {true, 0, {}, {}}), "");
}

}  // namespace
}  // namespace tw
