// The main window's library: the panel in the client area, its menus in the menu bar, and the call
// points by which the start-up and the shut-down load and save the store and the lists.
#include <QMenu>
#include <QMenuBar>

#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "platform/qt/qtmessagebox.h"
#include "store/fileutils.h"
#include "store/librarycheck.h"

namespace tw {

void TMasterFrm::BuildLibrary() {
  // Placed in the client area by ArrangeAreas.
  library_ = std::make_unique<TLibraryPanel>(*this, centralWidget());

  QMenu* help = findChild<QMenu*>(QStringLiteral("Help1"));
  for (QMenu* menu : {library_->Album1, library_->Categories1, library_->Title1})
    menuBar()->insertMenu(help ? help->menuAction() : nullptr, menu);
  if (QMenu* view = findChild<QMenu*>(QStringLiteral("View1"))) library_->AddViewEntries(view);

  TLibraryPanel& lib = *library_;
  StartupSeams& up = core_->startup;
  up.clearDirectory = [this](const std::string& folder, const std::string& mask) {
    ClearDirectory(core_->paths().appDir, folder, mask, *box_);
  };
  up.checkLibrary = [](const std::string& appDir) { return LibraryListsRefusal(appDir); };
  up.loadArtists = [&lib] { return lib.LoadArtists(); };
  up.loadCategories = [&lib] { return lib.LoadCategories(); };
  up.openStore = [&lib] { return lib.OpenStore(); };
  up.loadAlbums = [&lib] { return lib.LoadAlbums(); };
  ShutdownSeams& down = core_->shutdown;
  down.saveAlbums = [&lib] { lib.SaveAlbums(); };
  down.pruneAndSaveCategories = [&lib] { lib.PruneAndSaveCategories(); };
  down.closeStore = [&lib] { lib.CloseStore(); };
  seams.applyTabColors = [&lib](int bgColor, int fontColor) { lib.ApplyTabColors(bgColor, fontColor); };
}

}  // namespace tw
