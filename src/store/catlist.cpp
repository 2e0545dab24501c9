/*
 * Holds the category records in memory, shows them as tabs and grids through the view, and writes
 * them back to one record file. Adding and saving work only after a successful Load. Edits pass
 * through the tune store, the grids and the album rows as needed, then mark the list dirty and
 * save it. Panel statistics are cached in the records, so refreshing a panel can also make the
 * list dirty. Sorting and removing shift positions, so a category is identified by its key, and an
 * index holds only until the next such change.
 */
#include "store/catlist.h"

#include <algorithm>

#include "platform/fileio.h"
#include "platform/text.h"
#include "store/alblist.h"
#include "store/listfile.h"
#include "store/listpanel.h"
#include "store/recordfile.h"

namespace tw {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

std::string CategoryTabCaption(const std::string& name) {
  return Trim(name) + "   ";
}
std::string RenamedCategoryTabCaption(const std::string& name) {
  return "  " + name + "  ";
}
std::string CategoryTabHint(const std::string& name) {
  return "View all \"" + Trim(name) + "\" titles";
}

TCatList::TCatList(std::string appDir) : appDir_(std::move(appDir)) {}

// The old state is dropped before the file is read, so a failed load leaves an empty, unloaded
// list that Save refuses to write.
bool TCatList::Load(const std::string& baseName, std::string* error) {
  loaded_ = false;
  dirty_ = false;
  items_.clear();
  positions_.Changed();
  foundWhenLoading_ = 0;
  path_ = JoinPath(appDir_, baseName + ".dex");
  std::string why;
  std::vector<TCatRec> recs;
  switch (ReadListFile(path_, recs, why)) {
    case ListFileRead::Failed:
      SetError(error, why);
      return false;
    case ListFileRead::Missing:
      // With no file the list starts empty, but the load still fails if the empty file cannot be
      // created.
      if (!AtomicWriteFile(path_, "", &why)) {
        SetError(error, why);
        return false;
      }
      break;
    case ListFileRead::Loaded:
      break;
  }
  // Tabs follow the file's order; the list itself is kept in name order.
  for (const auto& r : recs) {
    // Without a view the entry gets a null grid, which is why grid users below test the pointer
    // first.
    ICategoryGrid* grid =
        view_ ? view_->AddCategoryTab(r.Key, CategoryTabCaption(r.Name), CategoryTabHint(r.Name)) : nullptr;
    items_.push_back(TCategory{r, grid});
  }
  foundWhenLoading_ = items_.size();
  loaded_ = true;
  SortByName();
  return true;
}

bool TCatList::Save(std::string* error) {
  if (!loaded_) {
    SetError(error, "The category list was not loaded; its file is left as it is");
    return false;
  }
  if (!dirty_) return true;
  std::vector<TCatRec> recs;
  for (const auto& c : items_) recs.push_back(c.Rec);
  // A failed write returns with dirty_ still set, so the next Save tries again.
  if (!WriteRecordFile(path_, recs, error)) return false;
  dirty_ = false;
  return true;
}

// The change stays in memory even when the save fails; the failure is kept in lastError_ and shown
// if there is a message box.
void TCatList::SaveAfterChange() {
  dirty_ = true;
  std::string why;
  if (Save(&why)) return;
  lastError_ = "Could not save the categories: " + why;
  if (box_) box_->ShowMessage(lastError_);
}

// Key positions are invalidated because the entries move. The stable sort keeps names that differ
// only in ASCII case, such as "Rock" and "rock", in their previous order.
void TCatList::SortByName() {
  positions_.Changed();
  std::stable_sort(items_.begin(), items_.end(), [](const TCategory& a, const TCategory& b) {
    return CompareIgnoreAsciiCase(a.Rec.Name, b.Rec.Name) < 0;
  });
}

int32_t TCatList::KeyOfName(const std::string& name) const {
  // The name is brought to the form records hold before comparing, so a name altered by StoredForm
  // still finds its category.
  const std::string stored = StoredForm(name, kNameLen);
  for (const auto& c : items_) {
    if (c.Rec.Name == stored) return c.Rec.Key;
  }
  return 0;
}

std::string TCatList::NameOfKey(int32_t key) const {
  const int i = IndexOfKey(key);
  return i < 0 ? std::string() : items_[static_cast<size_t>(i)].Rec.Name;
}

int32_t TCatList::MaxKey() const {
  int32_t max = 0;
  for (const auto& c : items_) max = std::max(max, c.Rec.Key);
  return max;
}

int TCatList::IndexOfKey(int32_t key) const {
  return positions_.Find(items_, key, [](const auto& entry) { return entry.Rec.Key; });
}

int TCatList::ActiveIndex() const {
  // On ALL CATEGORIES the view reports key 0, while AddCategory gives out keys from 1 up, so the
  // lookup ends in -1.
  return view_ ? IndexOfKey(view_->ActiveCategoryKey()) : -1;
}

// Both vectors run in parallel, keys as decimal text. The call sorts the list itself, so an index
// taken earlier may no longer fit.
void TCatList::GetNameList(std::vector<std::string>& names, std::vector<std::string>& keys) {
  names.clear();
  keys.clear();
  SortByName();
  for (const auto& c : items_) {
    names.push_back(c.Rec.Name);
    keys.push_back(std::to_string(c.Rec.Key));
  }
}

int32_t TCatList::AddCategory(const std::string& name) {
  if (!loaded_) return 0;
  if (const int32_t key = KeyOfName(name)) return key;
  TCatRec rec;
  // One above the highest key in use: with keys 2 and 7 the next is 8, and gaps are not filled.
  // Once 7 has been deleted, the next is 3.
  rec.Key = MaxKey() + 1;
  rec.Name = StoredForm(name, kNameLen);
  ICategoryGrid* grid =
      view_ ? view_->AddCategoryTab(rec.Key, CategoryTabCaption(rec.Name), CategoryTabHint(rec.Name))
            : nullptr;
  items_.push_back(TCategory{rec, grid});
  SaveAfterChange();
  return rec.Key;
}

ITuneGrid* TCatList::GridOfKey(int32_t key) {
  const int i = IndexOfKey(key);
  return i < 0 ? nullptr : items_[static_cast<size_t>(i)].Grid;
}

// Takes the totals from the grid's rows, not from the store, so the grid must be up to date first.
// A category without a grid counts as zero.
void TCatList::UpdatePanel(int index) {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return;
  TCategory& c = items_[static_cast<size_t>(index)];
  const TuneTotals totals = c.Grid ? c.Grid->Totals() : TuneTotals{};
  // The figures are part of the file: new ones make the next save write it.
  if (c.Rec.TitleCount != totals.TitleCount || c.Rec.TotalSeconds != totals.Seconds32() ||
      c.Rec.TotalBytes != totals.Bytes32()) {
    c.Rec.TitleCount = totals.TitleCount;
    c.Rec.TotalSeconds = totals.Seconds32();
    c.Rec.TotalBytes = totals.Bytes32();
    dirty_ = true;
  }
  if (view_) view_->SetPanelText(c.Rec.Key, PanelText(totals, view_->ThousandsSeparator()));
}

void TCatList::UpdateAllPanel() {
  if (view_) view_->SetPanelText(0, PanelText(view_->MainGrid().Totals(), view_->ThousandsSeparator()));
}

void TCatList::UpdatePanelOfKey(int32_t key) {
  UpdatePanel(IndexOfKey(key));
}

void TCatList::UpdatePanels() {
  UpdateAllPanel();
  for (size_t i = 0; i < items_.size(); ++i) UpdatePanel(static_cast<int>(i));
}

// Must be paired with EndUpdateAll, which ends the row update on the same grids.
void TCatList::BeginUpdateAll() {
  if (view_) view_->MainGrid().BeginRowsUpdate();
  for (auto& c : items_) {
    if (c.Grid) c.Grid->BeginRowsUpdate();
  }
}

// Each grid leaves its row update before it is sorted and its first row selected. Column fitting
// and the panels come last, when all grids hold their final rows.
void TCatList::EndUpdateAll() {
  if (view_) {
    ICategoryGrid& main = view_->MainGrid();
    main.EndRowsUpdate();
    main.Sort(0);
    main.SelectFirstRow();
  }
  for (auto& c : items_) {
    if (!c.Grid) continue;
    c.Grid->EndRowsUpdate();
    c.Grid->Sort(0);
    c.Grid->SelectFirstRow();
  }
  if (view_) view_->GridsLoaded();
  UpdatePanels();
}

void TCatList::ResortGrids() {
  if (view_) view_->MainGrid().Resort();
  for (auto& c : items_) {
    if (c.Grid) c.Grid->Resort();
  }
}

// Store and albums are updated even without a view; only the grid and panel work is skipped then.
void TCatList::DeleteTunes(const std::vector<std::string>& keys) {
  if (store_) store_->DeleteByKeys(keys);
  if (albums_) albums_->RemoveKeys(keys);
  if (items_.empty() || !view_) return;
  view_->MainGrid().DeleteRowsByKeySet(keys);
  UpdateAllPanel();
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].Grid) items_[i].Grid->DeleteRowsByKeySet(keys);
    UpdatePanel(static_cast<int>(i));
  }
}

void TCatList::RemoveEntry(int index) {
  // The key is read before the erase because the view needs it afterwards. The entry with its grid
  // pointer is gone by the time the view frees that grid.
  const int32_t key = items_[static_cast<size_t>(index)].Rec.Key;
  items_.erase(items_.begin() + index);
  positions_.Changed();
  if (view_) view_->RemoveCategoryTab(key);
}

void TCatList::DeleteCategory(int32_t key, const std::function<void(const std::string&)>& onDeletedKey) {
  const int index = IndexOfKey(key);
  if (index < 0) return;
  std::vector<std::string> keys;
  // The store fills keys with the deleted tunes, which then leave the all-tunes grid and the
  // albums. The category's own grid needs no row removal, since it goes with its tab.
  if (store_ && store_->DeleteCategoryTunes(key, keys) > 0) {
    if (onDeletedKey) {
      for (const auto& k : keys) onDeletedKey(k);
    }
    if (view_) {
      view_->MainGrid().DeleteRowsWithProgress(keys);
      UpdateAllPanel();
    }
    if (albums_) albums_->RemoveKeys(keys);
  }
  // The index is looked up afresh because callbacks have run since the first lookup and may have
  // moved the entry.
  RemoveEntry(IndexOfKey(key));
  SaveAfterChange();
}

void TCatList::DeleteActiveCategory(const std::function<void(const std::string&)>& onDeletedKey) {
  const int index = ActiveIndex();
  if (index < 0) return;
  DeleteCategory(items_[static_cast<size_t>(index)].Rec.Key, onDeletedKey);
  // DeleteCategory refreshes this panel only if tunes were deleted; here it is refreshed for an
  // empty category too.
  UpdateAllPanel();
}

void TCatList::RenameCategory(int32_t key, const std::string& newName) {
  const int index = IndexOfKey(key);
  // Trimmed and stored form first, so a new name that differs only in outer blanks counts as
  // unchanged. A change of case alone is a real rename, because KeyOfName compares exactly.
  const std::string name = StoredForm(Trim(newName), kNameLen);
  if (index < 0 || name == items_[static_cast<size_t>(index)].Rec.Name) return;
  if (const int32_t other = KeyOfName(name)) {
    // Merge: the tunes join the category of that name, and this one goes.
    ITuneGrid* target = GridOfKey(other);
    // The store call comes first in the condition, so the tunes are moved even without a view; the
    // view only decides whether the all-tunes grid follows.
    if (store_ && store_->MoveCategoryTunes(key, other, name, target) > 0 && view_) {
      view_->MainGrid().MoveCategoryInRows(key, other, name);
    }
    UpdatePanelOfKey(other);
    // Runs after the move, because DeleteCategory deletes whatever tunes still carry the old key.
    // It also removes the tab and saves the list.
    DeleteCategory(key);
    return;
  }
  if (store_ && store_->RenameCategoryInTunes(key, name) > 0 && view_) {
    view_->MainGrid().RenameCategoryInRows(key, name);
  }
  // The entry is not re-sorted here, so the new name takes its alphabetical place only at the next
  // SortByName.
  items_[static_cast<size_t>(index)].Rec.Name = name;
  if (view_) view_->RenameCategoryTab(key, RenamedCategoryTabCaption(name), CategoryTabHint(name));
  SaveAfterChange();
}

void TCatList::RenameActiveCategory(const std::string& newName) {
  const int index = ActiveIndex();
  if (index >= 0) RenameCategory(items_[static_cast<size_t>(index)].Rec.Key, newName);
}

bool TCatList::Prune() {
  if (items_.empty() || store_ == nullptr) return false;
  // Only use decides: a category still in use stays even with a blank name, so that its key is
  // never handed to a new category while tunes point to it.
  const size_t removed = std::erase_if(items_, [this](const TCategory& c) {
    return !store_->CategoryInUse(c.Rec.Key) && !(albums_ && albums_->CategoryInUse(c.Rec.Key));
  });
  if (removed > 0) dirty_ = true;
  // Saved also when only the figures changed, so that the file's cached statistics are right.
  if (dirty_) SaveAfterChange();
  return true;
}

}  // namespace tw
