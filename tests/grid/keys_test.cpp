/*
 * Exercises the grid operations that work on tune keys: listing, finding, deleting, changing
 * categories and packing a selection for a drag. Tests fill a grid through the fixture's builders,
 * change it, and read the outcome back with AllKeys, so a check covers both which rows are left
 * and their order. An album may hold the same tune twice, so several tests pin down which of two
 * equal rows an operation takes. RecordingBar stands in for the progress display.
 */
#include <gtest/gtest.h>

#include "grid/dragkeys.h"
#include "grid_fixture.h"

namespace tw {
namespace {

using testing::AllKeys;
using testing::MakeAlbum;
using testing::MakeMainGrid;
using testing::SelectedKeys;
using testing::Tune;
using testing::TuneFields;

using Keys = std::vector<std::string>;

TEST(GridKeys, SelectedAndAllKeysInGridOrder) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  Keys list = {"stale"};
  // The new grid has only a blank data row, which has no key. The call still empties the list, so
  // "stale" goes.
  EXPECT_EQ(grid.GetSelectedKeys(list), 0);
  EXPECT_TRUE(list.empty());
  for (int k : {30, 10, 20}) grid.AppendRow(Tune(k));
  // Selected from the bottom up, to show that keys come back in row order and not in the order of
  // selecting.
  grid.SetRowSelected(3, true);
  grid.SetRowSelected(1, true);
  EXPECT_EQ(grid.GetSelectedKeys(list), 2);
  EXPECT_EQ(list, (Keys{"30", "20"}));
  EXPECT_EQ(grid.GetAllKeys(list), 3);
  EXPECT_EQ(list, (Keys{"30", "10", "20"}));
  // Row 0 holds the titles, so the second tune is in row 2.
  EXPECT_EQ(grid.FindRowByKey(10), 2);
  EXPECT_EQ(grid.FindRowByKey(11), -1);
}

// Every deletion leaves the title row and one blank data row when no tune is left.
TEST(GridKeys, DeletingEveryTuneLeavesOneBlankRow) {
  const std::vector<std::pair<const char*, std::function<void(TMyStringGrid&)>>> deletions = {
      {"ByKey",
       [](TMyStringGrid& g) {
         g.DeleteRowByKey(1);
         g.DeleteRowByKey(2);
       }},
      {"ByKeys",
       [](TMyStringGrid& g) {
         // Blanks around a key are ignored, and a key listed twice removes and counts one row.
         EXPECT_EQ(g.DeleteRowsByKeys({"2", " 1 ", "2"}), 2);
       }},
      {"InOrder",
       [](TMyStringGrid& g) {
         g.DeleteRowsInOrder({"1", "2"});
       }},
      {"KeySet",
       [](TMyStringGrid& g) {
         g.DeleteRowsByKeySet({"2", "1"});
       }},
      {"WithProgress",
       [](TMyStringGrid& g) {
         g.DeleteRowsWithProgress({"2", "1"}, nullptr);
       }},
  };
  for (const auto& [name, remove] : deletions) {
    TMyStringGrid grid;
    MakeMainGrid(grid);
    grid.AppendRow(Tune(1));
    grid.AppendRow(Tune(2));
    remove(grid);
    EXPECT_EQ(grid.RowCount(), 2) << name;
    EXPECT_FALSE(grid.HasRowObject(1)) << name;
    EXPECT_EQ(grid.Cell(1, 1), "") << name;
  }
}

// The list is followed while the rows are walked down once. With 4 before 2, the walk has already
// passed row 2 when 4 is met, so 2 stays.
TEST(GridKeys, DeleteInOrderIsOnePassInGridOrder) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  for (int k : {1, 2, 3, 4, 5}) grid.AppendRow(Tune(k));
  grid.DeleteRowsInOrder({"4", "2"});  // listed bottom-up: only the first met goes
  EXPECT_EQ(AllKeys(grid), (Keys{"1", "2", "3", "5"}));
  grid.DeleteRowsInOrder({"1", "x", "3"});  // a key not found stops the later ones
  EXPECT_EQ(AllKeys(grid), (Keys{"2", "3", "5"}));
}

TEST(GridKeys, RemovingOneOfTwoEqualTracksRemovesTheSelectedOne) {
  TMyStringGrid album;
  MakeAlbum(album, {1, 2, 1, 3});
  album.SetRowSelected(3, true);  // the second copy of tune 1
  const Keys selected = SelectedKeys(album);
  album.DeleteRowsInOrder(selected);
  // Had the first copy gone, the order would be 2, 1, 3.
  EXPECT_EQ(AllKeys(album), (Keys{"1", "2", "3"}));
  EXPECT_EQ(album.SelectedCount(), 0);
}

// Writes all calls into one string, so their order across the three methods can be compared too.
class RecordingBar : public IProgressBar {
 public:
  void SetRange(int min, int max) override {
    log += "range " + std::to_string(min) + "-" + std::to_string(max) + ";";
  }
  void SetPosition(int position) override { log += std::to_string(position) + ";"; }
  void SetVisible(bool visible) override { log += visible ? "show;" : "hide;"; }
  std::string log;
};

TEST(GridKeys, DeleteWithProgressDeletesTheFirstRowOfEachListedKey) {
  TMyStringGrid album;
  MakeAlbum(album, {5, 6, 5, 7});
  RecordingBar bar;
  // Only the first of the two rows with key 5 goes. The range covers the three listed keys, but 9
  // is in no row and brings no position 3.
  album.DeleteRowsWithProgress({"5", "7", "9"}, &bar);
  EXPECT_EQ(AllKeys(album), (Keys{"6", "5"}));
  EXPECT_EQ(bar.log, "range 0-3;0;show;1;2;hide;0;");
}

TEST(GridKeys, RenameAndMoveCategoryEndSortedByCategory) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  grid.AppendRow(Tune(TuneFields{.key = 1, .title = "a", .category = "Rock"}));
  grid.AppendRow(Tune(TuneFields{.key = 2, .title = "b", .category = "Pop"}));
  grid.AppendRow(Tune(TuneFields{.key = 3, .title = "c", .category = "Jazz"}));
  grid.Sort(2, true);  // by title
  // Taken as a number now, because the rename below sorts the rows anew. The fixture derives
  // category keys from the first letter, so Rock, Pop and Jazz get different ones.
  const int32_t rock = grid.RowObject(1)->CategoryKey;
  RecordingBar bar;
  grid.RenameCategoryInRows(rock, "Ambient", &bar);
  EXPECT_EQ(AllKeys(grid), (Keys{"1", "3", "2"}));
  EXPECT_EQ(grid.Cell(0, 1), "Ambient");
  // The rows now stand in category order, Ambient, Jazz, Pop, yet SortMode equals the number given
  // to Sort earlier.
  EXPECT_EQ(grid.SortMode, 2);
  EXPECT_EQ(bar.log.substr(bar.log.size() - 7), "0;hide;");

  // Tune 2, the Pop one, is in row 3 after the rename. As Blues it moves between Ambient and Jazz.
  const int32_t pop = grid.RowObject(3)->CategoryKey;
  grid.MoveCategoryInRows(pop, 42, "Blues", nullptr);
  EXPECT_EQ(AllKeys(grid), (Keys{"1", "2", "3"}));
  EXPECT_EQ(grid.RowObject(2)->CategoryKey, 42);

  TMyStringGrid album;  // three columns: no category column to rename
  MakeAlbum(album, {1});
  album.RenameCategoryInRows(album.RowObject(1)->CategoryKey, "X", nullptr);
  EXPECT_NE(album.RowObject(1)->CategoryName, "X");
}

TEST(DragKeys, PayloadRoundTripsAndRefusesJunk) {
  TMyStringGrid grid;
  MakeAlbum(grid, {4, 5, 6});
  grid.SetRowSelected(1, true);
  grid.SetRowSelected(3, true);
  const std::string payload = EncodeDragKeys(grid);
  EXPECT_EQ(payload, "4\n6\n");
  Keys keys;
  EXPECT_TRUE(DecodeDragKeys(payload, keys));
  EXPECT_EQ(keys, (Keys{"4", "6"}));
  // An empty line, a key that is no number, one too large for 32 bits, and one with a trailing
  // blank. A refusal also empties keys, which still holds 4 and 6 from the good payload when the
  // first of these is tried.
  for (const char* junk : {"4\n\n6", "x\n", "99999999999\n", "4 \n"}) {
    EXPECT_FALSE(DecodeDragKeys(junk, keys)) << junk;
    EXPECT_TRUE(keys.empty());
  }
  EXPECT_FALSE(DecodeDragKeys(std::string(kMaxDragKeysBytes + 1, '1'), keys));
}

}  // namespace
}  // namespace tw
