/*
 * Keeps the albums and their track rows in memory, stores them in two record files and tells an
 * optional view about changes. Load reads both files and hands each track row to its album by key.
 * The editing methods change the rows, notify the view, bring the figures up to date where tracks
 * came or went, and finish with SaveAfterChange, which writes at once. Saving also sorts the
 * albums by name, so an index or pointer into albums_ must not be used after it; keys stay valid.
 * positions_ has to be told through Changed() when albums move or go.
 */
#include "store/alblist.h"

#include <algorithm>
#include <set>

#include "platform/fileio.h"
#include "platform/text.h"
#include "store/listfile.h"
#include "store/recordfile.h"

namespace tw {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

TTuneRec AlbumRowOf(const TTuneRec& tune, int32_t albumKey) {
  // Each text in its stored form, so a row compares equal to itself read back from the file.
  TTuneRec row;
  row.FileType = StoredForm(tune.FileType, kFileTypeLen);
  row.AlbumKey = albumKey;
  row.CategoryKey = tune.CategoryKey;
  row.ArtistKey = tune.ArtistKey;
  row.TuneKey = tune.TuneKey;
  row.Seconds = tune.Seconds;
  row.FileSize = tune.FileSize;
  row.Crc = tune.Crc;
  row.DurationText = StoredForm(tune.DurationText, kDurationTextLen);
  row.CategoryName = StoredForm(tune.CategoryName, kNameLen);
  row.LastName = StoredForm(tune.LastName, kNameLen);
  row.FirstName = StoredForm(tune.FirstName, kNameLen);
  // Made from the two stored names above, not copied from the tune, so the row's full name agrees
  // with its parts.
  row.FullName = StoredForm(MakeFullName(row.FirstName, row.LastName), kFullNameLen);
  row.Title = StoredForm(tune.Title, kTitleLen);
  row.DateObtained = tune.DateObtained;
  return row;
}

std::string AlbumTabCaption(const std::string& name) {
  return Trim(name) + "     ";
}
std::string RenamedAlbumTabCaption(const std::string& name) {
  return "  " + name + "       ";
}

TAlbList::TAlbList(std::string appDir) : appDir_(std::move(appDir)) {}

// Clears everything first, so a failed load leaves an empty list with loaded_ false, and Save then
// refuses to overwrite files that could not be read. A missing album file is no failure: it gives
// an empty list, and the track file is not looked at.
bool TAlbList::Load(const std::string& baseName, std::string* error) {
  loaded_ = false;
  dirty_ = false;
  albums_.clear();
  positions_.Changed();
  foundWhenLoading_ = 0;
  albumPath_ = JoinPath(appDir_, baseName + "_A.dex");
  trackPath_ = JoinPath(appDir_, baseName + "_AT.dex");
  std::string why;
  std::vector<TAlbRec> recs;
  const ListFileRead albums = ReadListFile(albumPath_, recs, why);
  if (albums == ListFileRead::Failed) {
    SetError(error, why);
    return false;
  }
  std::vector<TTuneRec> tracks;
  if (albums == ListFileRead::Loaded && ReadTrackFile(trackPath_, tracks, why) == ListFileRead::Failed) {
    SetError(error, why);
    return false;
  }
  for (auto& r : recs) {
    albums_.push_back(TAlbum{r, {}});
    if (view_) view_->AlbumAdded(r.Key);
  }
  foundWhenLoading_ = albums_.size();
  loaded_ = true;
  // Assigned before the rows are distributed, because UpdatePanel may raise the flag for stale
  // figures and that must not be lost. A missing album file counts as a change, so the next save
  // creates it.
  dirty_ = albums == ListFileRead::Missing;
  if (!tracks.empty()) {
    DistributeRows(tracks);
  } else {
    // The panels keep their first caption, but the file must not go on claiming tracks.
    for (auto& a : albums_) {
      // Albums already at zero are passed over, so loading empty albums alone causes no rewrite.
      if (a.Rec.TitleCount == 0 && a.Rec.TotalSeconds == 0 && a.Rec.TotalBytes == 0) continue;
      a.Rec.TitleCount = a.Rec.TotalSeconds = a.Rec.TotalBytes = 0;
      dirty_ = true;
    }
  }
  return true;
}

// Rows keep their file order within each album. The second loop visits albums without rows too, so
// figures left over in the file are reset to zero.
void TAlbList::DistributeRows(std::vector<TTuneRec>& tracks) {
  for (const auto& t : tracks) {
    // A row of an album that no longer exists is dropped.
    if (TAlbum* a = Find(t.AlbumKey)) a->Tracks.push_back(AlbumRowOf(t, t.AlbumKey));
  }
  for (size_t i = 0; i < albums_.size(); ++i) {
    if (view_) view_->TracksReset(albums_[i].Rec.Key);
    UpdatePanel(static_cast<int>(i));
  }
}

bool TAlbList::Save(std::string* error) {
  if (!loaded_) {
    SetError(error, "The album list was not loaded; the album files are left as they are");
    return false;
  }
  // Sorting comes before the dirty check, so even a save that writes nothing can change the album
  // order.
  SortByName();
  if (!dirty_) return true;
  std::vector<TAlbRec> recs;
  std::vector<TTuneRec> tracks;
  for (const auto& a : albums_) {
    recs.push_back(a.Rec);
    tracks.insert(tracks.end(), a.Tracks.begin(), a.Tracks.end());
  }
  // Tracks first: a crash between the two writes then leaves at worst an emptied album behind, never
  // tracks under an album key that the album file no longer has (those are dropped at load).
  if (!WriteRecordFile(trackPath_, tracks, error) || !WriteRecordFile(albumPath_, recs, error)) return false;
  // Reached only when both writes succeeded; after a failure the flag stays set and a later save
  // tries again.
  dirty_ = false;
  return true;
}

void TAlbList::SortByName() {
  positions_.Changed();
  // Stable, so names that differ only in ASCII case keep their order from one save to the next.
  std::stable_sort(albums_.begin(), albums_.end(), [](const TAlbum& a, const TAlbum& b) {
    return CompareIgnoreAsciiCase(a.Rec.Name, b.Rec.Name) < 0;
  });
}

int32_t TAlbList::KeyOfName(const std::string& name) const {
  // The name is compared in its stored form, so one too long for the field still matches the album
  // it was stored as. The result 0 means no such album.
  const std::string stored = StoredForm(name, kNameLen);
  for (const auto& a : albums_) {
    if (EqualsIgnoreAsciiCase(a.Rec.Name, stored)) return a.Rec.Key;
  }
  return 0;
}

// An empty list gives 0, so the first album gets key 1. With keys 3 and 7 the next album gets 8;
// once 7 is deleted, the next gets 4.
int32_t TAlbList::MaxKey() const {
  int32_t max = 0;
  for (const auto& a : albums_) max = std::max(max, a.Rec.Key);
  return max;
}

int TAlbList::IndexOfKey(int32_t key) const {
  return positions_.Find(albums_, key, [](const auto& entry) { return entry.Rec.Key; });
}

const TAlbum* TAlbList::AlbumOfKey(int32_t key) const {
  const int i = IndexOfKey(key);
  return i < 0 ? nullptr : &albums_[static_cast<size_t>(i)];
}

// The cast only removes the const that AlbumOfKey adds. The pointer holds until albums_ grows,
// shrinks or is sorted, which includes any save.
TAlbum* TAlbList::Find(int32_t key) {
  return const_cast<TAlbum*>(AlbumOfKey(key));
}

// Returns the key of the new album, or of an existing one whose name differs at most in ASCII
// case, so " Blues " finds "blues". The result is 0 only when the list is not loaded; a failed
// save is reported, but the album stays and its key is returned.
int32_t TAlbList::AddAlbum(const std::string& name) {
  if (!loaded_) return 0;
  const std::string trimmed = StoredForm(Trim(name), kNameLen);
  if (const int32_t key = KeyOfName(trimmed)) return key;
  TAlbum album;
  album.Rec.Key = MaxKey() + 1;
  album.Rec.Name = trimmed;
  albums_.push_back(album);
  if (view_) view_->AlbumAdded(album.Rec.Key);
  SaveAfterChange();
  // Read from the local copy, since the save has sorted albums_ and the new album need not be last
  // any more.
  return album.Rec.Key;
}

void TAlbList::DeleteAlbum(int32_t key) {
  const int i = IndexOfKey(key);
  if (i < 0) return;
  albums_.erase(albums_.begin() + i);
  // Comes before the view is told, so a lookup the view makes in its handler does not use the old
  // positions.
  positions_.Changed();
  if (view_) view_->AlbumDeleted(key);
  SaveAfterChange();
}

// Renames an album, or merges it into another one that already has the new name. The search leaves
// out the album itself, so changing "jazz" to "Jazz" is a plain rename.
void TAlbList::RenameAlbum(int32_t key, const std::string& newName) {
  TAlbum* album = Find(key);
  const std::string name = StoredForm(Trim(newName), kNameLen);
  if (album == nullptr || name == album->Rec.Name) return;
  TAlbum* other = nullptr;
  for (auto& a : albums_) {
    if (a.Rec.Key != key && EqualsIgnoreAsciiCase(a.Rec.Name, name)) {
      other = &a;
      break;
    }
  }
  if (other == nullptr) {
    album->Rec.Name = name;
    if (view_) view_->AlbumRenamed(key);
    SaveAfterChange();
    return;
  }
  // Merge: the tracks join the other album whole, every field kept, and this album goes.
  const size_t at = other->Tracks.size();
  // Each row is copied and given the other album's key, because the track file holds all albums'
  // rows together and Load finds the album by that key.
  for (TTuneRec t : album->Tracks) {
    t.AlbumKey = other->Rec.Key;
    other->Tracks.push_back(t);
  }
  // Copied before the erase, which may shift the other album and leave the pointer on the wrong
  // element.
  const int32_t otherKey = other->Rec.Key;
  const size_t added = other->Tracks.size() - at;
  if (added > 0 && view_) view_->TracksInserted(otherKey, at, added, false);
  UpdatePanel(IndexOfKey(otherKey));
  albums_.erase(albums_.begin() + IndexOfKey(key));
  positions_.Changed();
  if (view_) view_->AlbumDeleted(key);
  SaveAfterChange();
}

// Inserts the tunes in the order given. A key list that does not parse refuses the whole drop,
// while a tune the store cannot read is just left out. Tunes already in the album are not
// filtered, so one can appear twice.
DropResult TAlbList::DropTunes(int32_t albumKey, const std::vector<std::string>& keyTexts,
                               std::optional<size_t> beforeTrack) {
  if (keyTexts.empty()) return DropResult::Done;
  TAlbum* album = Find(albumKey);
  if (album == nullptr) {
    Report("Targetted album not found");
    return DropResult::NoAlbum;
  }
  std::vector<int32_t> keys;
  if (store_ == nullptr || !ParseKeyTexts(keyTexts, keys)) return DropResult::Refused;
  std::vector<TTuneRec> rows;
  for (const int32_t k : keys) {
    TTuneRec tune;
    if (store_->ReadByKey(tune, k)) rows.push_back(AlbumRowOf(tune, albumKey));
  }
  if (rows.empty()) return DropResult::Done;
  // With 5 tracks, beforeTrack 2 inserts ahead of the third track; 5 or more, or no value,
  // appends.
  const bool append = !beforeTrack || *beforeTrack >= album->Tracks.size();
  const size_t at = append ? album->Tracks.size() : *beforeTrack;
  album->Tracks.insert(album->Tracks.begin() + static_cast<std::ptrdiff_t>(at), rows.begin(), rows.end());
  if (view_) view_->TracksInserted(albumKey, at, rows.size(), !append);
  Changed(IndexOfKey(albumKey));
  return DropResult::Done;
}

// The rows must be ascending, unique and in range. Erasing runs from the back: for rows 1 and 3, 3
// goes first, so 1 still names the right track. Saving is left to the caller.
void TAlbList::EraseTracks(int index, const std::vector<size_t>& rowsAscending) {
  TAlbum& a = albums_[static_cast<size_t>(index)];
  for (auto it = rowsAscending.rbegin(); it != rowsAscending.rend(); ++it) {
    a.Tracks.erase(a.Tracks.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  if (view_) view_->TracksRemoved(a.Rec.Key, rowsAscending);
  UpdatePanel(index);
}

void TAlbList::RemoveKeys(const std::vector<std::string>& keys) {
  if (keys.empty() || albums_.empty()) return;
  std::set<int32_t> gone;
  for (const auto& text : keys) {
    int32_t k = 0;
    if (ParseKeyText(text, k)) gone.insert(k);
  }
  bool changed = false;
  for (size_t i = 0; i < albums_.size(); ++i) {
    std::vector<size_t> rows;
    const auto& tracks = albums_[i].Tracks;
    for (size_t r = 0; r < tracks.size(); ++r) {
      if (gone.count(tracks[r].TuneKey)) rows.push_back(r);
    }
    if (rows.empty()) continue;
    EraseTracks(static_cast<int>(i), rows);
    changed = true;
  }
  // Saved once, after the loop: a save inside it would sort albums_ under the running index, and
  // albums could be skipped.
  if (changed) SaveAfterChange();
}

void TAlbList::RemoveTracks(int32_t albumKey, const std::vector<size_t>& rows) {
  const int i = IndexOfKey(albumKey);
  if (i < 0) return;
  // The set sorts the rows and drops duplicates, and the range check drops the rest, which gives
  // EraseTracks the form it needs.
  std::set<size_t> unique;
  for (const size_t r : rows) {
    if (r < albums_[static_cast<size_t>(i)].Tracks.size()) unique.insert(r);
  }
  if (unique.empty()) return;
  EraseTracks(i, std::vector<size_t>(unique.begin(), unique.end()));
  SaveAfterChange();
}

// Each entry of newOrder is the old row of the track that goes to that place: 2, 0, 1 turns A B C
// into C A B. The new list is built aside, so an order with a repeated or too large row returns
// with the album unchanged. The figures do not depend on the order and are not recounted.
void TAlbList::ReorderTracks(int32_t albumKey, const std::vector<size_t>& newOrder) {
  TAlbum* album = Find(albumKey);
  if (album == nullptr || newOrder.size() != album->Tracks.size()) return;
  std::vector<bool> seen(newOrder.size(), false);
  std::vector<TTuneRec> tracks;
  for (const size_t r : newOrder) {
    if (r >= seen.size() || seen[r]) return;  // not a reordering of these tracks
    seen[r] = true;
    tracks.push_back(album->Tracks[r]);
  }
  if (tracks == album->Tracks) return;
  album->Tracks = std::move(tracks);
  if (view_) view_->TracksReset(albumKey);
  SaveAfterChange();
}

void TAlbList::UpdateTuneRows(const TTuneRec& tune) {
  bool changed = false;
  for (size_t i = 0; i < albums_.size(); ++i) {
    TAlbum& a = albums_[i];
    const TTuneRec row = AlbumRowOf(tune, a.Rec.Key);
    std::vector<size_t> rows;
    for (size_t r = 0; r < a.Tracks.size(); ++r) {
      if (a.Tracks[r].TuneKey != tune.TuneKey) continue;
      rows.push_back(r);
      // Works as a test for real changes because both sides are in stored form; without a
      // difference the files are not written.
      if (a.Tracks[r] != row) changed = true;
      a.Tracks[r] = row;
    }
    if (rows.empty()) continue;
    if (view_) view_->TracksRefilled(a.Rec.Key, rows);
    UpdatePanel(static_cast<int>(i));
  }
  if (changed) SaveAfterChange();
}

TuneTotals TAlbList::Totals(int32_t albumKey) const {
  TuneTotals totals;
  if (const TAlbum* a = AlbumOfKey(albumKey)) {
    for (const auto& t : a->Tracks) totals.Add(t);
  }
  return totals;
}

void TAlbList::UpdatePanel(int index) {
  // Also catches the -1 that IndexOfKey gives for an unknown album.
  if (index < 0 || static_cast<size_t>(index) >= albums_.size()) return;
  TAlbRec& rec = albums_[static_cast<size_t>(index)].Rec;
  const TuneTotals totals = Totals(rec.Key);
  // The figures are part of the file: figures read stale from it make the next save write it.
  if (rec.TitleCount != totals.TitleCount || rec.TotalSeconds != totals.Seconds32() ||
      rec.TotalBytes != totals.Bytes32()) {
    rec.TitleCount = totals.TitleCount;
    rec.TotalSeconds = totals.Seconds32();
    rec.TotalBytes = totals.Bytes32();
    dirty_ = true;
  }
  if (view_) view_->TotalsChanged(rec.Key);
}

std::string TAlbList::PanelText(int32_t albumKey, std::string_view thousandsSep) const {
  // The tw:: is needed: the plain name would find this member function instead of the free one.
  return tw::PanelText(Totals(albumKey), thousandsSep);
}

std::string TAlbList::ItemTitlesText(int32_t albumKey) const {
  return std::to_string(Totals(albumKey).TitleCount);
}

std::string TAlbList::ItemDurationText(int32_t albumKey) const {
  return TotalDurationText(Totals(albumKey).TotalSeconds);
}

bool TAlbList::CategoryInUse(int32_t categoryKey) const {
  for (const auto& a : albums_) {
    for (const auto& t : a.Tracks) {
      if (t.CategoryKey == categoryKey) return true;
    }
  }
  return false;
}

std::vector<std::string> TAlbList::KeysOfAlbum(int32_t albumKey) const {
  std::vector<std::string> keys;
  if (const TAlbum* a = AlbumOfKey(albumKey)) {
    for (const auto& t : a->Tracks) keys.push_back(std::to_string(t.TuneKey));
  }
  return keys;
}

std::vector<std::string> TAlbList::GetAllAlbumKeys() const {
  std::vector<std::string> keys;
  for (const auto& a : albums_) {
    for (const auto& t : a.Tracks) keys.push_back(std::to_string(t.TuneKey));
  }
  return keys;
}

void TAlbList::Changed(int index) {
  UpdatePanel(index);
  SaveAfterChange();
}

// Sets the flag first, as Save writes nothing without it. If writing fails, the change stays in
// memory and the flag stays set, so the next change tries the files again.
void TAlbList::SaveAfterChange() {
  dirty_ = true;
  std::string why;
  if (!Save(&why)) Report("Could not save the albums: " + why);
}

void TAlbList::Report(const std::string& text) {
  lastError_ = text;
  if (box_) box_->ShowMessage(text);
}

// On the page of all albums the first selected item counts as current, otherwise the album of the
// active tab. The result is -1 when there is none.
int CurrentIndex(const TAlbList& list, const AlbumSideState& state) {
  if (list.Albums().empty()) return -1;
  if (!state.onAllAlbums) return list.IndexOfKey(state.activeAlbumKey);
  return state.selectedItemKeys.empty() ? -1 : list.IndexOfKey(state.selectedItemKeys.front());
}

std::string SelectedAlbumName(const TAlbList& list, const AlbumSideState& state) {
  const int i = CurrentIndex(list, state);
  if (i < 0) return {};
  return StoredForm(Trim(list.Albums()[static_cast<size_t>(i)].Rec.Name), 25);
}

std::vector<std::string> GetSelectedKeys(const TAlbList& list, const AlbumSideState& state) {
  std::vector<std::string> keys;
  if (state.onAllAlbums && !state.selectedItemKeys.empty()) {
    // Whole albums, in list order whatever the order of selection.
    for (const auto& a : list.Albums()) {
      const auto& sel = state.selectedItemKeys;
      if (std::find(sel.begin(), sel.end(), a.Rec.Key) == sel.end()) continue;
      for (const auto& t : a.Tracks) keys.push_back(std::to_string(t.TuneKey));
    }
    return keys;
  }
  // All albums showing but none selected gives no keys; the active album is not used in its place.
  if (state.onAllAlbums) return keys;
  const TAlbum* album = list.AlbumOfKey(state.activeAlbumKey);
  if (album == nullptr) return keys;
  // Single tracks follow the order of selectedRows, and rows past the end are skipped.
  for (const size_t r : state.selectedRows) {
    if (r < album->Tracks.size()) keys.push_back(std::to_string(album->Tracks[r].TuneKey));
  }
  return keys;
}

// On an album's own page this is the whole album, whatever rows are selected. On the page of all
// albums it is every selected album, but nothing if the first selected one no longer exists.
std::vector<std::string> GetCurrentAlbumKeys(const TAlbList& list, const AlbumSideState& state) {
  if (CurrentIndex(list, state) < 0) return {};
  if (!state.onAllAlbums) return list.KeysOfAlbum(state.activeAlbumKey);
  return GetSelectedKeys(list, state);
}

}  // namespace tw
