#pragma once
// Which side of the library panel and which titles the user is working on: the three key lists and
// the four side flags, what a change of side or tab does to them, which menu entries are enabled,
// the View switches, Sort by, the drag sources and where a drop may land. The window reports its
// state through ICategorySide and IAlbumSide and shows the results through IMenuEntries.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grid/dropsource.h"
#include "store/alblist.h"

namespace tw {

class TMyStringGrid;

class ICategorySide {
 public:
  virtual ~ICategorySide() = default;
  virtual int ActivePageIndex() const = 0;        // 0: ALL CATEGORIES
  virtual int32_t ActiveCategoryKey() const = 0;  // 0 on ALL CATEGORIES
  // The active tab's grid (the all-tunes grid on ALL CATEGORIES); null when there is none.
  virtual TMyStringGrid* ActiveGrid() = 0;
  virtual void FocusActiveGrid() = 0;
  virtual int PageCount() const = 0;
  virtual void SetTabsVisible(bool visible) = 0;  // every page from 1 on
  virtual void ShowFirstPage() = 0;
};

class IAlbumSide {
 public:
  virtual ~IAlbumSide() = default;
  virtual AlbumSideState State() const = 0;
  virtual int ItemCount() const = 0;  // albums listed on ALL ALBUMS
  virtual void FocusActive() = 0;
  virtual int PageCount() const = 0;
  virtual void SetTabsVisible(bool visible) = 0;
  virtual void ShowFirstPage() = 0;
};

// Menu entries by name: the window's actions carry the names as object names.
class IMenuEntries {
 public:
  virtual ~IMenuEntries() = default;
  virtual void SetEnabled(const std::string& name, bool enabled) = 0;
  virtual bool Enabled(const std::string& name) const = 0;
  virtual void SetCaption(const std::string& name, const std::string& caption) = 0;
  virtual std::string Caption(const std::string& name) const = 0;
};

// The captions of the View switches.
inline constexpr const char* kShowAlbumSummaryOnly = "Show album summary ta&b only";
inline constexpr const char* kShowAllAlbumTabs = "Show &all album tabs";
inline constexpr const char* kShowCategorySummaryOnly = "Show category summary tab &only";
inline constexpr const char* kShowAllCategoryTabs = "Show all category &tabs";

// The nine Sort by entries, in menu order.
enum class SortEntry {
  Category,
  Artist,
  Title,
  Duration,
  FileType,
  FileSize,
  FileDate,
  Origin,
  DateObtained
};
// The grid column an entry sorts by; -1 when it does nothing (Category on a category tab).
int SortColumnFor(SortEntry entry, bool onAllCategories);

// The switch of the music toolbar and the visual-effects panel, one step of its cycle.
struct ToolsState {
  bool showTools = true;
  bool musicPanelVisible = false;
};
ToolsState NextToolsState(const ToolsState& now, bool visualEffectsTicked);
enum class ToolsGlyph { Collapse, VisE, Expand };
struct ToolsLook {
  ToolsGlyph glyph = ToolsGlyph::Collapse;
  std::string hint;
  std::string caption;
};
ToolsLook ToolsButtonsLook(const ToolsState& state, bool visualEffectsTicked);

enum class DropCommand {
  None,
  EditTitles,
  RenameCategory,
  RenameAlbum,
  DeleteTitles,
  DeleteCategory,
  DeleteAlbum,
  RemoveFromAlbum
};
// The Edit and Delete buttons accept the same drags.
bool EditOrDeleteAccepts(const DropContext& c);
DropCommand EditDropCommand(const DropContext& c);
DropCommand DeleteDropCommand(const DropContext& c);
// The album side takes category titles dropped on an album's item or into an album grid.
bool AlbumSideAccepts(const DropContext& c, int albumCount, bool overAlbum);

class LibraryViews {
 public:
  LibraryViews(ICategorySide& categories, IAlbumSide& albums, const TAlbList& albumList, IMenuEntries& menus);

  std::function<bool()> startupDone;
  std::function<bool()> shuttingDown;
  // The play pop-up for DragKeys (the program's); empty: nothing pops up.
  std::function<void()> showPlayPopup;

  // The key lists (decimal tune keys) and the side flags.
  std::vector<std::string> DragKeys, AlbumSelKeys, CatSelKeys;
  bool FromAlbums = false;
  bool FromCategories = false;
  bool AlbumsSideActive = false;
  bool CategoriesSideActive = true;
  bool ShowTools = true;
  bool ShowAlbTabs = true;
  bool ShowCatTabs = true;

  void CategoriesChange();
  void AlbumsChange();
  // The change handler of the side that is active: its grid takes the focus (after a resize).
  void ActiveSideChange();
  int UpdateCategorySelection();
  int UpdateAlbumSelection();
  void UpdateTitlesMenu();
  // For the mail, save, archive and print commands.
  int GetCategoryTitleKeys(std::vector<std::string>& list, bool wholeCategory);
  int GetCategorySelectedKeys(std::vector<std::string>& copy, std::vector<std::string>& keys);
  // Any menu or pop-up is opening: the active side's key list and the entries that depend on it
  // follow the selection as it is now, however it was moved.
  void RefreshActiveSide();

  // Menus opening.
  void Album1Click();
  void Categories1Click();
  void NewCatPopUpPopup();
  void AlbPopUpPopup();

  // View switches.
  void ToggleAlbumTabs();
  void ToggleCategoryTabs();
  void ApplyAlbumTabsSetting();
  void ApplyCategoryTabsSetting();
  void SortBy(SortEntry entry);

  // Mouse on the views.
  void CategoriesMouseDown();
  void CategoriesMouseUp();
  // leftOnAlbumTab: the left button went down on an album's tab (not ALL ALBUMS).
  void AlbumsMouseDown(bool leftOnAlbumTab);
  void AllAlbLVMouseDown();
  void AllAlbLVMouseUp();
  // The play pop-up for the selected titles of one side; nothing for an empty selection.
  void PlayPopup(bool fromAlbums);

  // Drag sources.
  void CategoriesStartDrag();
  void AllCatTWStartDrag();
  void AlbumsStartDrag();
  void AllAlbLVStartDrag();

  DropContext Drop(DropSource source) const;

 private:
  void ApplyCategoryStates();
  void ApplyAlbumStates();
  bool Stopped() const { return shuttingDown && shuttingDown(); }

  ICategorySide& categories_;
  IAlbumSide& albums_;
  const TAlbList& albumList_;
  IMenuEntries& menus_;
};

}  // namespace tw
