/*
 * Keeps tunes, grid rows and category tabs in plain containers, so a test can run list code
 * without a data file or a window and then read the public fields. FakeStore and each FakeGrid
 * hold separate copies of the records: a change to the store reaches a grid through a call on that
 * grid, or through the target passed to MoveCategoryTunes. FakeCategoryView owns one main grid and
 * one grid per tab, found by category key.
 */
#pragma once
// Small stand-ins for the store and the windows around the category, album and artist lists.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/alblist.h"
#include "store/catlist.h"
#include "store/liststore.h"

namespace tw::testing {

// Crc follows the key (key 1 gives 0x1235), so tunes with different keys differ in it. Origin
// follows the title, so two tunes with the same title also share an origin.
inline TTuneRec Tune(int32_t key, int32_t category, const std::string& title, int32_t seconds = 60,
                     int32_t size = 1000) {
  TTuneRec r;
  r.FileType = "MIDI";
  r.Live = true;
  r.TuneKey = key;
  r.CategoryKey = category;
  r.ArtistKey = 1;
  r.Title = title;
  r.Seconds = seconds;
  r.FileSize = size;
  r.Crc = 0x1234 + key;
  r.FirstName = "Ann";
  r.LastName = "Lee";
  r.FullName = "Ann Lee";
  r.Origin = "/music/" + title + ".mid";
  r.DateStamp = 40000.5;
  r.DateObtained = 45000.25;
  return r;
}

inline std::vector<std::string> KeyTexts(std::initializer_list<int32_t> keys) {
  std::vector<std::string> out;
  for (const int32_t k : keys) out.push_back(std::to_string(k));
  return out;
}

// A grid that keeps its rows as records.
class FakeGrid : public ICategoryGrid {
 public:
  void BeginRowsUpdate() override { ++depth; }
  void EndRowsUpdate() override { --depth; }
  void SetRowCount(int) override {}
  // Rows count from 1, so row 1 is rows[0]. The record must already be there: SetRowCount makes no
  // room, and at() throws for a row outside the vector.
  void FillRow(const TTuneRec& rec, int row) override { rows.at(static_cast<size_t>(row - 1)) = rec; }
  void AppendRow(const TTuneRec& rec) override { rows.push_back(rec); }
  void AddTuneRow(const TTuneRec& rec, bool) override { rows.push_back(rec); }
  void UpdateRowByKey(const TTuneRec& rec, bool) override {
    for (auto& r : rows)
      if (r.TuneKey == rec.TuneKey) r = rec;
  }
  void DeleteRowByKey(int32_t key) override {
    std::erase_if(rows, [&](const TTuneRec& r) { return r.TuneKey == key; });
  }
  void Sort(int column) override { sortedBy = column; }
  TuneTotals Totals() const override {
    TuneTotals t;
    for (const auto& r : rows) t.Add(r);
    return t;
  }
  // Keys are compared as decimal text, so "7" removes key 7 while "07" or " 7" removes nothing.
  void DeleteRowsByKeySet(const std::vector<std::string>& keys) override {
    std::erase_if(rows, [&](const TTuneRec& r) {
      return std::find(keys.begin(), keys.end(), std::to_string(r.TuneKey)) != keys.end();
    });
  }
  void DeleteRowsWithProgress(const std::vector<std::string>& keys) override { DeleteRowsByKeySet(keys); }
  void RenameCategoryInRows(int32_t key, const std::string& name) override {
    for (auto& r : rows)
      if (r.CategoryKey == key) r.CategoryName = name;
    sortedBy = 0;
  }
  void MoveCategoryInRows(int32_t oldKey, int32_t newKey, const std::string& name) override {
    for (auto& r : rows) {
      if (r.CategoryKey != oldKey) continue;
      r.CategoryKey = newKey;
      r.CategoryName = name;
    }
    sortedBy = 0;
  }
  void Resort() override { ++resorts; }
  void SelectFirstRow() override {}

  std::vector<TTuneRec> rows;
  int depth = 0;
  // Stays -1 until Sort stores its column or a category rename or move stores 0, even one that
  // matched no row. The rows themselves are not reordered.
  int sortedBy = -1;
  int resorts = 0;
};

// The store: live tunes only.
class FakeStore : public IListStore {
 public:
  bool CategoryInUse(int32_t key) const override {
    return std::any_of(tunes.begin(), tunes.end(), [&](const TTuneRec& t) { return t.CategoryKey == key; });
  }
  bool ArtistInUse(int32_t key) const override {
    return std::any_of(tunes.begin(), tunes.end(), [&](const TTuneRec& t) { return t.ArtistKey == key; });
  }
  bool ReadByKey(TTuneRec& rec, int32_t key) const override {
    for (const auto& t : tunes)
      if (t.TuneKey == key) {
        rec = t;
        return true;
      }
    return false;
  }
  // Gathers the key texts before erasing, since the records are gone afterwards. Old content of
  // keys is dropped, so the returned count equals its size.
  int32_t DeleteCategoryTunes(int32_t key, std::vector<std::string>& keys) override {
    keys.clear();
    for (const auto& t : tunes)
      if (t.CategoryKey == key) keys.push_back(std::to_string(t.TuneKey));
    std::erase_if(tunes, [&](const TTuneRec& t) { return t.CategoryKey == key; });
    return static_cast<int32_t>(keys.size());
  }
  // The tune is changed before it is appended, so the target's row carries the new key and name. A
  // null target just skips the append.
  int32_t MoveCategoryTunes(int32_t oldKey, int32_t newKey, const std::string& name,
                            ITuneGrid* target) override {
    int32_t n = 0;
    for (auto& t : tunes) {
      if (t.CategoryKey != oldKey) continue;
      t.CategoryKey = newKey;
      t.CategoryName = name;
      if (target) target->AppendRow(t);
      ++n;
    }
    return n;
  }
  int32_t RenameCategoryInTunes(int32_t key, const std::string& name) override {
    int32_t n = 0;
    for (auto& t : tunes)
      if (t.CategoryKey == key) {
        t.CategoryName = name;
        ++n;
      }
    return n;
  }
  void DeleteByKeys(const std::vector<std::string>& keys) override {
    std::erase_if(tunes, [&](const TTuneRec& t) {
      return std::find(keys.begin(), keys.end(), std::to_string(t.TuneKey)) != keys.end();
    });
  }

  std::vector<TTuneRec> tunes;
};

// The Categories page control: tabs in order, with captions, hints and panel texts.
class FakeCategoryView : public ICategoryView {
 public:
  ICategoryGrid& MainGrid() override { return main; }
  // The view keeps ownership of the returned grid. The pointer stays valid while other tabs come
  // and go, until this key is removed or added again.
  ICategoryGrid* AddCategoryTab(int32_t key, const std::string& caption, const std::string& hint) override {
    tabs.push_back(key);
    captions[key] = caption;
    hints[key] = hint;
    panels[key] = kInitialCategoryPanelText;
    grids[key] = std::make_unique<FakeGrid>();
    return grids[key].get();
  }
  // Destroys the tab's grid, so pointers to it end here. The active key becomes 0 whichever tab
  // was removed; the hint and panel text remain readable.
  void RemoveCategoryTab(int32_t key) override {
    std::erase(tabs, key);
    grids.erase(key);
    captions.erase(key);
    active = 0;
  }
  void RenameCategoryTab(int32_t key, const std::string& caption, const std::string& hint) override {
    captions[key] = caption;
    hints[key] = hint;
  }
  void SetPanelText(int32_t key, const std::string& text) override { panels[key] = text; }
  int32_t ActiveCategoryKey() const override { return active; }
  void GridsLoaded() override { ++loads; }
  std::string ThousandsSeparator() const override { return ","; }

  FakeGrid& Grid(int32_t key) { return *grids.at(key); }

  FakeGrid main;
  std::vector<int32_t> tabs;
  std::map<int32_t, std::string> captions, hints, panels;
  std::map<int32_t, std::unique_ptr<FakeGrid>> grids;
  int32_t active = 0;
  int loads = 0;
};

}  // namespace tw::testing
