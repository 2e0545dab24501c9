/*
 * Passes each request of the lists on to the tune store with its arguments unchanged and returns
 * the store's own result. Nothing is checked or remembered here, so the store alone decides what
 * an operation does. Only a reference to it is held, so the store must outlive this object.
 */
#include "store/liststore.h"

#include "store/tmydb.h"

namespace tw {

bool StoreOfLists::CategoryInUse(int32_t categoryKey) const {
  return db_.CategoryInUse(categoryKey);
}
bool StoreOfLists::ArtistInUse(int32_t artistKey) const {
  return db_.ArtistInUse(artistKey);
}
bool StoreOfLists::ReadByKey(TTuneRec& rec, int32_t key) const {
  return db_.ReadByKey(rec, key);
}

int32_t StoreOfLists::DeleteCategoryTunes(int32_t categoryKey, std::vector<std::string>& keys) {
  return db_.DeleteCategoryTunes(categoryKey, keys);
}

int32_t StoreOfLists::MoveCategoryTunes(int32_t oldKey, int32_t newKey, const std::string& newName,
                                        ITuneGrid* targetGrid) {
  return db_.MoveCategoryTunes(oldKey, newKey, newName, targetGrid);
}

int32_t StoreOfLists::RenameCategoryInTunes(int32_t categoryKey, const std::string& newName) {
  return db_.RenameCategoryInTunes(categoryKey, newName);
}

void StoreOfLists::DeleteByKeys(const std::vector<std::string>& keys) {
  db_.DeleteByKeys(keys);
}

}  // namespace tw
