#pragma once
// What the category, album and artist lists ask of the tune store. The lists reach the store through
// this seam, so they can be tested against a small fake; StoreOfLists adapts the real TMyDB.
#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"
#include "store/storeviews.h"

namespace tw {

class TMyDB;

class IListStore {
 public:
  virtual ~IListStore() = default;

  virtual bool CategoryInUse(int32_t categoryKey) const = 0;
  virtual bool ArtistInUse(int32_t artistKey) const = 0;
  // The live tune with this key; false when there is none.
  virtual bool ReadByKey(TTuneRec& rec, int32_t key) const = 0;

  // Deletes every live tune of the category (their rows leave the main grid); keys (decimal) in
  // slot order.
  virtual int32_t DeleteCategoryTunes(int32_t categoryKey, std::vector<std::string>& keys) = 0;
  // Gives the live tunes of one category another category's key and name and appends their rows to
  // the target grid; the number moved.
  virtual int32_t MoveCategoryTunes(int32_t oldKey, int32_t newKey, const std::string& newName,
                                    ITuneGrid* targetGrid) = 0;
  // Writes a new name into the category's live tunes; the number changed.
  virtual int32_t RenameCategoryInTunes(int32_t categoryKey, const std::string& newName) = 0;
  // Marks the tunes deleted without touching any view.
  virtual void DeleteByKeys(const std::vector<std::string>& keys) = 0;
};

class StoreOfLists : public IListStore {
 public:
  explicit StoreOfLists(TMyDB& db) : db_(db) {}
  bool CategoryInUse(int32_t categoryKey) const override;
  bool ArtistInUse(int32_t artistKey) const override;
  bool ReadByKey(TTuneRec& rec, int32_t key) const override;
  int32_t DeleteCategoryTunes(int32_t categoryKey, std::vector<std::string>& keys) override;
  int32_t MoveCategoryTunes(int32_t oldKey, int32_t newKey, const std::string& newName,
                            ITuneGrid* targetGrid) override;
  int32_t RenameCategoryInTunes(int32_t categoryKey, const std::string& newName) override;
  void DeleteByKeys(const std::vector<std::string>& keys) override;

 private:
  TMyDB& db_;
};

}  // namespace tw
