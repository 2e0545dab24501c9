// The commands on tunes: editing their information and deleting them from the store.
#include "app/library/librarycommands.h"

#include <charconv>

#include "app/stringlist.h"
#include "platform/text.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/tdmm2.h"

namespace tw {

namespace {

// The one-title question is cut here, before its closing quote, as a stored text of 145 characters
// is: the lead-in and any title the store holds fit whole.
constexpr size_t kQuestionCut = 145;

}  // namespace

// Spaces around the number are accepted, anything else beside it is not: " 42 " gives 42, while
// "42x" and an empty text give false. For "42x" key has already been set to 42 by then, so a
// caller may use key only after a true result.
bool ParseTuneKey(const std::string& text, int32_t& key) {
  const std::string t = Trim(text);
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), key);
  return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

void TuneInfoContext::SetTuneInfo(const std::string& title, const std::string& origin, int32_t categoryKey,
                                  int32_t artistKey) {
  TuneTitle = title;
  // EditTitles passes an empty origin, so an edit leaves the origin of the last import context in
  // place.
  if (!origin.empty()) TuneOrigin = origin;
  TuneCatKey = categoryKey;
  TuneArtistKey = artistKey;
}

// Only a reference to the hooks is kept, so they must outlive this object; the callers pass the
// member hooks_, which does. Either hook may be unset.
LibraryCommands::Busy::Busy(const CommandHooks& hooks, bool mainCommands)
    : hooks_(hooks), mainCommands_(mainCommands) {
  if (hooks_.hourglass) hooks_.hourglass(true);
  if (mainCommands_ && hooks_.beginBusy) hooks_.beginBusy();
}

// Undoes the constructor's steps in reverse order, also when an exception leaves the scope.
LibraryCommands::Busy::~Busy() {
  if (mainCommands_ && hooks_.endBusy) hooks_.endBusy();
  if (hooks_.hourglass) hooks_.hourglass(false);
}

LibraryCommands::LibraryCommands(LibraryViews& views, ICategorySide& categorySide, IAlbumSide& albumSide,
                                 LibraryModel model, IMessageBox& box, CommandHooks hooks)
    : views_(views),
      categorySide_(categorySide),
      albumSide_(albumSide),
      model_(model),
      box_(box),
      hooks_(std::move(hooks)) {}

int LibraryCommands::Ask(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons) {
  return box_.ShowMessageDlg(text, kind, buttons, 0);
}

std::string LibraryCommands::Rename(const std::string& caption, const std::string& text,
                                    const std::string& hint) {
  // Cleared first, so that without a renamer hook the result is empty, the same as after Cancel,
  // and not the name from an earlier dialog.
  NewName.clear();
  if (hooks_.renamer) NewName = hooks_.renamer(caption, text, hint);
  Call(hooks_.repaint);
  return NewName;
}

// Seeds the dialog from the stored records, lets the user choose, then has ApplyEdit write the
// choice to each key. The first tune is the model for the rest: if its key or record cannot be
// read, the whole edit is dropped, whereas an unreadable later tune is merely passed over.
void LibraryCommands::EditTitles(const std::vector<std::string>& keys) {
  if (keys.empty() || model_.store == nullptr || model_.categories == nullptr || model_.artists == nullptr)
    return;
  const TMyDB& db = model_.store->MyDB;
  int32_t key = 0;
  TTuneRec tune;
  if (!ParseTuneKey(keys.front(), key) || !db.ReadByKey(tune, key)) return;
  std::string first = Trim(tune.FirstName);
  std::string last = Trim(tune.LastName);
  std::string category = Trim(tune.CategoryName);
  TuneAdderModel dialog(*model_.categories, *model_.artists, &box_);
  if (keys.size() == 1) {
    dialog.ShowForOneTune(tune.Title, first, last, category);
  } else {
    // A value the tunes do not share is offered empty.
    for (size_t i = 1; i < keys.size(); ++i) {
      TTuneRec other;
      if (!ParseTuneKey(keys[i], key) || !db.ReadByKey(other, key)) continue;
      // Each field is compared by itself: tunes by "Carl Bach" and "Johann Bach" offer an empty
      // first name but keep "Bach". Once cleared, a field stays empty, since nothing fills it
      // again.
      if (Trim(other.FirstName) != first) first.clear();
      if (Trim(other.LastName) != last) last.clear();
      if (Trim(other.CategoryName) != category) category.clear();
    }
    dialog.ShowForTunes(static_cast<int>(keys.size()), first, last, category);
  }
  TuneChoice choice;
  const bool accepted = hooks_.tuneDialog && hooks_.tuneDialog(dialog, choice);
  Call(hooks_.repaint);
  if (!accepted) return;
  // With several tunes this is only a starting value: the keys may still be kLeaveUnchanged here,
  // and ApplyEdit replaces title, category and artist for every tune it writes.
  TuneInfo.SetTuneInfo(choice.title, std::string(), choice.categoryKey, choice.artistKey);
  {
    // The inner block ends the hourglass before the play-list window is refreshed.
    Busy busy(hooks_, false);
    ApplyEdit(keys, choice.categoryKey, choice.artistKey);
  }
  Call(hooks_.refreshProgramWindow);
}

// Expects the store, categories and artists to be present, which EditTitles has checked. A single
// tune is written with TuneInfo as SetTuneInfo left it; for several, TuneInfo is refilled from
// each tune's own record first.
void LibraryCommands::ApplyEdit(const std::vector<std::string>& keys, int32_t categoryKey,
                                int32_t artistKey) {
  TDMM2& store = *model_.store;
  // Each tune is rewritten without re-sorting; the grids are sorted and the panels counted once.
  for (const std::string& text : keys) {
    int32_t key = 0;
    if (!ParseTuneKey(text, key)) continue;
    if (keys.size() > 1) {
      TTuneRec tune;
      if (!store.MyDB.ReadByKey(tune, key)) continue;
      TuneInfo.TuneTitle = tune.Title;  // several tunes keep their titles
      // With kLeaveUnchanged a tune in category 7 is written back with 7; with a chosen key 3,
      // every tune gets 3.
      TuneInfo.TuneCatKey = categoryKey == kLeaveUnchanged ? tune.CategoryKey : categoryKey;
      TuneInfo.TuneArtistKey = artistKey == kLeaveUnchanged ? tune.ArtistKey : artistKey;
    }
    store.UpdateTune(key, TuneInfo.TuneTitle, TuneInfo.TuneCatKey, TuneInfo.TuneArtistKey, true);
    // Has to come before the next pass, because it takes the new texts from TuneInfo, which that
    // pass overwrites.
    FollowPlayingTune(key);
  }
  model_.categories->ResortGrids();
  model_.categories->UpdatePanels();
}

// Renews the player panel's texts when the tune just rewritten is the one in the player; for other
// tunes, or with either hook unset, it does nothing.
void LibraryCommands::FollowPlayingTune(int32_t key) {
  if (!hooks_.playingKey || !hooks_.playerTexts || hooks_.playingKey() != key) return;
  std::string first, last;
  model_.artists->NamesOfKey(TuneInfo.TuneArtistKey, first, last);
  hooks_.playerTexts(Trim(TuneInfo.TuneTitle), Trim(first) + " " + Trim(last),
                     model_.categories->NameOfKey(TuneInfo.TuneCatKey));
}

void LibraryCommands::Edit2Click() {
  if (!views_.DragKeys.empty()) EditTitles(views_.DragKeys);
}

void LibraryCommands::Edit1Click() {
  // The selection as it is now: a keyboard move since the last click counts.
  if (views_.CategoriesSideActive) {
    views_.UpdateCategorySelection();
    CopyStrings(views_.CatSelKeys, views_.DragKeys);
  } else {
    views_.UpdateAlbumSelection();
    CopyStrings(views_.AlbumSelKeys, views_.DragKeys);
  }
  // Raised for the album side too, and lowered afterwards whatever it was before.
  views_.FromCategories = true;
  Edit2Click();
  views_.FromCategories = false;
}

// Takes one of two routes: the category list deletes the whole batch itself, or the store deletes
// key by key. Only the second route catches exceptions here; one from the category list passes up
// to the caller, and the refresh at the end is then skipped.
void LibraryCommands::DeleteFromStore(const std::vector<std::string>& keys, bool viaCategoryList) {
  // The program drops the tunes first, so it never plays one that is gone.
  if (hooks_.removeFromProgram) {
    for (const std::string& key : keys) hooks_.removeFromProgram(key);
  }
  if (viaCategoryList) {
    if (model_.categories) model_.categories->DeleteTunes(keys);
  } else if (model_.store) {
    for (const std::string& text : keys) {
      int32_t key = 0;
      if (!ParseTuneKey(text, key)) continue;
      try {
        model_.store->DeleteTune(key);
      } catch (...) {
        // One tune that cannot be deleted does not keep the others.
      }
    }
  }
  Call(hooks_.refreshProgramWindow);
}

void LibraryCommands::Delete1Click() {
  if (!views_.FromCategories || views_.DragKeys.empty()) return;
  // A copy, so a change to DragKeys while the question is open or the deletion runs cannot alter
  // which tunes are deleted.
  const std::vector<std::string> keys = views_.DragKeys;
  std::string question;
  if (keys.size() == 1) {
    TTuneRec tune;
    int32_t key = 0;
    if (ParseTuneKey(keys.front(), key) && model_.store) model_.store->MyDB.ReadByKey(tune, key);
    question = StoredForm("Permanently delete \"" + tune.Title, kQuestionCut) +
               "\" from the database and all albums?";
  } else {
    question = "Permanently delete these " + std::to_string(keys.size()) +
               " titles from the database and all albums?";
  }
  if (Ask(question, MsgDlgType::Confirmation, Btn(mbOK) | Btn(mbCancel)) != mrOk) return;
  Call(hooks_.repaint);
  // Lives to the end of the function, so the main commands stay busy through the deletion and the
  // play-list refresh.
  Busy busy(hooks_, true);
  DeleteFromStore(keys, true);
}

// Works straight from the category selection, without DragKeys or the side flags, and deletes
// through the store.
void LibraryCommands::Titlesselected6Click() {
  const int n = views_.UpdateCategorySelection();
  if (n > 0) {
    const std::vector<std::string> keys = views_.CatSelKeys;
    const std::string question =
        "Permanently delete these " + std::to_string(n) + " titles from the database and all albums?";
    if (Ask(question, MsgDlgType::Warning, Btn(mbOK) | Btn(mbAbort)) == mrOk) {
      Call(hooks_.repaint);
      Busy busy(hooks_, false);
      DeleteFromStore(keys, false);
    }
  }
  // Runs on every path, also with nothing selected or after a refusal, and after the busy spell
  // has ended.
  views_.CategoriesChange();
}

void LibraryCommands::Delete4Click() {
  if (views_.CategoriesSideActive) {
    views_.UpdateCategorySelection();
    CopyStrings(views_.CatSelKeys, views_.DragKeys);
    // Must be set before the call: Delete1Click returns at once without it.
    views_.FromCategories = true;
    Delete1Click();
  } else {
    views_.UpdateAlbumSelection();
    CopyStrings(views_.AlbumSelKeys, views_.DragKeys);
    views_.FromAlbums = true;
    Titlesselected3Click();
  }
}

void LibraryCommands::DropOnEdit(const DropContext& atDrop) {
  // The commands below read the flags from views_, which may have changed since the drop, so the
  // state at the drop is put back first. This happens even when no command matches.
  views_.FromCategories = atDrop.fromCategories;
  views_.FromAlbums = atDrop.fromAlbums;
  switch (EditDropCommand(atDrop)) {
    case DropCommand::EditTitles:
      Edit2Click();
      break;
    case DropCommand::RenameCategory:
      Renamealbum2Click();
      break;
    case DropCommand::RenameAlbum:
      RenameCurrentAlbum();
      break;
    default:
      break;
  }
}

void LibraryCommands::DropOnDelete(const DropContext& atDrop) {
  views_.FromCategories = atDrop.fromCategories;
  views_.FromAlbums = atDrop.fromAlbums;
  // The same titles can meet two fates here: DeleteTitles removes them from the store for good,
  // RemoveFromAlbum only takes them out of the current album.
  switch (DeleteDropCommand(atDrop)) {
    case DropCommand::DeleteTitles:
      Delete1Click();
      break;
    case DropCommand::DeleteCategory:
      Deletecategory1Click();
      break;
    case DropCommand::DeleteAlbum:
      DeleteCurrentAlbum();
      break;
    case DropCommand::RemoveFromAlbum:
      Titlesselected3Click();
      break;
    default:
      break;
  }
}

}  // namespace tw
