/*
 * Drives a TMyStringGrid through its mouse, key, focus and drag calls and checks which rows end up
 * selected, where the anchor and current row stand and in which order the keys lie. Press and
 * Release play one click in column 0, and PressAndDrag leaves the button down so that a drag can
 * follow. Two tables of cases run through parameterised tests: one for clicks with modifiers, one
 * for dropping two album rows at different places. The other tests play longer sequences, where
 * the order of the calls is what is being tested. In the album grids built here row r mostly holds
 * key r, so row numbers and keys can be compared directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "grid_fixture.h"

namespace tw {
namespace {

using testing::AllKeys;
using testing::MakeAlbum;
using testing::MakeMainGrid;
using testing::SelectedKeys;
using testing::Tune;

// Row 0 is the title row, so counting starts at 1; a grid without selected rows gives an empty
// set.
std::set<int> SelectedRows(const TMyStringGrid& grid) {
  std::set<int> rows;
  for (int r = 1; r < grid.RowCount(); ++r)
    if (grid.IsRowSelected(r)) rows.insert(r);
  return rows;
}

// A press reports its own button among the held keys, so Press adds this flag. Release leaves it
// out, because the button is up by then.
TShiftState Held(TMouseButton button) {
  return button == TMouseButton::Left ? ssLeft : button == TMouseButton::Right ? ssRight : ssMiddle;
}

void Press(TMyStringGrid& grid, int row, TShiftState keys = 0, TMouseButton button = TMouseButton::Left) {
  grid.MouseDown(button, keys | Held(button), 0, row);
}

void Release(TMyStringGrid& grid, int row, TShiftState keys = 0, TMouseButton button = TMouseButton::Left) {
  grid.MouseUp(button, keys, 0, row);
}

struct ClickCase {
  // Becomes part of the test's name through the lambda at the end of the table, so it must be
  // unique and hold just letters, digits or underscores.
  const char* name;
  bool viewer;
  std::set<int> before;
  // The row a Shift range starts from; -1 stands for no anchor.
  int anchor;
  TMouseButton button;
  TShiftState keys;
  int row;
  // Kept apart from afterRelease because a plain press on one of several selected rows changes
  // nothing until the button comes up.
  std::set<int> afterPress;
  std::set<int> afterRelease;
  // Plain clicks move the anchor to the clicked row. Ctrl and Shift leave it where it was, except
  // that Shift without an anchor sets it.
  int anchorAfter;
};

class ClickSelection : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickSelection, PressAndRelease) {
  const ClickCase& c = GetParam();
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2, 3, 4, 5, 6});
  grid.ViewerMode = c.viewer;
  // The start state is set directly, not by clicks, so a case can combine rows 2 and 6 with an
  // anchor at 2.
  for (int r : c.before) grid.SetRowSelected(r, true);
  grid.AnchorRow = c.anchor;
  Press(grid, c.row, c.keys, c.button);
  // With rows 1, 2 and 4 selected, a plain press on row 2 must still show all three here, or they
  // could not be dragged together; the release then leaves row 2 alone.
  EXPECT_EQ(SelectedRows(grid), c.afterPress);
  Release(grid, c.row, c.keys, c.button);
  EXPECT_EQ(SelectedRows(grid), c.afterRelease);
  EXPECT_EQ(grid.AnchorRow, c.anchorAfter);
  // The current row follows the click in each case, even where Ctrl unselects that row.
  EXPECT_EQ(grid.Row(), c.row);
}

const TMouseButton L = TMouseButton::Left;
const TMouseButton R = TMouseButton::Right;

// CtrlShiftRangeThenToggle selects 2 to 5 from the anchor and then toggles the clicked row 5 off,
// which leaves 2, 3 and 4. Outside viewer mode a range is added to what was selected, so row 6
// stays in ShiftExtendsFromAnchor; in viewer mode the range replaces it, so row 1 goes in
// ViewerShiftRangeAlone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClickSelection,
    ::testing::Values(
        ClickCase{"PlainOnUnselected", false, {1, 2}, 1, L, 0, 3, {3}, {3}, 3},
        ClickCase{"PlainOnOneOfSeveralCollapsesOnRelease", false, {1, 2, 4}, 1, L, 0, 2, {1, 2, 4}, {2}, 2},
        ClickCase{"RightOnOneOfSeveralCollapsesOnRelease", false, {1, 2, 4}, 1, R, 0, 4, {1, 2, 4}, {4}, 4},
        ClickCase{"ShiftExtendsFromAnchor", false, {2, 6}, 2, L, ssShift, 4, {2, 3, 4, 6}, {2, 3, 4, 6}, 2},
        ClickCase{"ShiftUpwards", false, {5}, 5, L, ssShift, 3, {3, 4, 5}, {3, 4, 5}, 5},
        ClickCase{"ShiftOnSelectedChangesNothing", false, {2, 3}, 2, L, ssShift, 3, {2, 3}, {2, 3}, 2},
        ClickCase{"ShiftWithoutAnchorSelectsTheRow", false, {}, -1, L, ssShift, 4, {4}, {4}, 4},
        ClickCase{"CtrlTogglesOff", false, {2, 4}, 2, L, ssCtrl, 2, {4}, {4}, 2},
        ClickCase{"CtrlTogglesOn", false, {2}, 2, L, ssCtrl, 4, {2, 4}, {2, 4}, 2},
        ClickCase{"CtrlShiftRangeThenToggle", false, {2}, 2, L, ssCtrl | ssShift, 5, {2, 3, 4}, {2, 3, 4}, 2},
        ClickCase{"ViewerCtrlSelectsAlone", true, {1, 2}, 1, L, ssCtrl, 4, {4}, {4}, 1},
        ClickCase{"ViewerShiftRangeAlone", true, {1, 2}, 2, L, ssShift, 5, {2, 3, 4, 5}, {2, 3, 4, 5}, 2},
        ClickCase{"ViewerShiftOnSelectedClears", true, {2, 3}, 2, L, ssShift, 3, {}, {}, 2}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// Presses a selected row and moves the mouse; true when the rows' drag started.
bool PressAndDrag(TMyStringGrid& grid, int row) {
  Press(grid, row);
  // The true says that the pointer went beyond the click distance. The button is not released
  // here, so a caller that goes on must end the drag itself.
  return grid.MouseMove(ssLeft, true);
}

TEST(GridSelection, FocusEntryOnlyRepaints) {
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2, 3});
  Press(grid, 1);
  Release(grid, 1);
  Press(grid, 2, ssCtrl);
  Release(grid, 2, ssCtrl);
  // Remembers rows 1 and 2. Row 2 is unselected afterwards, so it would come back if leaving and
  // entering the grid restored this memory.
  grid.SaveSelection();
  Press(grid, 2, ssCtrl);  // the user unselects row 2 again
  Release(grid, 2, ssCtrl);
  grid.DoExit();
  grid.DoEnter();
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{1}));
}

TEST(GridSelection, DragCarriesTheSelectionOfThatMoment) {
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2, 3, 4});
  std::vector<std::string> dragged;
  // The keys are read inside the handler, because the selection at the start of the drag is what
  // counts.
  grid.OnStartDrag = [&](TMyStringGrid& g) { g.GetSelectedKeys(dragged); };
  for (int r : {1, 3, 4}) grid.SetRowSelected(r, true);
  // The memory holds row 4 as well; a drag that used it instead of the live selection would carry
  // key 4 too.
  grid.SaveSelection();
  grid.AnchorRow = 1;
  Press(grid, 4, ssCtrl);  // unselects row 4
  Release(grid, 4, ssCtrl);

  ASSERT_TRUE(PressAndDrag(grid, 3));
  EXPECT_EQ(dragged, (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{1, 3}));
  grid.DoEndDrag(false);
  EXPECT_FALSE(grid.Dragging);
}

TEST(GridSelection, SmallMoveIsStillAClick) {
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2, 3});
  int drags = 0;
  grid.OnStartDrag = [&](TMyStringGrid&) { ++drags; };
  grid.SetRowSelected(1, true);
  grid.SetRowSelected(2, true);
  Press(grid, 2);
  EXPECT_FALSE(grid.MouseMove(ssLeft, false));
  // A small move leaves the press armed, so that a longer move can still start the drag.
  EXPECT_TRUE(grid.DragArmed);
  Release(grid, 2);
  EXPECT_EQ(drags, 0);
  // No drag began, so the release collapses rows 1 and 2 to the clicked row like any plain click.
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{2}));

  Press(grid, 3);
  EXPECT_FALSE(grid.MouseMove(ssLeft, false));
  EXPECT_TRUE(grid.MouseMove(ssLeft, true));  // the same press still drags once it goes far enough
  EXPECT_EQ(drags, 1);
}

TEST(GridSelection, NoDragFromTitleRowRightButtonOrViewer) {
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2});
  grid.MouseDown(TMouseButton::Left, ssLeft, 0, 0);
  EXPECT_FALSE(grid.MouseMove(ssLeft, true));
  Press(grid, 1, 0, TMouseButton::Right);
  EXPECT_FALSE(grid.MouseMove(ssRight, true));
  grid.ViewerMode = true;
  // The counter is attached for the viewer part, where neither the mouse nor a direct DoStartDrag
  // may reach the owner's handler.
  int starts = 0;
  grid.OnStartDrag = [&](TMyStringGrid&) { ++starts; };
  EXPECT_FALSE(PressAndDrag(grid, 1));
  EXPECT_FALSE(grid.DoStartDrag());
  EXPECT_EQ(starts, 0);
}

TEST(GridSelection, DoubleClickReleaseNeitherCollapsesNorDrags) {
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2, 3});
  int doubles = 0;
  grid.OnDblClick = [&](TMyStringGrid& g) {
    ++doubles;
    // The owner must find the clicked row selected at the moment it hears of the double click.
    EXPECT_EQ(SelectedRows(g), (std::set<int>{2}));
  };
  Press(grid, 2);
  Release(grid, 2);
  // The grid hears of the double click between the first release and the second press, which
  // carries ssDouble.
  grid.DblClick();
  Press(grid, 2, ssDouble);
  Release(grid, 2);
  EXPECT_EQ(doubles, 1);
  // The state outlasts the release of the second press, so callers can't take Dragging as proof
  // that a button is down.
  EXPECT_TRUE(grid.Dragging);
  grid.MouseMove(0, true);  // the next move ends that state
  EXPECT_FALSE(grid.Dragging);
}

TEST(GridSelection, RefillKeepsTheSelectedFlag) {
  TMyStringGrid album;
  // Tune 1 is in the album twice, so one update must refill rows 1 and 3 and return 2.
  MakeAlbum(album, {1, 2, 1});
  // Just one of the two rows is selected, so a flag copied from one to the other would show.
  album.SetRowSelected(3, true);
  TTuneRec played = Tune(1);
  played.Seconds = 240;
  EXPECT_EQ(album.UpdateAlbumRowsByKey(played), 2);
  EXPECT_EQ(SelectedRows(album), (std::set<int>{3}));
  EXPECT_EQ(album.RowObject(1)->Seconds, 240);

  TMyStringGrid main;
  MakeMainGrid(main);
  for (int k : {1, 2, 3}) main.AppendRow(Tune(k));
  main.SetRowSelected(2, true);
  main.SetRowSelected(3, true);
  main.UpdateRowByKey(Tune(2, "renamed"), false);
  EXPECT_EQ(SelectedRows(main), (std::set<int>{2, 3}));
}

TEST(GridSelection, RememberedSelectionIsForgottenByUpdatesAndDeletes) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  for (int k : {1, 2, 3, 4}) grid.AppendRow(Tune(k));
  const auto check = [&](const std::function<void()>& change) {
    // Clears what the previous change left, so each check starts with row 2 as the whole selection
    // and the whole memory.
    grid.UnselectAllRows();
    grid.SetRowSelected(2, true);
    grid.SaveSelection();
    change();
    grid.UnselectAllRows();
    grid.RestoreSelection();
    // Everything was unselected before the restore, so a count above 0 means the memory survived
    // the change.
    EXPECT_EQ(grid.SelectedCount(), 0);
  };
  check([&] { grid.UpdateRowByKey(Tune(3, "x"), false); });
  // After this delete row 2 holds key 3, so a memory kept by row number would select another tune.
  check([&] { grid.DeleteRowByKey(1); });
  check([&] {
    Press(grid, 1);
    Release(grid, 1);
  });
}

TEST(GridKeyboard, ShiftArrowsExtendFromTheAnchor) {
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2, 3, 4, 5, 6, 7, 8});
  // Four of the eight rows fit, so End must scroll to 8 - 4 + 1 = 5 to show row 8 at the bottom.
  grid.SetVisibleRowCount(4);
  Press(grid, 2);
  Release(grid, 2);
  // KeyDown takes the key by reference and sets it to 0 once used, so it has to be set again
  // before each call.
  uint16_t key = kVkDown;
  grid.KeyDown(key, ssShift);
  EXPECT_EQ(key, 0);
  key = kVkDown;
  grid.KeyDown(key, ssShift);
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{2, 3, 4}));
  key = kVkUp;
  grid.KeyDown(key, ssShift);  // rows below stay selected
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{2, 3, 4}));
  EXPECT_EQ(grid.Row(), 3);

  key = kVkEnd;
  grid.KeyDown(key, 0);
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{8}));
  EXPECT_EQ(grid.TopRow(), 5);  // scrolled so the new row shows
  // A plain key moves the selection and the current row but, unlike a plain click, not the anchor.
  EXPECT_EQ(grid.AnchorRow, 2);

  key = kVkDown;  // cannot move: not consumed
  grid.KeyDown(key, 0);
  EXPECT_EQ(key, kVkDown);
  key = kVkLeft;
  grid.KeyDown(key, 0);
  EXPECT_EQ(key, kVkLeft);

  grid.OnKeyDown = [](TMyStringGrid&, uint16_t& k, TShiftState) { k = 0; };  // the owner takes the key
  key = kVkHome;
  grid.KeyDown(key, 0);
  // Home would have gone to row 1; the handler cleared the key first, so the grid did not move.
  EXPECT_EQ(grid.Row(), 8);
}

TEST(GridTitleClick, SortsOnlyOnAClick) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  for (int k : {3, 1, 2}) grid.AppendRow(Tune(k, "t" + std::to_string(k)));
  // Presses and releases the title of one column with something in between. The first three uses
  // must leave the order 3, 1, 2, so that the last one starts unsorted.
  const auto click = [&](int col, const std::function<void()>& between) {
    grid.MouseDown(TMouseButton::Left, ssLeft, col, 0);
    between();
    grid.MouseUp(TMouseButton::Left, 0, col, 0);
  };
  click(2, [&] { grid.MouseMove(ssLeft, true); });
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"3", "1", "2"}));
  click(2, [&] { grid.ColumnWidthChanged(2, 80); });  // a resize by the title border
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"3", "1", "2"}));
  click(2, [&] { grid.MouseMove(ssLeft, false); });  // within the click distance, still a move
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"3", "1", "2"}));
  click(2, [] {});
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(grid.SortMode, 0);
}

struct ReorderCase {
  const char* name;
  TDropZone zone;
  // Counts for DataRow; the cases for the other two zones pass 0.
  int row;
  std::vector<std::string> order;
};

class AlbumReorder : public ::testing::TestWithParam<ReorderCase> {};

// Rows 2 and 3 are dragged and land before the row under the drop. On E (row 5) this gives A D B C
// E, keys 1, 4, 2, 3, 5; on D (row 4) they are already in place, so nothing moves.
TEST_P(AlbumReorder, MovesBAndC) {
  const ReorderCase& c = GetParam();
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2, 3, 4, 5});  // A B C D E
  Press(grid, 2);
  Release(grid, 2);
  Press(grid, 3, ssShift);
  Release(grid, 3, ssShift);
  // Pressing row 2 without a modifier keeps row 3 selected, so both rows travel.
  ASSERT_TRUE(PressAndDrag(grid, 2));
  // Marks row 4 first, so that the following move has to replace an earlier mark.
  ASSERT_TRUE(grid.DragOver(&grid, true, TDropZone::DataRow, 4, TDragState::Enter));
  ASSERT_TRUE(grid.DragOver(&grid, true, c.zone, c.row, TDragState::Move));
  // The drop mark is not shown through the selection.
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{2, 3}));
  grid.DragDrop(&grid, true);  // no leave comes before a drop
  grid.DoEndDrag(true);
  EXPECT_EQ(AllKeys(grid), c.order);
  EXPECT_EQ(SelectedKeys(grid), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(grid.DropRow, -1);
  EXPECT_FALSE(grid.Dragging);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, AlbumReorder,
    ::testing::Values(ReorderCase{"OnE", TDropZone::DataRow, 5, {"1", "4", "2", "3", "5"}},
                      ReorderCase{
                          "BelowLastRowAppends", TDropZone::BelowLastRow, 0, {"1", "4", "5", "2", "3"}},
                      ReorderCase{"OnTitleRow", TDropZone::TitleRow, 0, {"2", "3", "1", "4", "5"}},
                      ReorderCase{"OnB", TDropZone::DataRow, 2, {"1", "2", "3", "4", "5"}},
                      ReorderCase{"OnC", TDropZone::DataRow, 3, {"1", "2", "3", "4", "5"}},
                      ReorderCase{"OnD", TDropZone::DataRow, 4, {"1", "2", "3", "4", "5"}}),
    [](const ::testing::TestParamInfo<ReorderCase>& info) { return std::string(info.param.name); });

TEST(GridDrop, LeaveClearsTheMarkAndForeignDropsGoToTheOwner) {
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2, 3});
  grid.SetRowSelected(1, true);
  int dropRowSeen = 0;
  // Its address alone matters: it stands for a drag source that is not the grid.
  const int foreign = 0;
  grid.OnDragOver = [&](TMyStringGrid&, const void* source, TDragState) { return source == &foreign; };
  grid.OnDragDrop = [&](TMyStringGrid& g, const void*) { dropRowSeen = g.DropRow; };

  EXPECT_TRUE(grid.DragOver(&foreign, false, TDropZone::BelowLastRow, 0, TDragState::Move));
  EXPECT_EQ(grid.DropRow, 4);  // after the last row
  // A leave answers false even for a source the owner accepts, and it takes the mark away.
  EXPECT_FALSE(grid.DragOver(&foreign, false, TDropZone::DataRow, 2, TDragState::Leave));
  EXPECT_EQ(grid.DropRow, -1);
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{1}));

  EXPECT_FALSE(grid.DragOver(nullptr, false, TDropZone::DataRow, 2, TDragState::Move));  // refused
  EXPECT_EQ(grid.DropRow, -1);
  grid.DragOver(&foreign, false, TDropZone::DataRow, 2, TDragState::Move);
  grid.DragDrop(&foreign, false);
  // The mark must still be set while the owner's drop handler runs, since that is where it learns
  // the row; it is cleared afterwards.
  EXPECT_EQ(dropRowSeen, 2);
  EXPECT_EQ(grid.DropRow, -1);
  // The grid leaves its own rows alone when the source is foreign.
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(GridSelection, SelectFirstRowNeedsTwoTunes) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  grid.AppendRow(Tune(1));
  grid.SelectFirstRow();
  EXPECT_EQ(grid.SelectedCount(), 0);
  grid.AppendRow(Tune(2));
  // Moves the current row away first, so that row 1 below is the work of SelectFirstRow.
  grid.SetRow(2);
  grid.SelectFirstRow();
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{1}));
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.AnchorRow, 1);
}

}  // namespace
}  // namespace tw
