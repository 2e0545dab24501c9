/*
 * Forwards the importer's calls to the tune store, its database and the two name lists, one call
 * for one. Both adapters hold plain references and own nothing, so the store and the lists must
 * outlive them.
 */
#pragma once
// The import's view of the real tune store and lists.
#include "acquire/importer.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/tdmm2.h"

namespace tw {

class StoreImportTarget : public IImportStore {
 public:
  explicit StoreImportTarget(TDMM2& store) : store_(store) {}
  bool FindByOrigin(std::string_view origin, int32_t& key, const OriginFile* file = nullptr) const override {
    return store_.MyDB.FindByOrigin(origin, key, file);
  }
  // Of the record the store returns, the caller gets just the key. The date stamp goes last, after
  // batch, apart from the tune's other fields.
  int32_t AddTune(const std::string& blobFile, const NewTune& t, bool batch) override {
    return store_
        .AddTune(blobFile, t.title, t.origin, t.fileType, t.categoryKey, t.artistKey, t.fileSize, t.crc,
                 t.seconds, t.dateObtained, batch, t.dateStamp)
        .TuneKey;
  }
  void BeginGroup() override { store_.MyDB.BeginGroup(); }
  void CommitGroup() override { store_.MyDB.CommitGroup(); }

 private:
  TDMM2& store_;
};

class ListsImportTarget : public IImportLists {
 public:
  ListsImportTarget(TCatList& categories, TPerfList& artists) : categories_(categories), artists_(artists) {}
  int32_t AddCategory(const std::string& name) override { return categories_.AddCategory(name); }
  int32_t AddArtist(const std::string& firstName, const std::string& lastName) override {
    return artists_.AddArtist(firstName, lastName);
  }
  // Both screen updates go to the category list alone; the artist list is not told.
  void ResortGrids() override { categories_.ResortGrids(); }
  void UpdatePanels() override { categories_.UpdatePanels(); }

 private:
  TCatList& categories_;
  TPerfList& artists_;
};

}  // namespace tw
