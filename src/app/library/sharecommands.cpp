/*
 * Runs the mail, save and archive commands from one table that ties a menu name and a pop-up name
 * to a kind and a source of titles. Run looks up the name and branches on the source; the branch
 * gathers the tune keys, asks first where it has to, and ends in Act, which calls the action for
 * the kind. Some sources use the selection lists as LibraryViews last left them, so those must be
 * current before Run is called. Drop skips the table and takes its keys from the caller.
 */
#include "app/library/sharecommands.h"

#include "grid/mygrid.h"
#include "store/alblist.h"

namespace tw {

namespace {

// Says where a command gets its keys. FirstTitle and Titles depend on which side is active; the
// others are tied to one side.
enum class Source {
  AlbumTitles,
  Album,
  AllAlbums,
  CategoryTitles,
  ActiveCategory,
  AllCategories,
  FirstTitle,
  Titles
};

struct Entry {
  ShareCommand command;
  Source source;
};

// The single place that links names to work: a new command needs a row here, and a new source also
// a case in Run. The names must match the menu entries exactly, since Run compares them as text.
const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = {
      {{"Titlesselected1", "Titlesselected20", ShareKind::Mail}, Source::AlbumTitles},
      {{"Albumselected1", "Albumselected8", ShareKind::Mail}, Source::Album},
      {{"Allalbums2", "Allalbums9", ShareKind::Mail}, Source::AllAlbums},
      {{"Titlesselected2", "Titlesselected22", ShareKind::Save}, Source::AlbumTitles},
      {{"Albumselected2", "Albumselected10", ShareKind::Save}, Source::Album},
      {{"Allalbums3", "Allalbums11", ShareKind::Save}, Source::AllAlbums},
      {{"Titlesselected9", "Titlesselected21", ShareKind::Archive}, Source::AlbumTitles},
      {{"Albumsselected1", "Albumselected9", ShareKind::Archive}, Source::Album},
      {{"Allalbums6", "Allalbums10", ShareKind::Archive}, Source::AllAlbums},
      {{"Titlesselected4", "Titlesselected14", ShareKind::Mail}, Source::CategoryTitles},
      {{"Category2", "Activecategory6", ShareKind::Mail}, Source::ActiveCategory},
      {{"Allcategories1", "Allcategories7", ShareKind::Mail}, Source::AllCategories},
      {{"Titlesselected5", "Titlesselected16", ShareKind::Save}, Source::CategoryTitles},
      {{"Categoryselected2", "Activecategory8", ShareKind::Save}, Source::ActiveCategory},
      {{"Allcategories2", "Allcategories9", ShareKind::Save}, Source::AllCategories},
      {{"Titlesselected10", "Titlesselected15", ShareKind::Archive}, Source::CategoryTitles},
      {{"Activecategory3", "Activecategory7", ShareKind::Archive}, Source::ActiveCategory},
      {{"Allcategories4", "Allcategories8", ShareKind::Archive}, Source::AllCategories},
      {{"Save1", "Savetodisk3", ShareKind::Save}, Source::FirstTitle},
      {{"Mail3", "Mail4", ShareKind::Mail}, Source::Titles},
  };
  return table;
}

}  // namespace

// Built from Table on the first call and kept, so the returned reference stays valid and the order
// is that of the table.
const std::vector<ShareCommand>& ShareMenuCommands() {
  static const std::vector<ShareCommand> commands = [] {
    std::vector<ShareCommand> out;
    for (const Entry& e : Table()) out.push_back(e.command);
    return out;
  }();
  return commands;
}

ShareCommands::ShareCommands(LibraryViews& views, ICategorySide& categories, IAlbumSide& albums,
                             const TAlbList& albumList, TMyStringGrid& mainGrid, IMessageBox& box,
                             ShareActions actions)
    : views_(views),
      categories_(categories),
      albums_(albums),
      albumList_(albumList),
      mainGrid_(mainGrid),
      box_(box),
      actions_(std::move(actions)) {}

void ShareCommands::Act(ShareKind kind, const std::vector<std::string>& keys) {
  const auto& action = kind == ShareKind::Mail   ? actions_.mail
                       : kind == ShareKind::Save ? actions_.save
                                                 : actions_.archive;
  // An action that was not supplied makes the command do nothing.
  if (action) action(keys);
}

// The result says whether the name is in the table, not whether anything was done: a known command
// with an empty selection still returns true.
bool ShareCommands::Run(const std::string& entryName) {
  for (const Entry& e : Table()) {
    if (entryName != e.command.menuName && entryName != e.command.popupName) continue;
    const ShareKind kind = e.command.kind;
    switch (e.source) {
      case Source::AlbumTitles:
        TitlesSelected(kind, true);
        break;
      case Source::CategoryTitles:
        TitlesSelected(kind, false);
        break;
      case Source::Album:
        AlbumSelected(kind);
        break;
      case Source::AllAlbums:
        AllAlbums(kind);
        break;
      case Source::ActiveCategory:
        ActiveCategory(kind);
        break;
      case Source::AllCategories:
        AllCategories(kind);
        break;
      case Source::FirstTitle: {
        const std::vector<std::string>& list =
            views_.CategoriesSideActive ? views_.CatSelKeys : views_.AlbumSelKeys;
        // Takes one title even when several are selected: with "12" and "40" in the list, just
        // "12" is passed on.
        if (!list.empty()) Act(kind, {list.front()});
        break;
      }
      case Source::Titles: {
        // A copy: the mail window keeps its own list while the selection moves on.
        const std::vector<std::string> copy =
            views_.CategoriesSideActive ? views_.CatSelKeys : views_.AlbumSelKeys;
        // No test for an empty list, unlike TitlesSelected, so the action is called even with
        // nothing selected.
        Act(kind, copy);
        break;
      }
    }
    return true;
  }
  return false;
}

void ShareCommands::TitlesSelected(ShareKind kind, bool albums) {
  // A copy, so the action's keys stay the same if the selection lists change while it runs.
  const std::vector<std::string> keys = albums ? views_.AlbumSelKeys : views_.CatSelKeys;
  if (!keys.empty()) Act(kind, keys);
}

void ShareCommands::AlbumSelected(ShareKind kind) {
  // Every command of this name takes the whole album, the save included.
  views_.DragKeys = GetCurrentAlbumKeys(albumList_, albums_.State());
  // Copied because DragKeys is shared with the drag handlers and may be refilled while the action
  // runs.
  const std::vector<std::string> keys = views_.DragKeys;
  if (kind == ShareKind::Save && keys.empty()) return;
  Act(kind, keys);  // an empty album: an empty mail, or the archive's own message
  if (kind == ShareKind::Archive) views_.DragKeys.clear();
}

void ShareCommands::AllAlbums(ShareKind kind) {
  if (albums_.ItemCount() == 0) return;
  const std::vector<std::string> keys = albumList_.GetAllAlbumKeys();
  // Albums can exist without holding titles, so the count of albums above is not enough.
  if (keys.empty()) return;
  const std::string n = std::to_string(keys.size());
  // Mail and save ask first with the number of titles; an archive goes ahead without a question
  // here.
  if (kind == ShareKind::Mail) {
    if (actions_.beep) actions_.beep();
    if (box_.ShowMessageDlg("Are you sure you want to mail " + n + " title(s)?", MsgDlgType::Warning,
                            Btn(mbOK) | Btn(mbCancel), 0) != mrOk)
      return;
  } else if (kind == ShareKind::Save) {
    if (box_.ShowMessageDlg("Are you sure you want to save " + n + " titles to disk?", MsgDlgType::Warning,
                            Btn(mbOK) | Btn(mbCancel), 0) != mrOk)
      return;
  }
  Act(kind, keys);
}

void ShareCommands::ActiveCategory(ShareKind kind) {
  if (categories_.ActivePageIndex() == 0) return;
  // GetCategoryTitleKeys fills the list from the grid only while this flag is set. It is lowered
  // again straight afterwards, so the command does not look like a drag under way.
  views_.FromCategories = true;
  views_.GetCategoryTitleKeys(views_.DragKeys, true);
  views_.FromCategories = false;
  const std::vector<std::string> keys = views_.DragKeys;
  if (!keys.empty()) Act(kind, keys);
}

int ShareCommands::GetAllTitleKeys(std::vector<std::string>& keys) const {
  return mainGrid_.GetAllKeys(keys);
}

// Collects into a local list, so DragKeys and the selection lists stay as they were. Only a save
// asks for confirmation.
void ShareCommands::AllCategories(ShareKind kind) {
  std::vector<std::string> keys;
  if (GetAllTitleKeys(keys) == 0) return;
  if (kind == ShareKind::Save) {
    if (actions_.beep) actions_.beep();
    if (box_.ShowMessageDlg(
            "Are you sure you want to save " + std::to_string(keys.size()) + " title(s) to disk?",
            MsgDlgType::Warning, Btn(mbYes) | Btn(mbCancel), 0) != mrYes)
      return;
  }
  Act(kind, keys);
}

// Works from the context and keys handed in, not from the current flags, which a mouse release may
// have cleared by now. A drop from neither side is ignored.
void ShareCommands::Drop(ShareKind kind, const DropContext& atDrop, const std::vector<std::string>& keys) {
  if (keys.empty() || !(atDrop.fromCategories || atDrop.fromAlbums)) return;
  Act(kind, keys);
}

}  // namespace tw
