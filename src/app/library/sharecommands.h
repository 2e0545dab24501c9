#pragma once
// The commands that send titles out of the library (mail, save to disk, archive) from the Albums,
// Categories and Titles menus, the two library pop-ups, the play pop-up and the drop targets: which
// titles each takes, and the question some ask first.
#include <functional>
#include <string>
#include <vector>

#include "app/library/libraryviews.h"
#include "platform/messagebox.h"

namespace tw {

class TAlbList;
class TMyStringGrid;

enum class ShareKind { Mail, Save, Archive };

// One command as it stands in a main menu and in the matching pop-up.
struct ShareCommand {
  const char* menuName;
  const char* popupName;
  ShareKind kind;
};
// Every menu command, in the menus' order; the Titles menu's two end the list.
const std::vector<ShareCommand>& ShareMenuCommands();

struct ShareActions {
  std::function<void(const std::vector<std::string>& keys)> mail;
  std::function<void(const std::vector<std::string>& keys)> save;
  std::function<void(const std::vector<std::string>& keys)> archive;
  std::function<void()> beep;
};

class ShareCommands {
 public:
  ShareCommands(LibraryViews& views, ICategorySide& categories, IAlbumSide& albums, const TAlbList& albumList,
                TMyStringGrid& mainGrid, IMessageBox& box, ShareActions actions);

  // Runs the command of a menu or pop-up entry by its name; false for an unknown name.
  bool Run(const std::string& entryName);
  // A drop of the library's own drag on a button: the keys and flags as they were at the drop.
  void Drop(ShareKind kind, const DropContext& atDrop, const std::vector<std::string>& keys);
  // Every key of the all-tunes grid in grid order; the count.
  int GetAllTitleKeys(std::vector<std::string>& keys) const;

 private:
  void Act(ShareKind kind, const std::vector<std::string>& keys);
  void AllAlbums(ShareKind kind);
  void ActiveCategory(ShareKind kind);
  void AllCategories(ShareKind kind);
  void TitlesSelected(ShareKind kind, bool albums);
  void AlbumSelected(ShareKind kind);

  LibraryViews& views_;
  ICategorySide& categories_;
  IAlbumSide& albums_;
  const TAlbList& albumList_;
  TMyStringGrid& mainGrid_;
  IMessageBox& box_;
  ShareActions actions_;
};

}  // namespace tw
