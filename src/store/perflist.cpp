/*
 * Keeps the artist records in memory and carries them to and from one record file. Load has to
 * succeed before artists can be added or saved. After that, changes set a dirty mark, and Save
 * writes the whole list only while that mark is set. Sorting changes just the order in memory and
 * sets no mark.
 */
#include "store/perflist.h"

#include <algorithm>

#include "platform/fileio.h"
#include "platform/text.h"
#include "store/listfile.h"
#include "store/recordfile.h"

namespace tw {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

TPerfList::TPerfList(std::string appDir) : appDir_(std::move(appDir)) {}

bool TPerfList::Load(const std::string& baseName, std::string* error) {
  loaded_ = false;
  dirty_ = false;
  items_.clear();
  foundWhenLoading_ = 0;
  path_ = JoinPath(appDir_, baseName + ".dex");
  std::string why;
  std::vector<TPerfRec> recs;
  switch (ReadListFile(path_, recs, why)) {
    case ListFileRead::Failed:
      SetError(error, why);
      return false;
    case ListFileRead::Missing:
      // Counts even the empty list as unsaved, so that the next Save creates the file.
      dirty_ = true;
      break;
    case ListFileRead::Loaded:
      items_ = std::move(recs);
      break;
  }
  foundWhenLoading_ = items_.size();
  SortByLastName();
  loaded_ = true;
  return true;
}

void TPerfList::Save() {
  lastError_.clear();
  if (!loaded_) {
    lastError_ = "The artist list was not loaded; its file is left as it is";
    return;
  }
  // A failed write leaves the mark set, so the next Save tries again.
  if (dirty_ && WriteRecordFile(path_, items_, &lastError_)) dirty_ = false;
}

int32_t TPerfList::KeyOfNames(const std::string& firstName, const std::string& lastName) const {
  // The names are searched in the form the list holds them. A name too long for its field would
  // otherwise not match its own stored copy, and AddArtist would add it again.
  const std::string first = StoredForm(firstName, kNameLen);
  const std::string last = StoredForm(lastName, kNameLen);
  for (const auto& p : items_) {
    if (EqualsIgnoreAsciiCase(p.LastName, last) && EqualsIgnoreAsciiCase(p.FirstName, first)) return p.Key;
  }
  return 0;
}

int32_t TPerfList::AddArtist(const std::string& firstName, const std::string& lastName) {
  if (!loaded_) return 0;
  if (const int32_t key = KeyOfNames(firstName, lastName)) return key;
  TPerfRec rec;
  // MaxKey gives 0 for an empty list, so the first artist gets key 1 and 0 stays free to mean
  // none. With keys 2 and 7 in the list, the next is 8.
  rec.Key = MaxKey() + 1;
  rec.FirstName = StoredForm(firstName, kNameLen);
  rec.LastName = StoredForm(lastName, kNameLen);
  rec.FullName = StoredForm(MakeFullName(rec.FirstName, rec.LastName), kFullNameLen);
  items_.push_back(rec);
  dirty_ = true;
  // The key is returned even when this save fails: the artist stays in memory, still marked
  // unsaved, and the reason is in lastError_.
  Save();
  return rec.Key;
}

void TPerfList::NamesOfKey(int32_t key, std::string& firstName, std::string& lastName) const {
  firstName.clear();
  lastName.clear();
  for (const auto& p : items_) {
    if (p.Key == key) {
      firstName = p.FirstName;
      lastName = p.LastName;
      return;
    }
  }
}

int32_t TPerfList::MaxKey() const {
  int32_t max = 0;
  for (const auto& p : items_) max = std::max(max, p.Key);
  return max;
}

void TPerfList::SortByLastName() {
  // Stable, so artists with equal last names keep their order among themselves.
  std::stable_sort(items_.begin(), items_.end(), [](const TPerfRec& a, const TPerfRec& b) {
    return CompareIgnoreAsciiCase(a.LastName, b.LastName) < 0;
  });
}

void TPerfList::GetNameLists(std::vector<std::string>& firstNames, std::vector<std::string>& lastNames,
                             std::vector<std::string>& keys) {
  firstNames.clear();
  lastNames.clear();
  keys.clear();
  SortByLastName();
  for (const auto& p : items_) {
    firstNames.push_back(p.FirstName);
    lastNames.push_back(p.LastName);
    keys.push_back(std::to_string(p.Key));
  }
}

// True means that the list was checked, not that an artist was dropped or that the save succeeded.
bool TPerfList::Prune() {
  if (items_.empty() || store_ == nullptr) return false;
  // Only use decides: an artist a live tune still names stays even with blank names, so that its
  // key is never handed to a new artist while tunes point to it.
  const size_t removed =
      std::erase_if(items_, [this](const TPerfRec& p) { return !store_->ArtistInUse(p.Key); });
  if (removed > 0) dirty_ = true;
  Save();
  return true;
}

}  // namespace tw
