/*
 * Turns the state of the category and album sides into key lists, side flags and menu states. A
 * change of side moves the focus, sets the active-side flags and then applies the states, which
 * first reread the selection and then enable entries from it. Pop-ups refresh those states before
 * copying them to their own entries. Mouse and drag handlers set FromCategories and FromAlbums and
 * fill DragKeys; Drop packs the flags with the current page into a DropContext, which the free
 * functions map to a command without touching the views.
 */
#include "app/library/libraryviews.h"

#include <initializer_list>

#include "app/stringlist.h"
#include "grid/mygrid.h"

namespace tw {

namespace {

void SetAll(IMenuEntries& menus, std::initializer_list<const char*> names, bool enabled) {
  for (const char* name : names) menus.SetEnabled(name, enabled);
}

// Copies the enabled state from the first name to the second; the caption is not touched.
void Copy(IMenuEntries& menus, const char* from, const char* to) {
  menus.SetEnabled(to, menus.Enabled(from));
}

// The entries the album side enables on an album tab, or for an album selected on ALL ALBUMS.
constexpr std::initializer_list<const char*> kAlbumEntries = {
    "Albumselected1", "Albumselected2",  "Albumselected3", "Albumselected4",
    "Albumselected5", "Albumsselected1", "Rename1",        "Delete2"};
// These follow AlbumSelKeys on an album tab and are off on ALL ALBUMS.
constexpr std::initializer_list<const char*> kAlbumTitleEntries = {"Titlesselected1", "Titlesselected2",
                                                                   "Titlesselected3", "Titlesselected7",
                                                                   "Titlesselected9", "Titlesselected11"};
// These need at least one key in CatSelKeys, whichever category page is open.
constexpr std::initializer_list<const char*> kCategoryTitleEntries = {"Titlesselected4",  "Titlesselected5",
                                                                      "Titlesselected6",  "Titlesselected8",
                                                                      "Titlesselected10", "Titlesselected12"};
// These need a single category, so they are off on page 0.
constexpr std::initializer_list<const char*> kActiveCategoryEntries = {
    "Renameexisting1",   "Activecategory1", "Category2",      "Categoryselected2",
    "Categoryselected1", "Activecategory2", "Activecategory3"};

}  // namespace

// The enumerator's value is the column in the all-tunes grid. A category's own grid has no
// category column, so the others move one to the left: Artist is column 1 on ALL CATEGORIES and 0
// on a category tab. Reordering SortEntry would change the columns.
int SortColumnFor(SortEntry entry, bool onAllCategories) {
  const int column = static_cast<int>(entry);
  if (onAllCategories) return column;
  return entry == SortEntry::Category ? -1 : column - 1;
}

// With effects ticked the cycle is toolbar, toolbar and panel, nothing, toolbar again. Without the
// tick it switches between toolbar and nothing.
ToolsState NextToolsState(const ToolsState& now, bool visualEffectsTicked) {
  ToolsState next = now;
  // Tested first, so an open panel closes together with the toolbar even if the tick has been
  // taken away since.
  if (now.musicPanelVisible) {
    next.musicPanelVisible = false;
    next.showTools = false;
  } else if (!now.showTools) {
    next.showTools = true;
  } else if (visualEffectsTicked) {
    next.musicPanelVisible = true;
  } else {
    next.showTools = false;
    next.musicPanelVisible = false;
  }
  return next;
}

// Describes what the next step of NextToolsState will do, so the two must test the state in the
// same order. With the toolbar shown and effects ticked, for instance, the next step opens the
// panel and the caption offers to show it.
ToolsLook ToolsButtonsLook(const ToolsState& state, bool visualEffectsTicked) {
  if (state.musicPanelVisible)
    return {ToolsGlyph::Collapse, "Hide|Hide visual effects", "&Hide visual effects"};
  if (state.showTools && visualEffectsTicked)
    return {ToolsGlyph::VisE, "Visual effects|Show visual effects", "&Show visual effects"};
  if (state.showTools) return {ToolsGlyph::Collapse, "Hide|Hide music toolbar", "&Hide music toolbar"};
  return {ToolsGlyph::Expand, "Show|Show music toolbar", "&Show music toolbar"};
}

// A dragged category tab counts only while a category page is open, because ALL CATEGORIES cannot
// be renamed or deleted. With neither side flag set, nothing is accepted.
bool EditOrDeleteAccepts(const DropContext& c) {
  if (c.fromCategories)
    return IsGrid(c.source) || (c.source == DropSource::CategoriesTabs && c.onCategoryTab);
  if (c.fromAlbums) return c.source == DropSource::AlbumList || IsPageControl(c.source) || IsGrid(c.source);
  return false;
}

DropCommand EditDropCommand(const DropContext& c) {
  if (!EditOrDeleteAccepts(c)) return DropCommand::None;
  // The test above lets through just grids and category tabs on this side, so what is not a grid
  // is a tab.
  if (c.fromCategories) return IsGrid(c.source) ? DropCommand::EditTitles : DropCommand::RenameCategory;
  // On ALL ALBUMS the dragged item is an album, whatever control it came from. On an album's tab
  // the page control stands for the album and its grid for the titles.
  if (IsPageControl(c.source) || c.onAllAlbums) return DropCommand::RenameAlbum;
  return c.source == DropSource::AlbumGrid ? DropCommand::EditTitles : DropCommand::None;
}

DropCommand DeleteDropCommand(const DropContext& c) {
  if (!EditOrDeleteAccepts(c)) return DropCommand::None;
  if (c.fromCategories) return IsGrid(c.source) ? DropCommand::DeleteTitles : DropCommand::DeleteCategory;
  if (IsPageControl(c.source) || c.onAllAlbums) return DropCommand::DeleteAlbum;
  // Titles dragged out of an album map to removal from it, whereas titles from a category grid map
  // to DeleteTitles.
  return c.source == DropSource::AlbumGrid ? DropCommand::RemoveFromAlbum : DropCommand::None;
}

// IsGrid does not tell the two sides apart, so the fromCategories flag is needed as well.
bool AlbumSideAccepts(const DropContext& c, int albumCount, bool overAlbum) {
  const bool fromCategorySide = IsGrid(c.source) || c.source == DropSource::CategoriesTabs;
  return albumCount > 0 && c.fromCategories && fromCategorySide && overAlbum;
}

// Holds references to all four objects, so they must outlive this one.
LibraryViews::LibraryViews(ICategorySide& categories, IAlbumSide& albums, const TAlbList& albumList,
                           IMenuEntries& menus)
    : categories_(categories), albums_(albums), albumList_(albumList), menus_(menus) {}

int LibraryViews::UpdateCategorySelection() {
  TMyStringGrid* grid = categories_.ActiveGrid();
  if (grid == nullptr) {
    // Cleared so that keys from an earlier grid do not keep the title entries enabled.
    CatSelKeys.clear();
    return 0;
  }
  return grid->GetSelectedKeys(CatSelKeys);
}

int LibraryViews::UpdateAlbumSelection() {
  AlbumSelKeys = GetSelectedKeys(albumList_, albums_.State());
  return static_cast<int>(AlbumSelKeys.size());
}

// When the drag did not come from the categories, the list is taken as already filled: it stays as
// it is and its size is returned, 5 for five keys. Set FromCategories first to have it filled from
// the grid.
int LibraryViews::GetCategoryTitleKeys(std::vector<std::string>& list, bool wholeCategory) {
  if (!FromCategories) return static_cast<int>(list.size());
  TMyStringGrid* grid = categories_.ActiveGrid();
  if (grid == nullptr) return 0;
  return wholeCategory ? grid->GetAllKeys(list) : grid->GetSelectedKeys(list);
}

// Both lists end up with the same keys. They are cleared first, so without a grid both are empty.
int LibraryViews::GetCategorySelectedKeys(std::vector<std::string>& copy, std::vector<std::string>& keys) {
  copy.clear();
  keys.clear();
  TMyStringGrid* grid = categories_.ActiveGrid();
  if (grid == nullptr) return 0;
  grid->GetSelectedKeys(keys);
  return CopyStrings(keys, copy);
}

// A selection on the side that is not active does not count.
void LibraryViews::UpdateTitlesMenu() {
  menus_.SetEnabled(
      "Title1", (CategoriesSideActive && !CatSelKeys.empty()) || (AlbumsSideActive && !AlbumSelKeys.empty()));
}

void LibraryViews::ApplyCategoryStates() {
  // Must come first, since the menu states below are worked out from CatSelKeys.
  UpdateCategorySelection();
  UpdateTitlesMenu();
  const bool onCategory = categories_.ActivePageIndex() != 0;
  menus_.SetEnabled("Category1", !onCategory);
  menus_.SetEnabled("Delete3", true);
  SetAll(menus_, kCategoryTitleEntries, !CatSelKeys.empty());
  SetAll(menus_, kActiveCategoryEntries, onCategory);
}

void LibraryViews::CategoriesChange() {
  // An unset startupDone counts as startup not finished, so nothing happens until the hook exists
  // and returns true.
  if (!(startupDone && startupDone()) || Stopped()) return;
  categories_.FocusActiveGrid();
  AlbumsSideActive = false;
  // The flags are set before the states are applied, because UpdateTitlesMenu reads them.
  CategoriesSideActive = true;
  ApplyCategoryStates();
}

void LibraryViews::ApplyAlbumStates() {
  UpdateAlbumSelection();
  UpdateTitlesMenu();
  const AlbumSideState state = albums_.State();
  if (!state.onAllAlbums) {
    SetAll(menus_, kAlbumEntries, true);
    menus_.SetEnabled("Title1", !AlbumSelKeys.empty());
    SetAll(menus_, kAlbumTitleEntries, !AlbumSelKeys.empty());
    return;
  }
  // Overrides what UpdateTitlesMenu has just set: albums are selected here, not single titles,
  // even when AlbumSelKeys holds their keys.
  menus_.SetEnabled("Title1", false);
  SetAll(menus_, kAlbumEntries, !SelectedAlbumName(albumList_, state).empty());
  SetAll(menus_, kAlbumTitleEntries, false);
  ApplyAlbumTabsSetting();
}

// Does not wait for startupDone, unlike CategoriesChange.
void LibraryViews::AlbumsChange() {
  if (Stopped()) return;
  albums_.FocusActive();
  AlbumsSideActive = true;
  CategoriesSideActive = false;
  ApplyAlbumStates();
}

void LibraryViews::ActiveSideChange() {
  if (AlbumsSideActive) {
    AlbumsChange();
  } else {
    // Also taken when neither flag is set, as can happen after AllAlbLVMouseDown.
    CategoriesChange();
  }
}

// Leaves the focus and the side flags alone, so it can run while a menu is opening.
void LibraryViews::RefreshActiveSide() {
  if (Stopped()) return;
  if (AlbumsSideActive) {
    ApplyAlbumStates();
  } else if (startupDone && startupDone()) {
    ApplyCategoryStates();
  }
}

void LibraryViews::Album1Click() {
  AlbumsChange();
  const bool any = albums_.ItemCount() > 0;
  SetAll(menus_, {"Allalbums5", "Allalbums4", "Allalbums2", "Allalbums6", "Allalbums3"}, any);
}

void LibraryViews::Categories1Click() {
  CategoriesChange();
}

void LibraryViews::NewCatPopUpPopup() {
  // The copies below follow the category selection as it is now, not as the last click left it.
  if (startupDone && startupDone() && !Stopped()) ApplyCategoryStates();
  menus_.SetCaption("ViewCat1", menus_.Caption("CategorySummaryOnly"));
  // From here on each pop-up entry takes the state of its main-menu twin, so the twins must be up
  // to date first.
  Copy(menus_, "Renameexisting1", "Rename2");
  Copy(menus_, "Category1", "Category3");
  Copy(menus_, "Activecategory2", "Activecategory5");
  Copy(menus_, "Activecategory1", "Activecategory4");
  Copy(menus_, "Titlesselected4", "Titlesselected14");
  Copy(menus_, "Category2", "Activecategory6");
  Copy(menus_, "Titlesselected10", "Titlesselected15");
  Copy(menus_, "Activecategory3", "Activecategory7");
  Copy(menus_, "Titlesselected5", "Titlesselected16");
  Copy(menus_, "Categoryselected2", "Activecategory8");
  Copy(menus_, "Titlesselected12", "Titlesselected17");
  Copy(menus_, "Categoryselected1", "Activecategory9");
}

void LibraryViews::AlbPopUpPopup() {
  menus_.SetCaption("View2", menus_.Caption("Albumsummaryonly1"));
  // Has to precede the copies and the Enabled tests below, which read the states it sets.
  AlbumsChange();
  Copy(menus_, "Rename1", "Rename3");
  const bool any = albums_.ItemCount() > 0;
  SetAll(menus_, {"Allalbums7", "Allalbums8", "Allalbums9", "Allalbums10", "Allalbums11", "Allalbums12"},
         any);
  const bool titles = menus_.Enabled("Titlesselected7") && !albums_.State().onAllAlbums;
  SetAll(menus_,
         {"Titlesselected18", "Titlesselected19", "Titlesselected20", "Titlesselected21", "Titlesselected22",
          "Titlesselected23"},
         titles);
  // One entry can speak for the group, because the entries in kAlbumEntries are switched together.
  const bool album = menus_.Enabled("Albumselected4");
  SetAll(menus_,
         {"Albumselected6", "Albumselected7", "Albumselected8", "Albumselected9", "Albumselected10",
          "Albumselected11"},
         album);
}

void LibraryViews::ToggleAlbumTabs() {
  ShowAlbTabs = !ShowAlbTabs;
  ApplyAlbumTabsSetting();
}

void LibraryViews::ToggleCategoryTabs() {
  ShowCatTabs = !ShowCatTabs;
  ApplyCategoryTabsSetting();
}

void LibraryViews::ApplyAlbumTabsSetting() {
  // The captions say what the entry will do, so they follow the setting even without album tabs.
  const char* caption = ShowAlbTabs ? kShowAlbumSummaryOnly : kShowAllAlbumTabs;
  menus_.SetCaption("Albumsummaryonly1", caption);
  menus_.SetCaption("View2", caption);
  // With a single page there are no further tabs to show or hide.
  if (albums_.PageCount() < 2) return;
  albums_.SetTabsVisible(ShowAlbTabs);
  // Moves to the summary page, so that the active page is not one whose tab has just been hidden.
  if (!ShowAlbTabs) albums_.ShowFirstPage();
}

void LibraryViews::ApplyCategoryTabsSetting() {
  const char* caption = ShowCatTabs ? kShowCategorySummaryOnly : kShowAllCategoryTabs;
  menus_.SetCaption("CategorySummaryOnly", caption);
  menus_.SetCaption("ViewCat1", caption);
  if (categories_.PageCount() < 2) return;
  categories_.SetTabsVisible(ShowCatTabs);
  if (!ShowCatTabs) categories_.ShowFirstPage();
}

void LibraryViews::SortBy(SortEntry entry) {
  const int column = SortColumnFor(entry, categories_.ActivePageIndex() == 0);
  TMyStringGrid* grid = categories_.ActiveGrid();
  // Column -1 means there is nothing to sort by on this page.
  if (column >= 0 && grid != nullptr) grid->Sort(column, true);
}

void LibraryViews::CategoriesMouseDown() {
  FromCategories = true;
  FromAlbums = false;
}

// Ends what CategoriesMouseDown began, then rereads the selection, which the click may have
// changed.
void LibraryViews::CategoriesMouseUp() {
  FromAlbums = false;
  FromCategories = false;
  CategoriesChange();
}

void LibraryViews::AlbumsMouseDown(bool leftOnAlbumTab) {
  AlbumsChange();
  // For other presses the two flags keep their earlier values.
  if (leftOnAlbumTab) {
    FromCategories = false;
    FromAlbums = true;
  }
}

void LibraryViews::AllAlbLVMouseDown() {
  FromAlbums = true;
  FromCategories = false;
  CategoriesSideActive = false;
}

void LibraryViews::AllAlbLVMouseUp() {
  CategoriesSideActive = false;
}

void LibraryViews::PlayPopup(bool fromAlbums) {
  const int count = fromAlbums ? UpdateAlbumSelection() : UpdateCategorySelection();
  // Returns before DragKeys is touched, so an empty selection leaves the earlier keys there.
  if (count == 0) return;
  CopyStrings(fromAlbums ? AlbumSelKeys : CatSelKeys, DragKeys);
  bool& flag = fromAlbums ? FromAlbums : FromCategories;
  // Raised just around the pop-up call, so that its handler can tell which side DragKeys came
  // from.
  flag = true;
  if (showPlayPopup) showPlayPopup();
  flag = false;
}

void LibraryViews::CategoriesStartDrag() {
  FromCategories = true;
  FromAlbums = false;
  TMyStringGrid* grid = categories_.ActiveGrid();
  if (grid == nullptr) {
    DragKeys.clear();
  } else {
    // Dragging a tab takes the whole page, not the selected rows.
    grid->GetAllKeys(DragKeys);
  }
}

void LibraryViews::AllCatTWStartDrag() {
  FromCategories = true;
  FromAlbums = false;
  // Dragging rows takes the selection, reread at the start of the drag.
  UpdateCategorySelection();
  CopyStrings(CatSelKeys, DragKeys);
}

void LibraryViews::AlbumsStartDrag() {
  FromAlbums = true;
  FromCategories = false;
  DragKeys = GetCurrentAlbumKeys(albumList_, albums_.State());
}

void LibraryViews::AllAlbLVStartDrag() {
  FromAlbums = true;
  FromCategories = false;
  DragKeys = GetSelectedKeys(albumList_, albums_.State());
  // Keeps AlbumSelKeys equal to what is being dragged.
  CopyStrings(DragKeys, AlbumSelKeys);
}

// The result is a copy, so later changes to the flags or the active page do not alter it.
DropContext LibraryViews::Drop(DropSource source) const {
  DropContext c;
  c.fromCategories = FromCategories;
  c.fromAlbums = FromAlbums;
  c.source = source;
  c.onCategoryTab = categories_.ActivePageIndex() != 0;
  c.onAllAlbums = albums_.State().onAllAlbums;
  return c;
}

}  // namespace tw
