// The player and the library panel: the store the player reads, the library commands' calls into the
// program, and the Play entries of the Albums, Categories and Titles menus.
#include <QToolButton>

#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm_player.h"
#include "player/ui/playpopup.h"
#include "store/alblist.h"

namespace tw {

void TMasterPlayer::ConnectLibrary(TLibraryPanel& lib) {
  library_ = &lib;
  SetStore(&lib.Store());
  lib.removeFromProgram = [this](const std::string& key) {
    if (const std::optional<int32_t> k = ProgramKey(key)) RemoveFromProgram(*k);
  };
  lib.refreshProgramWindow = [this] { RefreshProgramWindow(); };
  lib.playingKey = [this] { return PlayingKey(); };
  lib.playerTexts = [this](const std::string& title, const std::string& artist, const std::string& category) {
    SetPlayerTexts(title, artist, category);
  };
  for (const char* name : {"ToolsLeft", "ToolsRight"}) {
    if (QToolButton* b = Button(name)) connect(b, &QToolButton::clicked, &lib, [&lib] { lib.ToolsLeftClick(); });
  }
  LibraryViews& views = lib.Views();
  lib.showPlayPopup = [this, &views] { ShowPlayPopup(views.DragKeys, false); };
  connect(popup_->Edit3, &QAction::triggered, &lib, [&lib] { lib.Commands().Edit1Click(); });
  connect(popup_->Delete5, &QAction::triggered, &lib, [&lib] { lib.Commands().Delete4Click(); });
  popup_->SetAvailable(popup_->Edit3, true);
  popup_->SetAvailable(popup_->Delete5, true);

  // Each Play entry plays its titles through the pop-up without the title commands: at once when
  // no program is active, else with the choice of top, bottom or replace.
  const auto playFrom = [this, &views](bool albums) {
    (albums ? views.FromAlbums : views.FromCategories) = true;
    ShowPlayPopup(views.DragKeys, true);
    views.FromAlbums = views.FromCategories = false;
  };
  const auto albumTitles = [&views, playFrom] {
    views.UpdateAlbumSelection();
    views.DragKeys = views.AlbumSelKeys;
    if (!views.DragKeys.empty()) playFrom(true);
    views.AlbumsChange();
  };
  const auto categoryTitles = [&views, playFrom] {
    views.UpdateCategorySelection();
    views.DragKeys = views.CatSelKeys;
    playFrom(false);
    views.CategoriesChange();
  };
  const auto albumSelected = [&views, playFrom] {
    // The album selected in ALL ALBUMS, or the one whose tab is open.
    views.AlbumsStartDrag();
    if (!views.DragKeys.empty()) playFrom(true);
    views.AlbumsChange();
  };
  const auto allAlbums = [&views, &lib, playFrom] {
    views.DragKeys = lib.AlbList().GetAllAlbumKeys();
    if (!views.DragKeys.empty()) playFrom(true);
  };
  const auto activeCategory = [&views, playFrom] {
    views.FromCategories = true;
    views.GetCategoryTitleKeys(views.DragKeys, true);
    if (!views.DragKeys.empty()) playFrom(false);
    views.FromCategories = false;
    views.CategoriesChange();
  };
  const auto allCategories = [&views, &lib, playFrom] {
    lib.MainTuneGrid().GetAllKeys(views.DragKeys);
    if (!views.DragKeys.empty()) playFrom(false);
    views.CategoriesChange();
  };
  // The menus' entries and their twins in the album and category pop-ups.
  for (const char* name : {"Titlesselected7", "Titlesselected18"}) lib.ConnectCommand(name, albumTitles);
  for (const char* name : {"Albumselected4", "Albumselected6"}) lib.ConnectCommand(name, albumSelected);
  for (const char* name : {"Allalbums5", "Allalbums7"}) lib.ConnectCommand(name, allAlbums);
  for (const char* name : {"Titlesselected8", "Titlesselected13"}) lib.ConnectCommand(name, categoryTitles);
  for (const char* name : {"Activecategory2", "Activecategory5"}) lib.ConnectCommand(name, activeCategory);
  for (const char* name : {"Allcategories3", "Allcategories6"}) lib.ConnectCommand(name, allCategories);
  lib.ConnectCommand("Play3", [&views, albumTitles, categoryTitles] {
    if (views.CategoriesSideActive) {
      categoryTitles();
    } else {
      albumTitles();
    }
  });
}

}  // namespace tw
