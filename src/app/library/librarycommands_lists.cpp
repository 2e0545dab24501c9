// The commands on categories and albums.
#include <stdexcept>

#include "app/library/librarycommands.h"
#include "app/stringlist.h"
#include "platform/text.h"
#include "store/alblist.h"
#include "store/catlist.h"
#include "store/records.h"
#include "store/tdmm2.h"

namespace tw {

namespace {

constexpr const char* kCategoryCaption = "Enter new category name";
constexpr const char* kCategoryHint = "Type in new category name";
constexpr const char* kAlbumCaption = "Enter new album name";
constexpr const char* kAlbumHint = "Type in new album name";

// A name as a list stores it, so that looking it up finds what an earlier use stored.
std::string StoredName(const std::string& name) {
  // The inner trim runs before StoredForm applies kNameLen, so blanks around the typed name do not
  // count towards the length. The outer trim drops blanks left at the ends of the result.
  return Trim(StoredForm(Trim(name), kNameLen));
}

}  // namespace

void LibraryCommands::Renameexisting1Click() {
  if (categorySide_.ActivePageIndex() == 0) {
    Ask("\"ALL CATEGORIES\" is not a renameable single category", MsgDlgType::Information, kButtonsOK);
    return;
  }
  // The called method fetches the category key itself and stops on key 0, so nothing needs handing
  // over.
  Renamealbum2Click();
}

// Works on the active category tab. The key is fetched before the dialog and names the category
// from then on, so the new text plays no part in finding it.
void LibraryCommands::Renamealbum2Click() {
  const int32_t key = categorySide_.ActiveCategoryKey();
  if (key == 0 || model_.categories == nullptr) return;
  // An empty result ends the command before Busy is made. The current name is offered as the
  // starting text.
  if (Rename(kCategoryCaption, Trim(model_.categories->NameOfKey(key)), kCategoryHint).empty()) return;
  Busy busy(hooks_, true);
  model_.categories->RenameCategory(key, StoredName(NewName));
  // Has to come after RenameCategory, because it reads the name back through NameOfKey to show the
  // new one.
  FollowPlayingCategory(key);
}

// Needs model_.categories to be set; Renamealbum2Click has tested that before it calls.
void LibraryCommands::FollowPlayingCategory(int32_t categoryKey) {
  // The player panel names the playing tune's category: it follows the rename.
  if (!hooks_.playingKey || !hooks_.playerTexts || model_.store == nullptr) return;
  TTuneRec tune;
  // When the playing tune cannot be read, or belongs to another category, the panel keeps its
  // texts.
  if (!model_.store->MyDB.ReadByKey(tune, hooks_.playingKey()) || tune.CategoryKey != categoryKey) return;
  // The outer trim removes the joining blank when one half is missing: an empty first name and
  // "Smith" give "Smith", not " Smith".
  hooks_.playerTexts(Trim(tune.Title), Trim(Trim(tune.FirstName) + " " + Trim(tune.LastName)),
                     model_.categories->NameOfKey(categoryKey));
}

void LibraryCommands::Activecategory1Click() {
  if (categorySide_.ActivePageIndex() == 0) {
    Ask("\"ALL CATEGORIES\" is not a delete-able single category!", MsgDlgType::Information, kButtonsOK);
    return;
  }
  Deletecategory1Click();
}

// Two questions must both be answered with OK before anything is deleted. The key and the name are
// read first, so both questions and the deletion refer to the same category.
void LibraryCommands::Deletecategory1Click() {
  const int32_t key = categorySide_.ActiveCategoryKey();
  if (key == 0 || model_.categories == nullptr) return;
  const std::string name = Trim(model_.categories->NameOfKey(key));
  if (Ask("Permanently delete all \"" + name + "\" titles from the database?", MsgDlgType::Confirmation,
          Btn(mbOK) | Btn(mbCancel)) != mrOk)
    return;
  Call(hooks_.beep);
  if (Ask("All \"" + AsciiUpperCopy(name) + "\" titles will be deleted!", MsgDlgType::Warning,
          Btn(mbOK) | Btn(mbCancel)) != mrOk)
    return;
  Call(hooks_.repaint);
  {
    // The inner block ends the busy state before the program window is refreshed below.
    Busy busy(hooks_, true);
    // The callback takes the key of a tune and passes it to the program's removal hook, so the
    // program can drop tunes that go with the category. Without the hook the deletion still runs.
    model_.categories->DeleteCategory(key, [this](const std::string& tuneKey) {
      if (hooks_.removeFromProgram) hooks_.removeFromProgram(tuneKey);
    });
    model_.categories->UpdateAllPanel();
  }
  Call(hooks_.refreshProgramWindow);
}

void LibraryCommands::Createnew2Click() {
  if (model_.categories == nullptr || Rename(kCategoryCaption, std::string(), kCategoryHint).empty()) return;
  Busy busy(hooks_, false);
  // Goes through StoredName as the rename does, so both ways of naming a category store the same
  // form.
  model_.categories->AddCategory(StoredName(NewName));
  Ask("Please note this category will be purged after this session\r\n            unless you add titles to "
      "it!",
      MsgDlgType::Information, kButtonsOK);
}

void LibraryCommands::NewAlb2Click() {
  if (model_.albums == nullptr || Rename(kAlbumCaption, std::string(), kAlbumHint).empty()) return;
  Busy busy(hooks_, false);
  // A result of zero or less counts as no album added, and then the advice on dragging titles is
  // left out.
  if (model_.albums->AddAlbum(StoredName(NewName)) > 0) {
    Ask("To add titles to album \"" + NewName +
            "\", use the mouse to drag them\r\nfrom any category on the right.\r\n\r\n"
            "Press the shift key to select and drag several titles at once.\r\n\r\n"
            "Drag titles within an album to reorder them.",
        MsgDlgType::Information, kButtonsOK);
  }
}

void LibraryCommands::RenameCurrentAlbum() {
  if (model_.albums == nullptr) return;
  const AlbumSideState state = albumSide_.State();
  const int index = CurrentIndex(*model_.albums, state);
  // Both tests are needed to go on: a valid index to reach the record, and a non-empty name to
  // show that an album is selected.
  if (index < 0 || SelectedAlbumName(*model_.albums, state).empty()) return;
  const TAlbRec& album = model_.albums->Albums()[static_cast<size_t>(index)].Rec;
  // Copied out of the record, so the rename after the dialog does not depend on the reference into
  // Albums().
  const int32_t key = album.Key;
  // The whole name: a shortened one, accepted as it stands, would shorten the album.
  if (!Rename(kAlbumCaption, Trim(album.Name), kAlbumHint).empty()) {
    Busy busy(hooks_, false);
    model_.albums->RenameAlbum(key, NewName);
  }
  // Runs after a cancelled dialog too, which puts the focus back on the album side and sets its
  // menu entries again.
  views_.AlbumsChange();
}

void LibraryCommands::DeleteCurrentAlbum() {
  if (model_.albums == nullptr) return;
  const AlbumSideState state = albumSide_.State();
  const std::string name = SelectedAlbumName(*model_.albums, state);
  const int index = CurrentIndex(*model_.albums, state);
  if (name.empty() || index < 0) return;
  // The key is held by value across the question, so the album deleted is the one that was named
  // in it.
  const int32_t key = model_.albums->Albums()[static_cast<size_t>(index)].Rec.Key;
  if (Ask("Permanently delete album \"" + name + "\" ?", MsgDlgType::Confirmation,
          Btn(mbOK) | Btn(mbCancel)) != mrOk)
    return;
  Call(hooks_.repaint);
  {
    Busy busy(hooks_, true);
    model_.albums->DeleteAlbum(key);
  }
  // The album is already deleted here. An exception from refreshing the view is reported in a
  // message instead of leaving the command.
  try {
    views_.AlbumsChange();
  } catch (const std::exception& e) {
    Ask(std::string("DeleteCurrentAlbum calling AlbumsChange: ") + e.what(), MsgDlgType::Error,
        kButtonsCancel);
  }
}

void LibraryCommands::Titlesselected3Click() {
  if (model_.albums == nullptr) return;
  // The selection is read afresh, then copied to DragKeys, whose size gives the number in the
  // question.
  views_.UpdateAlbumSelection();
  CopyStrings(views_.AlbumSelKeys, views_.DragKeys);
  const size_t n = views_.DragKeys.size();
  if (n == 0) return;
  // Taken before the question, so the rows removed below are those selected when it was asked.
  const AlbumSideState state = albumSide_.State();
  const std::string name = SelectedAlbumName(*model_.albums, state);
  const std::string question =
      n == 1 ? "Delete this title from album \"" + name + "\" ?"
             : "Delete these " + std::to_string(n) + " titles from album \"" + name + "\" ?";
  if (Ask(question, MsgDlgType::Information, Btn(mbOK) | Btn(mbCancel)) == mrCancel) return;
  Call(hooks_.repaint);
  // The rows selected in the album's grid: a tune that is twice in the album loses only those.
  if (!state.onAllAlbums) model_.albums->RemoveTracks(state.activeAlbumKey, state.selectedRows);
}

void LibraryCommands::Allalbums4Click() {
  if (model_.albums == nullptr) return;
  const size_t n = model_.albums->Albums().size();
  if (n == 0) return;
  const std::string count = std::to_string(n);
  if (Ask("Are you sure you want to delete all " + count + " albums?", MsgDlgType::Warning,
          Btn(mbYes) | Btn(mbCancel)) != mrYes)
    return;
  if (Ask("Deletion of all " + count + " albums will proceed!", MsgDlgType::Warning,
          Btn(mbOK) | Btn(mbAbort)) != mrOk)
    return;
  std::vector<int32_t> keys;
  // The keys are collected first, so that no deletion happens inside a loop over Albums().
  for (const TAlbum& album : model_.albums->Albums()) keys.push_back(album.Rec.Key);
  // Deletes from the last album to the first: keys 3, 7, 9 go as 9, 7, 3.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) model_.albums->DeleteAlbum(*it);
  // The selected titles belonged to albums that are now gone, so a later command must not find
  // their keys here.
  views_.AlbumSelKeys.clear();
}

}  // namespace tw
