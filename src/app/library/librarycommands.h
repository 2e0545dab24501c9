#pragma once
// The commands that change the library: edit the title, artist and category of tunes; delete tunes
// from the store; make, rename and delete categories and albums; take titles out of an album; and
// the drops on Edit and Delete that lead to them. They read the key lists and side flags of
// LibraryViews, ask through the message box and the two dialogs (hooks), and change the store and
// the lists.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/library/libraryviews.h"
#include "app/library/tuneadder.h"
#include "platform/messagebox.h"

namespace tw {

class TDMM2;
class TCatList;
class TAlbList;
class TPerfList;

struct LibraryModel {
  TDMM2* store = nullptr;
  TCatList* categories = nullptr;
  TAlbList* albums = nullptr;
  TPerfList* artists = nullptr;
};

struct CommandHooks {
  // The name dialog with its caption, first text and hint: the trimmed name typed, empty after Cancel.
  std::function<std::string(const std::string& caption, const std::string& text, const std::string& hint)>
      renamer;
  // Shows the tune dialog over the model, modally; true when it ended with OK (choice filled).
  std::function<bool(TuneAdderModel& model, TuneChoice& choice)> tuneDialog;
  // The program (play list): drops a deleted tune; refreshes the play-list window when it is shown.
  std::function<void(const std::string& key)> removeFromProgram;
  std::function<void()> refreshProgramWindow;
  // The tune in the player (-1 none), and the player panel's texts for it.
  std::function<int32_t()> playingKey;
  std::function<void(const std::string& title, const std::string& artist, const std::string& category)>
      playerTexts;
  std::function<void()> beginBusy;
  std::function<void()> endBusy;
  std::function<void()> repaint;
  std::function<void()> beep;
  std::function<void(bool on)> hourglass;
};

// The hand-over area of the tune dialogs, also the import context of the acquiring commands.
struct TuneInfoContext {
  std::string TuneTitle;
  std::string TuneOrigin;
  int32_t TuneCatKey = 0;
  int32_t TuneArtistKey = 0;
  // The origin is kept when the new one is empty.
  void SetTuneInfo(const std::string& title, const std::string& origin, int32_t categoryKey,
                   int32_t artistKey);
};

class LibraryCommands {
 public:
  LibraryCommands(LibraryViews& views, ICategorySide& categorySide, IAlbumSide& albumSide, LibraryModel model,
                  IMessageBox& box, CommandHooks hooks);

  TuneInfoContext TuneInfo;
  std::string NewName;  // the last name dialog's result

  // Tunes.
  void EditTitles(const std::vector<std::string>& keys);
  void Edit1Click();            // Titles > Edit and the play pop-up's Edit
  void Edit2Click();            // the dragged titles
  void Delete1Click();          // the dragged category titles, from the store
  void Delete4Click();          // Titles > Delete and the play pop-up's Delete
  void Titlesselected6Click();  // Categories > Delete > Titles selected

  // Categories.
  void Renameexisting1Click();
  void Renamealbum2Click();  // renames the active category
  void Activecategory1Click();
  void Deletecategory1Click();
  void Createnew2Click();

  // Albums.
  void NewAlb2Click();
  void RenameCurrentAlbum();
  void DeleteCurrentAlbum();
  void Titlesselected3Click();  // takes the selected titles out of the current album
  void Allalbums4Click();

  // Drops on Edit and Delete, as the side flags and tabs stand now, or as they stood at the drop
  // (a command that runs after the drag has ended).
  void DropOnEdit(DropSource source) { DropOnEdit(views_.Drop(source)); }
  void DropOnDelete(DropSource source) { DropOnDelete(views_.Drop(source)); }
  void DropOnEdit(const DropContext& atDrop);
  void DropOnDelete(const DropContext& atDrop);

 private:
  int Ask(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons);
  std::string Rename(const std::string& caption, const std::string& text, const std::string& hint);
  void Call(const std::function<void()>& hook) const {
    if (hook) hook();
  }
  // The hourglass, and with mainCommands the busy state of the main commands, for one spell of work;
  // both end however the work ends, so a failed write never leaves the window disabled.
  class Busy {
   public:
    Busy(const CommandHooks& hooks, bool mainCommands);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    const CommandHooks& hooks_;
    bool mainCommands_;
  };
  void ApplyEdit(const std::vector<std::string>& keys, int32_t categoryKey, int32_t artistKey);
  void FollowPlayingTune(int32_t key);
  void FollowPlayingCategory(int32_t categoryKey);
  void DeleteFromStore(const std::vector<std::string>& keys, bool viaCategoryList);

  LibraryViews& views_;
  ICategorySide& categorySide_;
  IAlbumSide& albumSide_;
  LibraryModel model_;
  IMessageBox& box_;
  CommandHooks hooks_;
};

// The key a decimal key text names; false for anything else.
bool ParseTuneKey(const std::string& text, int32_t& key);

}  // namespace tw
