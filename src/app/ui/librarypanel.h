#pragma once
// The library panel of the main window: the albums side (ALL ALBUMS with its list view, then one tab
// per album) and the categories side (ALL CATEGORIES with the all-tunes grid, then one tab per
// category), the tool row with the Edit and Delete drop targets, the Albums, Categories and Titles
// menus and the two pop-ups. It owns the tune store and the lists for the program's lifetime and
// hands the user's actions to LibraryViews and LibraryCommands.
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/layout.h"
#include "app/library/librarycommands.h"
#include "app/library/libraryviews.h"
#include "grid/mygrid.h"
#include "store/storeviews.h"

class QCheckBox;
class QLabel;
class QMimeData;
class QProgressBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace tw {

class TAlbList;
class TAlbumTabs;
class TCatList;
class TCategoryTabs;
class TDMM2;
class TMasterFrm;
class TPerfList;
class StoreOfLists;
class DropButton;
class TSeparator;
class ProgressAdapter;

class TLibraryPanel : public QWidget, public IStoreWindow, public IMenuEntries {
  Q_OBJECT

 public:
  TLibraryPanel(TMasterFrm& frm, QWidget* parent);
  ~TLibraryPanel() override;

  // The start-up's loading steps and the shut-down's saving steps, in their order.
  bool LoadArtists();
  bool LoadCategories();
  bool OpenStore();
  bool LoadAlbums();
  void SaveAlbums();
  void PruneAndSaveCategories();
  void CloseStore();

  LibraryViews& Views() { return *views_; }
  LibraryCommands& Commands() { return *commands_; }
  TDMM2& Store() { return *store_; }
  TCatList& CatList() { return *catList_; }
  TAlbList& AlbList() { return *albList_; }
  TPerfList& PerfList() { return *perfList_; }
  TMyStringGrid& MainTuneGrid() { return mainGrid_; }

  // Call points into the program (play list) and the player, set by whoever owns them.
  std::function<void(const std::string& key)> removeFromProgram;
  std::function<void()> refreshProgramWindow;
  std::function<int32_t()> playingKey;
  std::function<void(const std::string&, const std::string&, const std::string&)> playerTexts;
  // The visual-effects panel behind the library panel, for the music toolbar switch.
  std::function<bool()> musicPanelVisible;
  std::function<void(bool visible)> setMusicPanelVisible;
  std::function<bool()> visualEffectsTicked;
  // The play pop-up for the titles of Views().DragKeys (the program's).
  std::function<void()> showPlayPopup;

  // Menus for the menu bar, and the pop-ups.
  QMenu* Album1 = nullptr;
  QMenu* Categories1 = nullptr;
  QMenu* Title1 = nullptr;
  QMenu* NewCatPopUp = nullptr;
  QMenu* AlbPopUp = nullptr;
  // The library's entries of the View menu.
  void AddViewEntries(QMenu* view);
  // An entry by its name; null when there is none.
  QAction* Action(const std::string& name) const;
  // Gives an entry of another part of the program (play, mail, save, archive, print) its command;
  // such an entry is hidden until it has one.
  void ConnectCommand(const std::string& name, std::function<void()> handler);

  // IMenuEntries
  void SetEnabled(const std::string& name, bool enabled) override;
  bool Enabled(const std::string& name) const override;
  void SetCaption(const std::string& name, const std::string& caption) override;
  std::string Caption(const std::string& name) const override;

  // IStoreWindow
  ITuneGrid& MainGrid() override;
  void SetStatusBold(bool bold) override;
  void ShowStatus(const std::string& text) override;
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgressPosition(int position) override;
  void SetProgressVisible(bool visible) override;

  // Settings of the library panel, applied after the lists are loaded.
  void ApplyTabColors(int bgColor, int fontColor);
  void UpdateToolsButtons();
  void ToolsLeftClick();
  // The View switches; the settings follow.
  void ToggleAlbumTabs();
  void ToggleCategoryTabs();

  // Widgets (named as the window names them).
  QTabWidget* Albums = nullptr;
  QTabWidget* Categories = nullptr;
  QTreeWidget* AllAlbLV = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLabel* AllCatPT = nullptr;
  QWidget* AllCatTW = nullptr;
  QWidget* Panel4 = nullptr;
  QWidget* GetMIDIsPanel = nullptr;  // the acquisition buttons, found by their names by whoever runs them
  QToolButton* NewAlb = nullptr;
  DropButton* EditCat = nullptr;
  DropButton* MailTitle = nullptr;
  DropButton* Archive = nullptr;
  DropButton* ExportTitle = nullptr;
  DropButton* PrintCat = nullptr;
  DropButton* TrashCat = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  // The tool row (Panel4 with the new-album button, the six tool buttons, GetMIDIsPanel), the two
  // sides and the separator between them; the window places them.
  QWidget* ToolRow = nullptr;
  QWidget* AlbPanel = nullptr;
  QWidget* CatPanel = nullptr;
  TSeparator* Separator = nullptr;
  // EditCat, MailTitle, Archive, ExportTitle, PrintCat, TrashCat: the row's order.
  std::array<DropButton*, kToolButtonCount> ToolButtons() const;

  TAlbumTabs& AlbumTabs() { return *albumTabs_; }
  // The two sides as the commands see them.
  ICategorySide& CategorySideView();
  IAlbumSide& AlbumSideView();
  TCategoryTabs& CategoryTabs() { return *categoryTabs_; }

  // Runs a drag with the payload from a tab row or the album list; the default runs a real QDrag.
  // Tests replace it, since the offscreen platform runs no drag; the payload stays the panel's.
  using DragRunner = std::function<Qt::DropAction(QMimeData* data, QWidget* source)>;
  void SetDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }
  // What a drop target makes of the drag now over it.
  DropSource SourceOf(const QObject* eventSource) const;
  // The property by which the drop targets tell the library's drag sources apart.
  static constexpr const char* kSourceProperty = "libraryDragSource";

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class CategorySide;
  class AlbumSide;

  void BuildWidgets();
  void BuildAlbumSide();
  void BuildCategorySide();
  void SetupMainGridColumns();
  void BuildToolRow();
  void BuildGetMIDIsPanel();
  void BuildMenus();
  void BuildAlbumsMenu();
  void BuildCategoriesMenu();
  void BuildTitlesMenu();
  void BuildPopUps();
  void BuildCategoryPopUp();
  void BuildAlbumPopUp();
  QAction* Entry(QMenu* menu, const char* name, const char* caption, std::function<void()> handler = {});
  QMenu* SubMenu(QMenu* menu, const char* name, const char* caption);
  void WireViews();
  void WireGrids();
  CommandHooks Hooks();

  // Drags and drops.
  bool TabRowEvent(QTabWidget* pages, QEvent* e);
  bool AlbumListEvent(QObject* watched, QEvent* e);
  void RunDrag(QWidget* source, DropSource kind);
  void DragStarted(DropSource kind) { activeDrag_ = kind; }
  void DragEnded() { activeDrag_ = DropSource::Other; }
  void AlbumListViewMode();
  QIcon AlbumIcon() const;

  TMasterFrm& frm_;
  std::unique_ptr<IMessageBox> box_;
  TMyStringGrid mainGrid_;
  TPerfList* perfList_ = nullptr;  // owned by the store
  std::unique_ptr<TDMM2> store_;
  std::unique_ptr<TCatList> catList_;
  std::unique_ptr<TAlbList> albList_;
  std::unique_ptr<StoreOfLists> listStore_;
  std::unique_ptr<ProgressAdapter> progress_;
  TCategoryTabs* categoryTabs_ = nullptr;
  TAlbumTabs* albumTabs_ = nullptr;
  std::unique_ptr<CategorySide> categorySide_;
  std::unique_ptr<AlbumSide> albumSide_;
  std::unique_ptr<LibraryViews> views_;
  std::unique_ptr<LibraryCommands> commands_;
  std::map<std::string, QPointer<QAction>> actions_;
  DragRunner dragRunner_;
  DropSource activeDrag_ = DropSource::Other;
  QPoint pressPos_;
  bool pressed_ = false;
  bool tearingDown_ = false;  // the widgets are going: no event is the user's
};

}  // namespace tw
