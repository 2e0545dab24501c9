#pragma once
// What the tune store needs of the views it keeps in step, and of the category, album and artist
// lists. The windows and the lists implement these; the store never sees a widget.
#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

namespace tw {

// A tune grid as the store drives it: rows are keyed by tune key, row 0 is the title row.
class ITuneGrid {
 public:
  virtual ~ITuneGrid() = default;
  // Bulk changes between these two repaint once; nested pairs count.
  virtual void BeginRowsUpdate() = 0;
  virtual void EndRowsUpdate() = 0;
  // Rows including the title row, so an empty grid of n tunes gets n + 1.
  virtual void SetRowCount(int rows) = 0;
  virtual void FillRow(const TTuneRec& rec, int row) = 0;
  // Rows firstRow, firstRow + 1, ... from the records, in one go.
  virtual void FillRows(const std::vector<TTuneRec>& recs, int firstRow) {
    for (size_t i = 0; i < recs.size(); ++i) FillRow(recs[i], firstRow + static_cast<int>(i));
  }
  virtual void AppendRow(const TTuneRec& rec) = 0;
  // Sorted: at its sorted place and scrolled into view; otherwise appended.
  virtual void AddTuneRow(const TTuneRec& rec, bool sorted) = 0;
  // Replace: the row also moves to its sorted place and becomes the only selected, current row.
  virtual void UpdateRowByKey(const TTuneRec& rec, bool replace) = 0;
  virtual void DeleteRowByKey(int32_t key) = 0;
  virtual void Sort(int column) = 0;
};

// The main window as the store sees it: the all-tunes grid, the status text and the progress bar.
class IStoreWindow {
 public:
  virtual ~IStoreWindow() = default;
  virtual ITuneGrid& MainGrid() = 0;
  virtual void SetStatusBold(bool bold) = 0;
  // The first status panel, repainted at once.
  virtual void ShowStatus(const std::string& text) = 0;
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void SetProgressVisible(bool visible) = 0;
};

// The categories: each has a grid and a statistics panel.
class ICategoryList {
 public:
  virtual ~ICategoryList() = default;
  // Empty when there is no category with that key.
  virtual std::string NameOfKey(int32_t key) const = 0;
  // The category's grid, nullptr when the key is not in the list.
  virtual ITuneGrid* GridOfKey(int32_t key) = 0;
  // Refreshes one category's panel (nothing for an unknown key).
  virtual void UpdatePanelOfKey(int32_t key) = 0;
  // Refreshes the all-tunes panel and every category's panel.
  virtual void UpdatePanels() = 0;
  // Every grid, the all-tunes grid included, in and out of update mode; the end sorts the grids and
  // refreshes the panels.
  virtual void BeginUpdateAll() = 0;
  virtual void EndUpdateAll() = 0;
};

// The albums: their track rows copy tune records, so they follow every rewrite and delete.
class IAlbumList {
 public:
  virtual ~IAlbumList() = default;
  // Refills every track row of the tune in every album and refreshes the panels that changed.
  virtual void UpdateTuneRows(const TTuneRec& rec) = 0;
  // Removes every row of these tunes (decimal key texts) from every album.
  virtual void RemoveKeys(const std::vector<std::string>& keys) = 0;
};

// The artists, owned by the store's owner. Freeing the list writes nothing: the owner saves it
// explicitly, and only when it was loaded.
class IArtistList {
 public:
  virtual ~IArtistList() = default;
  // Both empty when there is no artist with that key.
  virtual void NamesOfKey(int32_t key, std::string& firstName, std::string& lastName) const = 0;
  // True once "Artists.dex" was read (or found missing and the list started empty).
  virtual bool Loaded() const = 0;
  // Drops every artist that no live tune uses, or whose names are blank, and saves.
  virtual bool Prune() = 0;
  virtual void Save() = 0;
};

}  // namespace tw
