/*
 * Checks the category list together with the places its changes must reach: its record file, the
 * tune store, the grids and panels of a fake view, and the rows of a real album list. The fixture
 * loads three categories, fills the store and grids with three tunes and puts one tune on an
 * album. Renaming, merging, deleting and pruning are then checked in those places. Unlike album
 * names, category names are told apart by case and by blanks. Panel figures are counted from the
 * grids, whereas pruning goes by the tunes in the store and on albums.
 */
#include "store/catlist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <tuple>

#include "list_fakes.h"
#include "store/alblist.h"
#include "store/recordfile.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::FakeCategoryView;
using testing::FakeStore;
using testing::KeyTexts;
using testing::ReadBytes;
using testing::TempDir;
using testing::Tune;

TCatRec Cat(int32_t key, const std::string& name) {
  TCatRec r;
  r.Key = key;
  r.Name = name;
  return r;
}

// Names are returned in file order, without sorting, so the checks also cover the order in which
// categories are saved.
std::vector<std::string> NamesOnDisk(const std::string& path) {
  std::vector<TCatRec> recs;
  EXPECT_TRUE(ReadRecordFile(path, recs));
  std::vector<std::string> names;
  for (const auto& r : recs) names.push_back(r.Name);
  return names;
}

// Three categories on disk (Rock 1, Jazz 2, Pop 3), tunes in the store and in the grids as the store
// would have filled them, and one album holding tune 10.
class CategoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteRecordFile(dir.file("Categories.dex"),
                                std::vector<TCatRec>{Cat(1, "Rock"), Cat(2, "Jazz"), Cat(3, "Pop")}));
    cats.SetView(&view);
    ASSERT_TRUE(cats.Load("Categories"));
    store.tunes = {Tune(10, 1, "a"), Tune(11, 1, "b"), Tune(20, 2, "c")};
    // Each tune goes into the main grid and into the grid of its category. This happens after
    // Load, so the panels still show 0 titles until something refreshes them.
    for (const auto& t : store.tunes) {
      view.main.rows.push_back(t);
      view.Grid(t.CategoryKey).rows.push_back(t);
    }
    cats.SetStore(&store);
    ASSERT_TRUE(albums.Load("Albums"));
    // The drop below copies tune 10 from the store, so the album list needs the store first.
    albums.SetStore(&store);
    const int32_t album = albums.AddAlbum("Best");
    ASSERT_EQ(albums.DropTunes(album, KeyTexts({10}), std::nullopt), DropResult::Done);
    cats.SetAlbums(&albums);
  }

  TempDir dir;
  FakeCategoryView view;
  FakeStore store;
  // Both lists take their folder from dir, which therefore has to be declared before them.
  TCatList cats{dir.slash()};
  TAlbList albums{dir.slash()};
};

TEST(CategoryList, MissingFileIsCreatedEmptyAndNoTabIsBuilt) {
  TempDir dir;
  FakeCategoryView view;
  TCatList cats(dir.slash());
  cats.SetView(&view);
  ASSERT_TRUE(cats.Load("Categories"));
  EXPECT_TRUE(view.tabs.empty());
  // Load itself creates the missing file, with no records in it. The album list differs here: its
  // load leaves a missing file missing.
  EXPECT_EQ(ReadBytes(dir.file("Categories.dex")), "");
}

TEST_F(CategoriesTest, TabsFollowTheFileWhileTheListIsInNameOrder) {
  EXPECT_EQ(view.tabs, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(view.captions[2], "Jazz   ");
  EXPECT_EQ(view.hints[2], "View all \"Jazz\" titles");
  EXPECT_EQ(view.panels[2], "0 titles  ---  0:00  ---  0kb");
  std::vector<std::string> names, keys;
  cats.GetNameList(names, keys);
  // The two lists run in parallel: keys[0] is "2" because Jazz is first by name.
  EXPECT_EQ(names, (std::vector<std::string>{"Jazz", "Pop", "Rock"}));
  EXPECT_EQ(keys, (std::vector<std::string>{"2", "3", "1"}));
}

TEST_F(CategoriesTest, NamesMatchExactly) {
  struct Case {
    std::string name;
    bool existing;
  };
  // Case and blanks at either end make a different name here, so three of the four add a new
  // category.
  const Case cases[] = {{"Rock", true}, {"rock", false}, {" Rock", false}, {"Rock ", false}};
  for (const auto& c : cases) {
    // Read before the call, since a new category must get the next key after it.
    const int32_t max = cats.MaxKey();
    const int32_t key = cats.AddCategory(c.name);
    EXPECT_EQ(key == 1, c.existing) << "'" << c.name << "'";
    if (!c.existing) {
      EXPECT_EQ(key, max + 1) << "'" << c.name << "'";
    }
  }
  // Every new one was saved as it was given, blanks and case included.
  EXPECT_EQ(NamesOnDisk(dir.file("Categories.dex")),
            (std::vector<std::string>{"Jazz", "Pop", "Rock", "rock", " Rock", "Rock "}));
}

TEST_F(CategoriesTest, RenameToAnotherCategoryMergesIntoIt) {
  // A rename trims its text, so this is exactly the name of category 2. Category 1 is merged into
  // it and its tunes take over key 2.
  cats.RenameCategory(1, "  Jazz ");
  EXPECT_EQ(cats.IndexOfKey(1), -1);
  EXPECT_EQ(view.tabs, (std::vector<int32_t>{2, 3}));
  for (const auto& t : store.tunes) EXPECT_EQ(t.CategoryKey, 2) << t.TuneKey;
  for (const auto& r : view.main.rows) {
    EXPECT_EQ(r.CategoryKey, 2) << r.TuneKey;
    // The category name is checked just for the rows that moved; tune 20 was in Jazz before the
    // merge.
    if (r.TuneKey != 20) {
      EXPECT_EQ(r.CategoryName, "Jazz") << r.TuneKey;
    }
  }
  EXPECT_EQ(view.Grid(2).rows.size(), 3u);
  // The target's panel is refreshed by the merge: three tunes of 60 s and 1000 bytes.
  EXPECT_EQ(view.panels[2], "3 titles  ---  3:00  ---  3kb");
  EXPECT_EQ(NamesOnDisk(dir.file("Categories.dex")), (std::vector<std::string>{"Jazz", "Pop"}));
}

TEST_F(CategoriesTest, RenameToACaseVariantRenamesAndSaves) {
  // "ROCK" differs from "Rock" and belongs to no other category, so this renames without a merge.
  cats.RenameCategory(1, " ROCK ");
  EXPECT_EQ(cats.NameOfKey(1), "ROCK");
  // A rename puts two blanks on each side of the caption, while a load puts three after it, as the
  // second list below shows.
  EXPECT_EQ(view.captions[1], "  ROCK  ");
  EXPECT_EQ(view.hints[1], "View all \"ROCK\" titles");
  EXPECT_EQ(store.tunes[0].CategoryName, "ROCK");
  EXPECT_EQ(view.main.rows[0].CategoryName, "ROCK");
  EXPECT_EQ(view.main.sortedBy, 0);

  FakeCategoryView next;
  // A second list reads the same folder without a call to Save in between, which shows that the
  // rename was saved at once.
  TCatList again(dir.slash());
  again.SetView(&next);
  ASSERT_TRUE(again.Load("Categories"));
  EXPECT_EQ(next.captions[1], "ROCK   ");
}

TEST_F(CategoriesTest, RenameThatChangesNothingIsIgnored) {
  const std::string before = ReadBytes(dir.file("Categories.dex"));
  // After trimming, this is the name the category already has. The next call names a key that
  // doesn't exist. Neither may touch the caption or the file.
  cats.RenameCategory(1, "  Rock  ");
  cats.RenameCategory(99, "Other");
  EXPECT_EQ(view.captions[1], "Rock   ");
  EXPECT_EQ(ReadBytes(dir.file("Categories.dex")), before);
}

TEST_F(CategoriesTest, DeletingTheActiveCategoryRemovesItsTunesEverywhere) {
  view.active = 1;
  std::vector<std::string> dropped;
  // The callback gets the key of each deleted tune as text, in store order.
  cats.DeleteActiveCategory([&](const std::string& k) { dropped.push_back(k); });
  EXPECT_EQ(dropped, KeyTexts({10, 11}));
  // With its tab gone, the view falls back to 0, which stands for all categories.
  EXPECT_EQ(view.active, 0);
  EXPECT_EQ(view.tabs, (std::vector<int32_t>{2, 3}));
  ASSERT_EQ(store.tunes.size(), 1u);
  ASSERT_EQ(view.main.rows.size(), 1u);
  EXPECT_EQ(view.panels[0], "1 title  ---  1:00  ---  1kb");
  EXPECT_TRUE(albums.GetAllAlbumKeys().empty());
  // Saved at once, not only at shut-down.
  EXPECT_EQ(NamesOnDisk(dir.file("Categories.dex")), (std::vector<std::string>{"Jazz", "Pop"}));
}

TEST_F(CategoriesTest, DeleteOnAllCategoriesDoesNothing) {
  // 0 is the tab of all categories, so there is no single category to delete.
  view.active = 0;
  cats.DeleteActiveCategory();
  EXPECT_EQ(cats.Items().size(), 3u);
  EXPECT_EQ(store.tunes.size(), 3u);
}

TEST_F(CategoriesTest, DeleteTunesLeavesEveryGridAndAlbum) {
  // Tune 20 was the last one in Jazz. Its grid and panel become empty, but the category itself
  // stays; removing unused ones is left to Prune.
  cats.DeleteTunes(KeyTexts({10, 20}));
  EXPECT_EQ(store.tunes.size(), 1u);
  EXPECT_EQ(view.main.rows.size(), 1u);
  EXPECT_EQ(view.Grid(1).rows.size(), 1u);
  EXPECT_TRUE(view.Grid(2).rows.empty());
  EXPECT_EQ(view.panels[2], "0 titles  ---  0:00  ---  0kb");
  EXPECT_TRUE(albums.GetAllAlbumKeys().empty());
}

TEST_F(CategoriesTest, PruneKeepsEveryCategoryInUseWhateverItsName) {
  const int32_t blank = cats.AddCategory("   ");
  const int32_t albumOnly = cats.AddCategory("Old");
  store.tunes.push_back(Tune(30, blank, "d"));
  TTuneRec albumTune = Tune(40, albumOnly, "e");
  store.tunes.push_back(albumTune);
  // The drop needs tune 40 in the store, so it is added first and taken out again below. Its album
  // row keeps the category key and is then the one use of "Old".
  ASSERT_EQ(albums.DropTunes(albums.KeyOfName("Best"), KeyTexts({40}), std::nullopt), DropResult::Done);
  store.tunes.pop_back();                      // gone from the store, still on an album row
  // Index 2 is tune 20 in the remaining 10, 11, 20, 30.
  store.tunes.erase(store.tunes.begin() + 2);  // Jazz has no tune left

  // Jazz lost its tune and Pop never had one, so these two go. Rock and the blank name are used in
  // the store and "Old" on an album.
  EXPECT_TRUE(cats.Prune());
  EXPECT_EQ(cats.IndexOfKey(2), -1);
  EXPECT_EQ(cats.IndexOfKey(3), -1);
  EXPECT_NE(cats.IndexOfKey(1), -1);
  EXPECT_NE(cats.IndexOfKey(blank), -1);
  EXPECT_NE(cats.IndexOfKey(albumOnly), -1);
  // The blank one keeps its key out of reach of new categories.
  EXPECT_GT(cats.AddCategory("New"), blank);
  // Rock, the blank one, "Old" and "New".
  EXPECT_EQ(NamesOnDisk(dir.file("Categories.dex")).size(), 4u);
}

TEST(CategoryList, PruneWithoutStoreOrEntriesDoesNothing) {
  TempDir dir;
  TCatList cats(dir.slash());
  ASSERT_TRUE(cats.Load("Categories"));
  FakeStore store;
  cats.SetStore(&store);
  EXPECT_FALSE(cats.Prune());
  // Without a store it can't be known which categories are in use, and pruning anyway would drop
  // all of them.
  cats.SetStore(nullptr);
  cats.AddCategory("Rock");
  EXPECT_FALSE(cats.Prune());
  EXPECT_EQ(cats.Items().size(), 1u);
}

TEST_F(CategoriesTest, PanelsCountTheGridsAndCacheTheTotals) {
  // A length of -1 still counts as a title but adds no time, so the total stays at 61 s. 1234567
  // bytes are rounded to 1,235kb, while the record keeps the exact number.
  view.Grid(2).rows = {Tune(20, 2, "c", 61, 1234567), Tune(21, 2, "d", -1, 0)};
  cats.UpdatePanelOfKey(2);
  EXPECT_EQ(view.panels[2], "2 titles  ---  1:01  ---  1,235kb");
  const TCatRec& rec = cats.Items()[static_cast<size_t>(cats.IndexOfKey(2))].Rec;
  EXPECT_EQ(rec.TitleCount, 2);
  EXPECT_EQ(rec.TotalSeconds, 61);
  EXPECT_EQ(rec.TotalBytes, 1234567);
}

// The figures of the last refresh are what the file holds after the next save, the one of a prune
// included; a save with nothing new writes nothing.
TEST_F(CategoriesTest, TheFileHoldsTheFiguresOfTheLastRefresh) {
  // A key that isn't in the file gives -1 three times, which no expected result equals.
  const auto onDisk = [this](int32_t key) {
    std::vector<TCatRec> recs;
    EXPECT_TRUE(ReadRecordFile(dir.file("Categories.dex"), recs));
    for (const auto& r : recs) {
      if (r.Key == key) return std::make_tuple(r.TitleCount, r.TotalSeconds, r.TotalBytes);
    }
    return std::make_tuple(-1, -1, -1);
  };
  const auto inode = [this] {
    struct stat st {};
    ::stat(dir.file("Categories.dex").c_str(), &st);
    return st.st_ino;
  };
  view.Grid(2).rows = {Tune(20, 2, "c", 61, 1234567), Tune(21, 2, "d", -1, 0)};
  cats.UpdatePanels();
  ASSERT_TRUE(cats.Save());
  EXPECT_EQ(onDisk(2), std::make_tuple(2, 61, 1234567));
  EXPECT_EQ(onDisk(1), std::make_tuple(2, 120, 2000));
  const auto written = inode();
  // Counting the same rows again gives the same figures, so the save after it has nothing to write
  // and the inode stays.
  cats.UpdatePanels();
  ASSERT_TRUE(cats.Save());
  EXPECT_EQ(inode(), written);

  // Every category in use: the prune drops none, and still writes the new figures.
  store.tunes.push_back(Tune(30, 3, "e"));
  // The grid's row has 7 s and 700 bytes, unlike the store's tune of the same key. The file must
  // show these values, as figures come from the grid, while the store's tune keeps Pop from being
  // pruned.
  view.Grid(3).rows = {Tune(30, 3, "e", 7, 700)};
  cats.UpdatePanelOfKey(3);
  ASSERT_TRUE(cats.Prune());
  EXPECT_EQ(cats.Items().size(), 3u);
  EXPECT_EQ(onDisk(3), std::make_tuple(1, 7, 700));
}

TEST_F(CategoriesTest, BulkLoadSortsEveryGridAndRefreshesThePanels) {
  cats.BeginUpdateAll();
  // The depth counts open updates on a grid. It must be back at 0 after the end call, or the grid
  // would stay frozen.
  EXPECT_EQ(view.main.depth, 1);
  EXPECT_EQ(view.Grid(3).depth, 1);
  cats.EndUpdateAll();
  EXPECT_EQ(view.main.depth, 0);
  EXPECT_EQ(view.Grid(3).sortedBy, 0);
  EXPECT_EQ(view.loads, 1);
  // Panel 0 covers the main grid with all three tunes, and panel 1 the two of Rock.
  EXPECT_EQ(view.panels[0], "3 titles  ---  3:00  ---  3kb");
  EXPECT_EQ(view.panels[1], "2 titles  ---  2:00  ---  2kb");
}

}  // namespace
}  // namespace tw
