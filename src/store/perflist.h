#pragma once
// TPerfList: the artists of "Artists.dex". Artists have no window of their own; the dialogs take the
// name lists for their choice boxes.
#include <cstdint>
#include <string>
#include <vector>

#include "store/liststore.h"
#include "store/records.h"
#include "store/storeviews.h"

namespace tw {

class TPerfList : public IArtistList {
 public:
  explicit TPerfList(std::string appDir);
  // Freeing writes nothing: the owner saves explicitly.
  ~TPerfList() override = default;
  TPerfList(const TPerfList&) = delete;
  TPerfList& operator=(const TPerfList&) = delete;

  // A missing file gives an empty list (written at the first save). A damaged or unreadable file is
  // refused: false with the reason, and the list stays unloaded so nothing ever writes over it.
  bool Load(const std::string& baseName, std::string* error = nullptr);
  bool Loaded() const override { return loaded_; }
  // Writes the list in its order, atomically, when it differs from the file (a change since the last
  // save, or no file yet); an unloaded list writes nothing. A failure is kept in LastError().
  void Save() override;

  // The existing key for the two names (ASCII case ignored), else a new artist, saved at once.
  // 0 when the list is not loaded.
  int32_t AddArtist(const std::string& firstName, const std::string& lastName);
  int32_t KeyOfNames(const std::string& firstName, const std::string& lastName) const;
  // Both names empty when there is no such artist.
  void NamesOfKey(int32_t key, std::string& firstName, std::string& lastName) const override;
  int32_t MaxKey() const;
  // Sorts the list by last name, then gives first names, last names and keys (decimal) side by side.
  void GetNameLists(std::vector<std::string>& firstNames, std::vector<std::string>& lastNames,
                    std::vector<std::string>& keys);
  void SortByLastName();

  void SetStore(const IListStore* store) { store_ = store; }
  // Drops every artist that no live tune uses and saves; an artist in use stays even with blank
  // names. False, doing nothing, without a store or with an empty list.
  bool Prune() override;

  const std::vector<TPerfRec>& Items() const { return items_; }
  size_t RecordsFoundWhenLoading() const { return foundWhenLoading_; }
  const std::string& FileName() const { return path_; }
  const std::string& LastError() const { return lastError_; }

 private:
  std::string appDir_;
  std::string path_;
  std::vector<TPerfRec> items_;
  size_t foundWhenLoading_ = 0;
  bool loaded_ = false;
  bool dirty_ = false;  // the file does not hold the list
  const IListStore* store_ = nullptr;
  std::string lastError_;
};

}  // namespace tw
