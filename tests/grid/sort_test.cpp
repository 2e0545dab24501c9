#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <limits>

#include "grid_fixture.h"

namespace tw {
namespace {

using testing::AllKeys;
using testing::MakeCategoryGrid;
using testing::MakeMainGrid;
using testing::SelectedKeys;
using testing::Tune;
using testing::TuneFields;

// Four tunes whose orders differ in every mode; case, blanks and prefixes matter on purpose.
std::vector<TTuneRec> Fixture() {
  const auto tune = [](int32_t key, const char* title, const char* last, const char* first,
                       const char* category, int32_t seconds, int32_t size, double stamp, double obtained,
                       const char* origin, const char* type) {
    TuneFields s;
    s.key = key;
    s.title = title;
    s.last = last;
    s.first = first;
    s.category = category;
    s.seconds = seconds;
    s.size = size;
    s.stamp = stamp;
    s.obtained = obtained;
    s.origin = origin;
    s.type = type;
    return Tune(s);
  };
  return {
      tune(1, "beta", "Smith", "Anna", "Rock", 200, 9000, 40000, 45000, "/b/x.mid", "MIDI"),
      tune(2, " Alpha ", "smith", "Bob", "jazz", 100, 5000, 42000, 44000, "/a/y.mid", "RMI"),
      tune(3, "gamma", "Adams", "Zed", "Rock", 300, 7000, 41000, 46000, "/c/z.mid", "MIDI"),
      tune(4, "Delta", "Smith", "anna", "Jazz", 150, 1000, 39000, 43000, "/A/w.mid", "MIDI"),
  };
}

struct SortCase {
  bool mainGrid;
  int column;
  int mode;
  std::vector<std::string> order;
};

class SortOrders : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortOrders, ColumnPicksModeAndOrder) {
  const SortCase& c = GetParam();
  TMyStringGrid grid;
  c.mainGrid ? MakeMainGrid(grid) : MakeCategoryGrid(grid);
  for (const TTuneRec& r : Fixture()) grid.AppendRow(r);
  grid.Sort(c.column, true);
  EXPECT_EQ(grid.SortMode, c.mode);
  EXPECT_EQ(grid.SortColumn, c.column);
  EXPECT_EQ(AllKeys(grid), c.order);
}

// Orders: 0 title, 1 artist, 2 category, 3 shortest, 4 largest, 5 newest stamp, 6 origin,
// 7 newest obtained, 8 type.
const std::vector<std::string> kByMode[9] = {
    {"2", "1", "4", "3"}, {"3", "1", "4", "2"}, {"4", "2", "3", "1"},
    {"2", "4", "1", "3"}, {"1", "3", "2", "4"}, {"2", "3", "1", "4"},
    {"4", "2", "1", "3"}, {"3", "1", "2", "4"}, {"4", "3", "1", "2"},
};

INSTANTIATE_TEST_SUITE_P(
    BothColumnMaps, SortOrders,
    ::testing::Values(SortCase{true, 0, 2, kByMode[2]}, SortCase{true, 1, 1, kByMode[1]},
                      SortCase{true, 2, 0, kByMode[0]}, SortCase{true, 3, 3, kByMode[3]},
                      SortCase{true, 4, 8, kByMode[8]}, SortCase{true, 5, 4, kByMode[4]},
                      SortCase{true, 6, 5, kByMode[5]}, SortCase{true, 7, 6, kByMode[6]},
                      SortCase{true, 8, 7, kByMode[7]}, SortCase{false, 0, 1, kByMode[1]},
                      SortCase{false, 1, 0, kByMode[0]}, SortCase{false, 2, 3, kByMode[3]},
                      SortCase{false, 3, 8, kByMode[8]}, SortCase{false, 4, 4, kByMode[4]},
                      SortCase{false, 5, 5, kByMode[5]}, SortCase{false, 6, 6, kByMode[6]},
                      SortCase{false, 7, 7, kByMode[7]}));

TEST(SortNames, ByteOrderFoldsOnlyAsciiLetters) {
  TMyStringGrid grid;
  MakeCategoryGrid(grid);
  // "_" lies above the upper-case letters; accented letters compare by their bytes.
  const char* titles[] = {"\xC3\xA9tude", "_x", "Banana", "\xC3\x89tude", "Zeta", "apple"};
  for (int i = 0; i < 6; ++i) grid.AppendRow(Tune(i + 1, titles[i]));
  grid.Sort(1, true);
  std::vector<std::string> got;
  for (int r = 1; r < grid.RowCount(); ++r) got.push_back(grid.RowObject(r)->Title);
  EXPECT_EQ(got, (std::vector<std::string>{"apple", "Banana", "Zeta", "_x", "\xC3\x89tude", "\xC3\xA9tude"}));
}

TEST(SortNames, LongSharedBeginningsAndOddBytesKeepTheFieldOrder) {
  TMyStringGrid grid;
  MakeCategoryGrid(grid);
  const auto add = [&](int32_t key, std::string last, std::string first, std::string title) {
    TuneFields f;
    f.key = key;
    f.last = std::move(last);
    f.first = std::move(first);
    f.title = std::move(title);
    grid.AppendRow(Tune(f));
  };
  const std::string shared = "Variations on a theme by the same composer, no. ";
  add(1, "A", "C", "x");
  add(2, std::string("A\0!b", 4), "A", "x");  // a damaged name: a zero byte inside
  add(3, "Ab", "Zed", shared + "2");
  add(4, "Ab", "Zed", shared + "1");
  grid.Sort(0, true);  // last name, first name, title
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"1", "2", "4", "3"}));
}

// A field of 125 holds 125 accented letters, 250 bytes in memory: they all take part in the order.
TEST(SortNames, AccentedTitlesCompareToTheirLastCharacter) {
  TMyStringGrid grid;
  MakeCategoryGrid(grid);
  std::string eAcutes;
  for (int i = 0; i < 124; ++i) eAcutes += "\xC3\xA9";
  grid.AppendRow(Tune(1, eAcutes + "b"));
  grid.AppendRow(Tune(2, eAcutes + "a"));
  ASSERT_EQ(grid.RowObject(1)->Title, eAcutes + "b");  // the row keeps all 125 characters
  grid.Sort(1, true);
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"2", "1"}));
}

// A grid large enough to be sorted in slices on several threads gives the order of one stable
// sort: names that share more than the compared prefix, letters in both cases, many equal rows.
TEST(SortLarge, SlicedSortGivesTheStableOrder) {
  const int rows = 70000;
  std::vector<TTuneRec> tunes;
  const std::string shared = "A long common beginning of a name";
  for (int i = 0; i < rows; ++i) {
    TuneFields f;
    f.key = i + 1;
    f.category = (i % 3 ? "jazz" : "Jazz") + std::to_string(i % 7);
    f.last = shared + std::to_string((i * 7919) % 113);
    f.first = i % 2 ? "ann" : "Ann";
    f.title = "T" + std::to_string((i * 104729LL) % 5003);
    f.seconds = 60 + (i * 31) % 97;
    tunes.push_back(Tune(f));
  }
  const auto upper = [](std::string t) {
    for (char& ch : t)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return t;
  };
  // What each row is compared by, made once per row.
  using Names = std::tuple<std::string, std::string, std::string, std::string>;
  std::vector<Names> names;
  for (const TTuneRec& r : tunes)
    names.emplace_back(upper(r.CategoryName), upper(r.LastName), upper(r.FirstName), upper(r.Title));
  struct Case {
    int column;  // of the main grid
    std::function<bool(size_t, size_t)> less;
  };
  const Case cases[] = {
      {0, [&](size_t a, size_t b) { return names[a] < names[b]; }},
      {3, [&](size_t a, size_t b) { return tunes[a].Seconds < tunes[b].Seconds; }},
  };
  for (const Case& c : cases) {
    TMyStringGrid grid;
    MakeMainGrid(grid);
    grid.BeginRowsUpdate();
    grid.SetRowCount(rows + 1);
    for (int i = 0; i < rows; ++i) grid.FillRow(tunes[static_cast<size_t>(i)], i + 1);
    grid.EndRowsUpdate();
    grid.Sort(c.column, true);
    std::vector<size_t> order(tunes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), c.less);
    ASSERT_EQ(grid.RowCount(), rows + 1);
    int misplaced = 0;  // the first row out of place
    for (int r = 1; r <= rows && !misplaced; ++r)
      if (grid.RowObject(r)->TuneKey != tunes[order[static_cast<size_t>(r - 1)]].TuneKey) misplaced = r;
    EXPECT_EQ(misplaced, 0) << "column " << c.column;
  }
}

TEST(SortColumns, ColumnOutsideTheMapKeepsTheMode) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  for (const TTuneRec& r : Fixture()) grid.AppendRow(r);
  grid.Sort(5, true);  // size
  grid.Sort(9, true);  // right of the last column
  EXPECT_EQ(grid.SortMode, 4);
  EXPECT_EQ(AllKeys(grid), kByMode[4]);
}

TEST(SortGuards, NoSortWhenNotSortableOrTooFewOrBlankRows) {
  TMyStringGrid one;
  MakeMainGrid(one);
  one.AppendRow(Tune(1));
  one.Sort(2, true);
  EXPECT_EQ(AllKeys(one), (std::vector<std::string>{"1"}));

  TMyStringGrid fixed;
  MakeMainGrid(fixed);
  fixed.Sortable = false;
  for (const TTuneRec& r : Fixture()) fixed.AppendRow(r);
  fixed.Sort(2, true);
  EXPECT_EQ(AllKeys(fixed), (std::vector<std::string>{"1", "2", "3", "4"}));

  // A row without tune has no key: the rows keep their order.
  TMyStringGrid holed;
  MakeMainGrid(holed);
  for (const TTuneRec& r : Fixture()) holed.AppendRow(r);
  holed.InsertBlankRow(2);
  holed.Sort(2, true);
  EXPECT_EQ(AllKeys(holed), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(SortDates, DatesThatAreNoNumberGoLastAndKeepTheOrderSound) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Enough rows that the sort runs its unguarded loops, which a broken order makes read out of bounds.
  for (int i = 1; i <= 200; ++i) {
    TuneFields s{.key = i, .title = "t"};
    s.obtained = i % 3 == 0 ? nan : 40000.0 + (i * 37) % 101;
    grid.AppendRow(Tune(s));
  }
  grid.Sort(8, true);  // newest obtained first
  double previous = std::numeric_limits<double>::infinity();
  bool inNaNs = false;
  for (int r = 1; r < grid.RowCount(); ++r) {
    const double d = grid.RowObject(r)->DateObtained;
    if (std::isnan(d)) {
      inNaNs = true;
      continue;
    }
    EXPECT_FALSE(inNaNs) << "a date after the damaged ones at row " << r;
    EXPECT_LE(d, previous);
    previous = d;
  }
  EXPECT_TRUE(inNaNs);
}

// A grid of 30 tunes whose titles reverse their order when sorted.
void FillReversed(TMyStringGrid& grid) {
  MakeCategoryGrid(grid);
  grid.SetVisibleRowCount(10);
  for (int i = 1; i <= 30; ++i) grid.AppendRow(Tune(i, "t" + std::to_string(100 - i)));
}

TEST(SortSelection, SelectionStaysAndCurrentRowKeepsItsPlaceOnScreen) {
  TMyStringGrid grid;
  FillReversed(grid);
  grid.SetTopRow(5);
  grid.SetRow(8);  // key 8, three rows below the top
  grid.SetRowSelected(2, true);
  grid.SetRowSelected(20, true);
  grid.Sort(1, true);

  EXPECT_EQ(grid.RowObject(grid.Row())->TuneKey, 8);
  EXPECT_EQ(grid.TopRow(), grid.Row() - 3);
  // The same tunes are selected, and the current row was not added to them.
  EXPECT_EQ(SelectedKeys(grid), (std::vector<std::string>{"20", "2"}));
}

TEST(SortSelection, RememberedSelectionIsForgottenBySort) {
  TMyStringGrid grid;
  FillReversed(grid);
  grid.SetRowSelected(1, true);
  grid.SaveSelection();
  grid.Sort(1, true);
  grid.UnselectAllRows();
  grid.RestoreSelection();
  EXPECT_EQ(grid.SelectedCount(), 0);
}

TEST(SortAdd, SortedAddPlacesTheRowAndShowsThreeRowsAboveIt) {
  TMyStringGrid grid;
  FillReversed(grid);
  grid.Sort(1, true);  // titles t70 ... t99
  grid.AddTuneRow(Tune(99, "t85x"), true);
  const int row = grid.FindRowByKey(99);
  EXPECT_EQ(grid.RowObject(row - 1)->Title, "t85");
  EXPECT_EQ(grid.RowObject(row + 1)->Title, "t86");
  EXPECT_EQ(grid.TopRow(), row - 3);
  EXPECT_FALSE(grid.IsRowSelected(row));

  grid.AddTuneRow(Tune(98, "a"), false);  // a batch add appends
  EXPECT_EQ(grid.RowObject(grid.RowCount() - 1)->TuneKey, 98);
}

TEST(SortUpdate, RefillKeepsSelectionAndMovesRowToItsPlace) {
  TMyStringGrid grid;
  FillReversed(grid);
  grid.Sort(1, true);
  const int row = grid.FindRowByKey(10);  // t90
  grid.SetRowSelected(row, true);
  grid.SetRowSelected(1, true);
  TTuneRec changed = Tune(10, "t75x");
  changed.Seconds = 321;  // as when the length becomes known during play
  grid.UpdateRowByKey(changed, true);

  const int moved = grid.FindRowByKey(10);
  EXPECT_EQ(grid.RowObject(moved - 1)->Title, "t75");
  EXPECT_EQ(grid.RowObject(moved)->Seconds, 321);
  EXPECT_TRUE(grid.IsRowSelected(moved));
  EXPECT_TRUE(grid.IsRowSelected(1));
  EXPECT_EQ(grid.SelectedCount(), 2);
  EXPECT_EQ(grid.Row(), moved);

  grid.UpdateRowByKey(Tune(12345), true);  // a key no row carries
  EXPECT_EQ(GridTitleCount(grid), 30);
}

}  // namespace
}  // namespace tw
