#pragma once
// TCatList: the categories of "Categories.dex". Every tune belongs to one; each category has a tab
// with a statistics panel and a grid of its tunes next to ALL CATEGORIES, whose grid holds every
// tune. The list owns the records and the rules; ICategoryView builds and shows the tabs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "store/duration.h"
#include "store/keypositions.h"
#include "store/liststore.h"
#include "store/records.h"
#include "store/storeviews.h"

namespace tw {

class TAlbList;

// A grid on the category side, the all-tunes grid or one category's, as the list drives it. The
// operations that take long show the main window's progress bar.
class ICategoryGrid : public ITuneGrid {
 public:
  virtual TuneTotals Totals() const = 0;  // over the rows that hold a tune
  virtual void DeleteRowsByKeySet(const std::vector<std::string>& keys) = 0;
  virtual void DeleteRowsWithProgress(const std::vector<std::string>& keys) = 0;
  // Both end with the grid sorted by category.
  virtual void RenameCategoryInRows(int32_t categoryKey, const std::string& newName) = 0;
  virtual void MoveCategoryInRows(int32_t oldKey, int32_t newKey, const std::string& newName) = 0;
  virtual void Resort() = 0;
  virtual void SelectFirstRow() = 0;
};

// The Categories page control as the list sees it. Categories are named by key.
class ICategoryView {
 public:
  virtual ~ICategoryView() = default;
  virtual ICategoryGrid& MainGrid() = 0;
  // Builds a tab after the others with its hint, a panel showing kInitialCategoryPanelText and a grid;
  // the grid lives until RemoveCategoryTab.
  virtual ICategoryGrid* AddCategoryTab(int32_t key, const std::string& caption, const std::string& hint) = 0;
  // Frees the tab, its panel and grid and its hint; ALL CATEGORIES becomes the active tab.
  virtual void RemoveCategoryTab(int32_t key) = 0;
  virtual void RenameCategoryTab(int32_t key, const std::string& caption, const std::string& hint) = 0;
  // Key 0: the all-tunes panel.
  virtual void SetPanelText(int32_t key, const std::string& text) = 0;
  // 0 on ALL CATEGORIES.
  virtual int32_t ActiveCategoryKey() const = 0;
  // After a bulk load: columns fitted, each category grid's widths following the all-tunes grid's.
  virtual void GridsLoaded() = 0;
  virtual std::string ThousandsSeparator() const = 0;
};

inline constexpr const char* kInitialCategoryPanelText = "0 titles  ---  0:00  ---  0kb";
// The caption given when a tab is built, the one a rename gives, and the tab's hint.
std::string CategoryTabCaption(const std::string& name);
std::string RenamedCategoryTabCaption(const std::string& name);
std::string CategoryTabHint(const std::string& name);

struct TCategory {
  TCatRec Rec;
  ICategoryGrid* Grid = nullptr;  // owned by the view
};

class TCatList : public ICategoryList {
 public:
  explicit TCatList(std::string appDir);
  TCatList(const TCatList&) = delete;
  TCatList& operator=(const TCatList&) = delete;

  void SetView(ICategoryView* view) { view_ = view; }
  // Set once the store is open; until then Prune does nothing.
  void SetStore(IListStore* store) { store_ = store; }
  void SetAlbums(TAlbList* albums) { albums_ = albums; }
  // Where failed saves are reported; none: only LastError().
  void SetMessageBox(IMessageBox* box) { box_ = box; }

  // A missing file is created empty. A damaged or unreadable file is refused: false with the reason,
  // and the list stays unloaded, never saved.
  bool Load(const std::string& baseName, std::string* error = nullptr);
  bool Loaded() const { return loaded_; }
  // Writes the list atomically when the file does not hold it (a change since the last save); an
  // unloaded list writes nothing and says so.
  bool Save(std::string* error = nullptr);

  // The key of the category with exactly this name, else a new category (name kept as given), saved.
  // 0 when the list is not loaded.
  int32_t AddCategory(const std::string& name);
  int32_t KeyOfName(const std::string& name) const;  // exact, case included; 0 when none
  std::string NameOfKey(int32_t key) const override;
  int32_t MaxKey() const;
  int IndexOfKey(int32_t key) const;
  int ActiveIndex() const;  // -1 on ALL CATEGORIES
  void GetNameList(std::vector<std::string>& names, std::vector<std::string>& keys);
  void SortByName();
  const std::vector<TCategory>& Items() const { return items_; }

  ITuneGrid* GridOfKey(int32_t key) override;
  void UpdatePanelOfKey(int32_t key) override;
  void UpdatePanels() override;
  void BeginUpdateAll() override;
  void EndUpdateAll() override;
  void UpdateAllPanel();
  void UpdatePanel(int index);
  void ResortGrids();

  void DeleteTunes(const std::vector<std::string>& keys);
  // onDeletedKey is called once per deleted tune (the program drops it).
  void DeleteCategory(int32_t key, const std::function<void(const std::string&)>& onDeletedKey = {});
  void DeleteActiveCategory(const std::function<void(const std::string&)>& onDeletedKey = {});
  // Renames, or merges into the category that has exactly the new name.
  void RenameCategory(int32_t key, const std::string& newName);
  void RenameActiveCategory(const std::string& newName);
  // Drops every category that no live tune and no album row uses, and saves. False, doing nothing,
  // without a store or with an empty list.
  bool Prune();

  const std::string& LastError() const { return lastError_; }
  size_t RecordsFoundWhenLoading() const { return foundWhenLoading_; }
  const std::string& FileName() const { return path_; }

 private:
  void RemoveEntry(int index);
  void SaveAfterChange();

  std::string appDir_;
  std::string path_;
  std::vector<TCategory> items_;
  KeyPositions positions_;  // of items_ by key
  size_t foundWhenLoading_ = 0;
  bool loaded_ = false;
  bool dirty_ = false;
  ICategoryView* view_ = nullptr;
  IListStore* store_ = nullptr;
  TAlbList* albums_ = nullptr;
  IMessageBox* box_ = nullptr;
  std::string lastError_;
};

}  // namespace tw
