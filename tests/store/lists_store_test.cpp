// The lists against the real tune store: what the store does to tunes reaches the lists' files.
#include <gtest/gtest.h>

#include "fake_messagebox.h"
#include "list_fakes.h"
#include "store/alblist.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/recordfile.h"
#include "store/tdmm2.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::FakeCategoryView;
using testing::TempDir;
using testing::WriteBytes;

// A window that hands on the view's main grid; status and progress calls are accepted and dropped.
class MainWindow : public IStoreWindow {
 public:
  explicit MainWindow(ITuneGrid& grid) : grid_(grid) {}
  ITuneGrid& MainGrid() override { return grid_; }
  void SetStatusBold(bool) override {}
  void ShowStatus(const std::string&) override {}
  void SetProgressRange(int, int) override {}
  void SetProgressPosition(int) override {}
  void SetProgressVisible(bool) override {}

 private:
  ITuneGrid& grid_;
};

// The start-up's order: artists and categories, the store, then the albums.
class ListsWithStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Artists.dex is present but empty and Categories.dex is absent; both load as empty lists, so
    // the keys used below all come from the additions that follow.
    WriteBytes(dir.file("Artists.dex"), "");
    ASSERT_TRUE(artists->Load("Artists"));
    cats.SetView(&view);
    ASSERT_TRUE(cats.Load("Categories"));
    owner.MyDB.CatList = &cats;
    owner.MyDB.MainWindow = &window;
    owner.MyDB.Open(dir.file("Music"));
    cats.SetStore(&store);
    artists->SetStore(&store);
    ASSERT_TRUE(albums.Load("Albums"));
    albums.SetStore(&store);
    owner.MyDB.AlbList = &albums;
    cats.SetAlbums(&albums);

    rock = cats.AddCategory("Rock");
    jazz = cats.AddCategory("Jazz");
    ann = artists->AddArtist("Ann", "Lee");
    bob = artists->AddArtist("Bob", "Day");
    // The tunes get the keys 1, 2 and 3 in this order, and the tests name them by these numbers.
    for (const char* title : {"a", "b", "c"}) Add(title, rock, ann);
    best = albums.AddAlbum("Best");
    // Tune 1 is listed twice, so deleting it must leave no second row behind.
    ASSERT_EQ(albums.DropTunes(best, {"1", "2", "1"}, std::nullopt), DropResult::Done);
  }
  void Add(const std::string& title, int32_t category, int32_t artist) {
    WriteBytes(dir.file("AAATune.Zzz"), "blob");
    owner.AddTune(dir.file("AAATune.Zzz"), title, "/m/" + title, "MIDI", category, artist, 1000, 0, 61,
                  45000.0, false, 44000.0);
  }
  // Reads the album rows from the file, not from the list, so the tests see what was saved.
  // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is recorded
  // and the test goes on.
  std::vector<TTuneRec> TracksOnDisk() {
    std::vector<TTuneRec> recs;
    EXPECT_TRUE(ReadRecordFile(dir.file("Albums_AT.dex"), recs));
    return recs;
  }

  TempDir dir;
  FakeCategoryView view;
  MainWindow window{view.main};
  testing::FakeMessageBox box;
  // The declaration order matters: owner takes this list over, so the list comes first. The plain
  // pointer must not be used after FormClose, which frees the list.
  TPerfList* artists = new TPerfList(dir.slash());
  TDMM2 owner{std::unique_ptr<IArtistList>(artists), &box};
  StoreOfLists store{owner.MyDB};
  TCatList cats{dir.slash()};
  TAlbList albums{dir.slash()};
  int32_t rock = 0, jazz = 0, ann = 0, bob = 0, best = 0;
};

TEST_F(ListsWithStore, MergingCategoriesReachesTunesAlbumRowsAndFiles) {
  EXPECT_EQ(view.Grid(rock).rows.size(), 3u);
  // Jazz exists already, so the rename becomes a merge: Rock's key disappears and its three tunes
  // move under Jazz's key.
  cats.RenameCategory(rock, "Jazz");
  EXPECT_EQ(cats.IndexOfKey(rock), -1);
  EXPECT_EQ(view.Grid(jazz).rows.size(), 3u);
  TTuneRec rec;
  ASSERT_TRUE(owner.MyDB.ReadByKey(rec, 1));
  EXPECT_EQ(rec.CategoryKey, jazz);
  for (const auto& t : TracksOnDisk()) {
    EXPECT_EQ(t.CategoryKey, jazz);
    EXPECT_EQ(t.CategoryName, "Jazz");
  }
  std::vector<TCatRec> onDisk;
  ASSERT_TRUE(ReadRecordFile(dir.file("Categories.dex"), onDisk));
  ASSERT_EQ(onDisk.size(), 1u);
  EXPECT_EQ(onDisk[0].Name, "Jazz");
}

TEST_F(ListsWithStore, DeletedAndRewrittenTunesReachTheAlbumFiles) {
  // Tune 2 gets a new title and Bob as its artist; once tune 1 is deleted, tune 2 has the album's
  // only row.
  ASSERT_TRUE(owner.UpdateTune(2, "b2", rock, bob, false));
  ASSERT_TRUE(owner.DeleteTune(1));
  const auto tracks = TracksOnDisk();
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].Title, "b2");
  EXPECT_EQ(tracks[0].FullName, "Bob Day");
}

TEST_F(ListsWithStore, ShutDownPrunesOnlyWhatNoTuneUses) {
  const int32_t spare = cats.AddCategory("Spare");
  const int32_t nobody = artists->AddArtist("No", "Body");
  // The categories are pruned before FormClose, which closes the store that tells which keys are
  // in use. Jazz goes as well as Spare, since all three tunes are in Rock.
  EXPECT_TRUE(cats.Prune());
  EXPECT_EQ(cats.IndexOfKey(spare), -1);
  EXPECT_EQ(cats.IndexOfKey(jazz), -1);
  EXPECT_NE(cats.IndexOfKey(rock), -1);
  owner.FormClose();
  std::vector<TPerfRec> onDisk;
  ASSERT_TRUE(ReadRecordFile(dir.file("Artists.dex"), onDisk));
  for (const auto& p : onDisk) EXPECT_NE(p.Key, nobody);
  EXPECT_EQ(onDisk.size(), 1u);  // Ann; Bob never had a tune
}

}  // namespace
}  // namespace tw
