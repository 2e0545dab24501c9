// The key lists, the side flags and the enabled states that follow the user around the two sides.
#include <gtest/gtest.h>

#include "library_fixture.h"

namespace tw {
namespace {

using testing::FakeAlbumSide;
using testing::FakeCategorySide;
using testing::FakeMenus;
using testing::Keys;
using testing::TempDir;

// Fills a record in memory only, with no store behind it. All rows share category 1, and a test
// tells them apart by key and title.
TTuneRec Row(int32_t key, const std::string& title) {
  TTuneRec r;
  r.FileType = "MIDI";
  r.Live = true;
  r.TuneKey = key;
  r.CategoryKey = 1;
  r.CategoryName = "Jazz";
  r.Title = title;
  r.LastName = "Lee";
  return r;
}

// The views with a real album list but no tune store. The keys 11, 12 and 13 sit in rows 1, 2 and
// 3, so a row number taken for a key would fail a comparison.
struct Views {
  Views() : albums(dir.slash()), views(cats, albs, albums, menus) {
    // Reads started at each call rather than copying it, so a test can switch the start-up state
    // after construction. The member is declared last but is already set when this body runs.
    views.startupDone = [this] { return started; };
    views.shuttingDown = [] { return false; };
    testing::FillGrid(grid, {Row(11, "a"), Row(12, "b"), Row(13, "c")});
    cats.grid = &grid;
    albums.Load("Albums");
  }
  TempDir dir;
  FakeCategorySide cats;
  FakeAlbumSide albs;
  FakeMenus menus;
  TMyStringGrid grid;
  TAlbList albums;
  LibraryViews views;
  bool started = true;
};

// The entry lists are grouped by the condition that enables them, not by menu. These need at least
// one selected title on the category side.
const std::vector<std::string> kCategoryTitleEntries = {"Titlesselected4",  "Titlesselected5",
                                                        "Titlesselected6",  "Titlesselected8",
                                                        "Titlesselected10", "Titlesselected12"};
// These need a single category in front, which means any page but 0; the selection plays no part.
const std::vector<std::string> kActiveCategoryEntries = {
    "Renameexisting1",   "Activecategory1", "Category2",      "Categoryselected2",
    "Categoryselected1", "Activecategory2", "Activecategory3"};
// These need one album to act on: its own tab in front, or an album selected in the ALL ALBUMS
// list.
const std::vector<std::string> kAlbumEntries = {"Albumselected1", "Albumselected2", "Albumselected3",
                                                "Albumselected4", "Albumselected5", "Albumsselected1",
                                                "Rename1",        "Delete2"};
// These need selected rows on an album's tab; an album selected in the ALL ALBUMS list is not
// enough.
const std::vector<std::string> kAlbumTitleEntries = {"Titlesselected1", "Titlesselected2",
                                                     "Titlesselected3", "Titlesselected7",
                                                     "Titlesselected9", "Titlesselected11"};

// FakeMenus reports an entry that was never set as enabled, so an expectation of false also shows
// that the views set it.
void ExpectAll(const FakeMenus& menus, const std::vector<std::string>& names, bool enabled,
               const std::string& why) {
  for (const auto& n : names) EXPECT_EQ(menus.Enabled(n), enabled) << n << " " << why;
}

TEST(LibraryViews, CategorySideEnablesByTabAndSelection) {
  struct Case {
    int page;
    bool selection;
  };
  // Page and selection are crossed to show that they act independently. Page 2 stands for any
  // category tab, and activeKey stays 5 throughout because page 0 reports 0 anyway.
  for (const Case c : {Case{0, true}, Case{0, false}, Case{2, true}, Case{2, false}}) {
    Views v;
    v.cats.page = c.page;
    v.cats.activeKey = 5;
    v.grid.UnselectAllRows();
    // Row 2 holds key 12, the only key expected in CatSelKeys below.
    if (c.selection) v.grid.SetRowSelected(2, true);
    v.views.CategoriesChange();
    const std::string why =
        "page " + std::to_string(c.page) + (c.selection ? " with" : " without") + " selection";
    const bool onCategory = c.page != 0;
    // Runs opposite to the category entries: enabled on ALL CATEGORIES only, while Delete3 stays
    // enabled in all four cases.
    EXPECT_EQ(v.menus.Enabled("Category1"), !onCategory) << why;
    EXPECT_TRUE(v.menus.Enabled("Delete3")) << why;
    ExpectAll(v.menus, kCategoryTitleEntries, c.selection, why);
    ExpectAll(v.menus, kActiveCategoryEntries, onCategory, why);
    EXPECT_EQ(v.menus.Enabled("Title1"), c.selection) << why;
    EXPECT_EQ(v.views.CatSelKeys, c.selection ? Keys({12}) : Keys({})) << why;
    EXPECT_TRUE(v.views.CategoriesSideActive);
    EXPECT_FALSE(v.views.AlbumsSideActive);
  }
}

TEST(LibraryViews, CategoryChangesWaitForTheStartUpAlbumChangesDoNot) {
  Views v;
  v.started = false;
  v.grid.SelectOnlyRow(1);
  v.views.CategoriesChange();
  EXPECT_TRUE(v.views.CatSelKeys.empty());
  // Checked on the map, since Enabled() would also answer true for entries nobody touched. No
  // keys, menus or focus may change before the start-up is done.
  EXPECT_TRUE(v.menus.enabled_.empty());
  EXPECT_EQ(v.cats.focused, 0);
  // Still with started false: the album side takes over, clears the category side's flag and
  // disables Title1, as no album row is selected.
  v.views.AlbumsChange();
  EXPECT_TRUE(v.views.AlbumsSideActive);
  EXPECT_FALSE(v.views.CategoriesSideActive);
  EXPECT_FALSE(v.menus.Enabled("Title1"));
}

TEST(LibraryViews, AlbumSideEnablesByTabAndSelection) {
  Views v;
  // A key from the real list, used below both as a selected item and as the album of a tab.
  const int32_t best = v.albums.AddAlbum("Best");
  v.albs.items = 1;
  v.albs.pages = 2;

  // ALL ALBUMS, nothing selected in the list: no album to act on.
  v.views.AlbumsChange();
  ExpectAll(v.menus, kAlbumEntries, false, "ALL ALBUMS, no album selected");
  ExpectAll(v.menus, kAlbumTitleEntries, false, "ALL ALBUMS");
  EXPECT_FALSE(v.menus.Enabled("Title1"));

  // Selecting the album in the list gives the album entries something to act on. The title entries
  // stay off, because no rows of an album are showing.
  v.albs.state.selectedItemKeys = {best};
  v.views.AlbumsChange();
  ExpectAll(v.menus, kAlbumEntries, true, "ALL ALBUMS, album selected");
  ExpectAll(v.menus, kAlbumTitleEntries, false, "ALL ALBUMS, album selected");

  // An album tab: the album entries always, the title entries with a selection only.
  v.albs.state = AlbumSideState{false, best, {}, {}};
  v.views.AlbumsChange();
  ExpectAll(v.menus, kAlbumEntries, true, "album tab");
  ExpectAll(v.menus, kAlbumTitleEntries, false, "album tab without rows");
  EXPECT_FALSE(v.menus.Enabled("Title1"));
}

TEST(LibraryViews, AlbumSideNeverTouchesTheCategoryPopUp) {
  Views v;
  v.cats.page = 1;
  v.cats.activeKey = 5;
  v.grid.SelectOnlyRow(1);
  // With a category tab and a selected row, the pop-up enables its title and rename entries and
  // disables Category3, so both values are present in the snapshot.
  v.views.NewCatPopUpPopup();
  // A copy, so the album calls below can change the menus without changing what they are compared
  // with.
  const std::map<std::string, bool> before = v.menus.enabled_;
  EXPECT_TRUE(v.menus.Enabled("Titlesselected14"));
  EXPECT_TRUE(v.menus.Enabled("Rename2"));
  EXPECT_FALSE(v.menus.Enabled("Category3"));

  v.views.AlbumsChange();
  v.views.AlbPopUpPopup();
  // Walks only the entries the category side had set; the album side may add others of its own.
  for (const auto& [name, enabled] : before) {
    if (name == "Title1") continue;  // the Titles menu follows the active side
    EXPECT_EQ(v.menus.Enabled(name), enabled) << name;
  }
}

TEST(LibraryViews, OpeningAMenuTakesTheSelectionAsTheKeyboardLeftIt) {
  Views v;
  v.grid.SelectOnlyRow(1);
  v.views.CategoriesChange();
  EXPECT_EQ(v.views.CatSelKeys, Keys({11}));
  // The selection moves without a click (the arrow keys).
  v.grid.SelectOnlyRow(3);
  // Works on the side that was made active last, here the categories through CategoriesChange, and
  // replaces the old key instead of adding to it.
  v.views.RefreshActiveSide();
  EXPECT_EQ(v.views.CatSelKeys, Keys({13}));
  v.grid.UnselectAllRows();
  v.views.RefreshActiveSide();
  EXPECT_FALSE(v.menus.Enabled("Title1"));
  EXPECT_FALSE(v.menus.Enabled("Titlesselected6"));
}

TEST(LibraryViews, TabSwitchesFlipTheSettingAndTheCaptionsFollowIt) {
  Views v;
  // No album tabs: the setting flips and the captions still say what the entry does next.
  v.albs.pages = 1;
  v.views.ToggleAlbumTabs();
  EXPECT_FALSE(v.views.ShowAlbTabs);
  // The captions name the next action, so with the setting now off both entries offer to show the
  // tabs; flipping it back restores the summary caption.
  EXPECT_EQ(v.menus.Caption("Albumsummaryonly1"), kShowAllAlbumTabs);
  EXPECT_EQ(v.menus.Caption("View2"), kShowAllAlbumTabs);
  v.views.ToggleAlbumTabs();
  EXPECT_EQ(v.menus.Caption("Albumsummaryonly1"), kShowAlbumSummaryOnly);

  // Hiding the category tabs while one of them is active brings ALL CATEGORIES to the front.
  v.cats.pages = 3;
  v.cats.page = 2;
  v.views.ToggleCategoryTabs();
  EXPECT_FALSE(v.cats.tabsVisible);
  // Page 2 was in front; without this move the user would be left on a tab that is no longer
  // visible and could not be chosen again.
  EXPECT_EQ(v.cats.page, 0);
  EXPECT_EQ(v.menus.Caption("CategorySummaryOnly"), kShowAllCategoryTabs);
  EXPECT_EQ(v.menus.Caption("ViewCat1"), kShowAllCategoryTabs);
  v.views.ToggleCategoryTabs();
  EXPECT_TRUE(v.cats.tabsVisible);
  EXPECT_EQ(v.menus.Caption("CategorySummaryOnly"), kShowCategorySummaryOnly);
}

TEST(LibraryViews, SortByColumnsPerTab) {
  // The second argument tells whether the category column is present. With it the columns follow
  // FillGrid's titles: Artist is 1 and DateObtained 8. Without it each moves one to the left, to 0
  // and 7, and Category has no column, hence -1.
  EXPECT_EQ(SortColumnFor(SortEntry::Category, true), 0);
  EXPECT_EQ(SortColumnFor(SortEntry::Category, false), -1);
  EXPECT_EQ(SortColumnFor(SortEntry::Artist, true), 1);
  EXPECT_EQ(SortColumnFor(SortEntry::Artist, false), 0);
  EXPECT_EQ(SortColumnFor(SortEntry::DateObtained, true), 8);
  EXPECT_EQ(SortColumnFor(SortEntry::DateObtained, false), 7);

  Views v;
  v.cats.page = 1;
  v.grid.Sortable = true;
  // Any value other than the expected results would do; it makes an ignored sort visible as an
  // unchanged 5.
  v.grid.SortColumn = 5;
  v.views.SortBy(SortEntry::Category);  // nothing on a category tab
  EXPECT_EQ(v.grid.SortColumn, 5);
  v.views.SortBy(SortEntry::Title);
  // Title is the third column on ALL CATEGORIES, index 2, and moves to 1 on a category tab.
  EXPECT_EQ(v.grid.SortColumn, 1);
}

TEST(LibraryViews, ToolSwitchCycle) {
  // With visual effects ticked: toolbar, visual effects, nothing, toolbar again.
  ToolsState s{true, false};
  s = NextToolsState(s, true);
  EXPECT_TRUE(s.showTools && s.musicPanelVisible);
  EXPECT_EQ(ToolsButtonsLook(s, true).caption, "&Hide visual effects");
  s = NextToolsState(s, true);
  EXPECT_FALSE(s.showTools || s.musicPanelVisible);
  EXPECT_EQ(ToolsButtonsLook(s, true).glyph, ToolsGlyph::Expand);
  s = NextToolsState(s, true);
  EXPECT_TRUE(s.showTools && !s.musicPanelVisible);
  EXPECT_EQ(ToolsButtonsLook(s, true).hint, "Visual effects|Show visual effects");
  // Without: toolbar and nothing.
  s = NextToolsState(s, false);
  EXPECT_FALSE(s.showTools || s.musicPanelVisible);
  EXPECT_EQ(ToolsButtonsLook({true, false}, false).caption, "&Hide music toolbar");
}

TEST(LibraryViews, DropTargetsTellSourcesApart) {
  using S = DropSource;
  using C = DropCommand;
  struct Case {
    bool fromCategories, fromAlbums;
    S source;
    bool onCategoryTab, onAllAlbums;
    C edit, del;
  };
  // The source alone does not decide. A categories tab gives a command only when a category is in
  // front, titles from an album are removed from it rather than deleted, and without a side flag
  // even a known source gives None.
  for (const Case& c : std::initializer_list<Case>{
           {true, false, S::CategoryGrid, false, true, C::EditTitles, C::DeleteTitles},
           {true, false, S::CategoriesTabs, true, true, C::RenameCategory, C::DeleteCategory},
           {true, false, S::CategoriesTabs, false, true, C::None, C::None},  // ALL CATEGORIES
           {false, true, S::AlbumGrid, false, false, C::EditTitles, C::RemoveFromAlbum},
           {false, true, S::AlbumsTabs, false, false, C::RenameAlbum, C::DeleteAlbum},
           {false, true, S::AlbumList, false, true, C::RenameAlbum, C::DeleteAlbum},
           {false, false, S::CategoryGrid, false, true, C::None, C::None},
           {true, false, S::Other, false, true, C::None, C::None},
       }) {
    const DropContext ctx{c.fromCategories, c.fromAlbums, c.source, c.onCategoryTab, c.onAllAlbums};
    EXPECT_EQ(EditDropCommand(ctx), c.edit) << static_cast<int>(c.source);
    EXPECT_EQ(DeleteDropCommand(ctx), c.del) << static_cast<int>(c.source);
  }
  // One accepted drop first; each refusal after it changes a single argument, and the last one
  // shows that titles dragged from an album are not taken.
  const DropContext titles{true, false, S::CategoryGrid, false, true};
  EXPECT_TRUE(AlbumSideAccepts(titles, 1, true));
  EXPECT_FALSE(AlbumSideAccepts(titles, 1, false));  // between two items
  EXPECT_FALSE(AlbumSideAccepts(titles, 0, true));
  EXPECT_FALSE(AlbumSideAccepts({false, true, S::AlbumGrid, false, false}, 1, true));
}

TEST(LibraryViews, DragSourcesFillTheKeyListsAndFlags) {
  Views v;
  v.grid.SelectOnlyRow(2);
  v.views.CategoriesStartDrag();
  // Dragging the tab takes all three rows although only row 2 is selected; the drag from the grid
  // further down takes the selection alone and updates CatSelKeys too.
  EXPECT_EQ(v.views.DragKeys, Keys({11, 12, 13}));
  EXPECT_TRUE(v.views.FromCategories);
  v.views.AllCatTWStartDrag();
  EXPECT_EQ(v.views.DragKeys, Keys({12}));
  EXPECT_EQ(v.views.CatSelKeys, Keys({12}));

  v.views.AllAlbLVStartDrag();  // nothing selected on ALL ALBUMS
  // The keys of the previous drag must not survive a new one that has nothing selected, and the
  // flags change sides with it.
  EXPECT_TRUE(v.views.DragKeys.empty());
  EXPECT_TRUE(v.views.FromAlbums);
  EXPECT_FALSE(v.views.FromCategories);

  // The play pop-up: shown for a selection only, with its side flag set around it.
  bool flagWhileShown = false;
  int shown = 0;
  // The flag is read inside the callback, since PlayPopup has cleared it again by the time it
  // returns. It was false before the call, so a true here comes from PlayPopup itself.
  v.views.showPlayPopup = [&] {
    ++shown;
    flagWhileShown = v.views.FromCategories;
  };
  v.views.PlayPopup(false);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(flagWhileShown);
  EXPECT_FALSE(v.views.FromCategories);
  v.grid.UnselectAllRows();
  // With no row selected the callback must not run, so the count stays at 1.
  v.views.PlayPopup(false);
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace tw
