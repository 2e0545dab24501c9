/*
 * Records in memory what a TMyDB tells its window, grids, category list and album list, so that a
 * test can compare rows, logs and counters afterwards. The window and each category own a
 * FakeGrid, which holds whole records as rows instead of drawing them. The inline helpers build
 * records with fixed values and pass blobs to and from the store through scratch files in the
 * test's folder. Those scratch names are reused on each call, so a file's content lasts only until
 * the next one.
 */
#pragma once
// Fakes of the views and lists the tune store keeps in step, and helpers that build stores on disk.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/storeviews.h"
#include "store/tmydb.h"
#include "temp_dir.h"

namespace tw::dbtest {
using testing::TempDir;
using testing::WriteBytes;
using testing::ReadBytes;

// A grid as a list of data rows, plus a log of the calls whose flags matter.
class FakeGrid : public ITuneGrid {
 public:
  void BeginRowsUpdate() override { ++depth; }
  void EndRowsUpdate() override { --depth; }
  // The count includes a heading row: 4 leaves three data rows, and both 0 and 1 leave none.
  void SetRowCount(int count) override { rows.resize(static_cast<size_t>(std::max(count - 1, 0))); }
  void FillRow(const TTuneRec& rec, int row) override {
    // Row 1 is the first data row, kept at index 0. Rows outside the current count are ignored, so
    // the count has to be set before filling.
    if (row >= 1 && row <= static_cast<int>(rows.size())) rows[static_cast<size_t>(row - 1)] = rec;
  }
  void AppendRow(const TTuneRec& rec) override {
    rows.push_back(rec);
    log.push_back("append " + std::to_string(rec.TuneKey));
  }
  void AddTuneRow(const TTuneRec& rec, bool sorted) override {
    rows.push_back(rec);
    log.push_back((sorted ? "add sorted " : "add ") + std::to_string(rec.TuneKey));
  }
  void UpdateRowByKey(const TTuneRec& rec, bool replace) override {
    for (auto& r : rows) {
      if (r.TuneKey == rec.TuneKey) r = rec;
    }
    // Logged even if no row has the key, so a log entry alone does not prove that a row changed.
    log.push_back((replace ? "update replace " : "update ") + std::to_string(rec.TuneKey));
  }
  void DeleteRowByKey(int32_t key) override {
    std::erase_if(rows, [key](const TTuneRec& r) { return r.TuneKey == key; });
    log.push_back("delete " + std::to_string(key));
  }
  // Only the call is logged; the rows keep their order.
  void Sort(int column) override { log.push_back("sort " + std::to_string(column)); }

  std::vector<int32_t> Keys() const {
    std::vector<int32_t> keys;
    for (const auto& r : rows) keys.push_back(r.TuneKey);
    return keys;
  }

  std::vector<TTuneRec> rows;
  std::vector<std::string> log;
  // Goes up with each begin and down with each end, so 0 after an operation means the calls were
  // balanced.
  int depth = 0;
};

class FakeWindow : public IStoreWindow {
 public:
  ITuneGrid& MainGrid() override { return grid; }
  void SetStatusBold(bool b) override { bold = b; }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void SetProgressRange(int lo, int hi) override {
    minimum = lo;
    maximum = hi;
  }
  void SetProgressPosition(int p) override {
    position = p;
    positions.push_back(p);
  }
  void SetProgressVisible(bool v) override { visible = v; }

  FakeGrid grid;
  std::vector<std::string> statuses;
  // The whole sequence of positions, while position holds just the latest one.
  std::vector<int> positions;
  bool bold = false;
  bool visible = false;
  int minimum = -1;
  int maximum = -1;
  int position = -1;
};

class FakeCatList : public ICategoryList {
 public:
  // Creates the category on first use; adding the same key again changes the name and keeps the
  // grid.
  void Add(int32_t key, const std::string& name) { cats[key].name = name; }
  std::string NameOfKey(int32_t key) const override {
    const auto it = cats.find(key);
    return it == cats.end() ? std::string() : it->second.name;
  }
  ITuneGrid* GridOfKey(int32_t key) override {
    const auto it = cats.find(key);
    // The pointer stays good while other categories are added, because a std::map does not move
    // its elements.
    return it == cats.end() ? nullptr : &it->second.grid;
  }
  // For tests only: an unknown key throws std::out_of_range here, where GridOfKey returns null.
  FakeGrid& Grid(int32_t key) { return cats.at(key).grid; }
  void UpdatePanelOfKey(int32_t key) override { panelUpdates.push_back(key); }
  void UpdatePanels() override { ++allPanelUpdates; }
  void BeginUpdateAll() override { ++begun; }
  void EndUpdateAll() override { ++ended; }

  struct Cat {
    std::string name;
    FakeGrid grid;
  };
  std::map<int32_t, Cat> cats;
  std::vector<int32_t> panelUpdates;
  int allPanelUpdates = 0;
  int begun = 0;
  int ended = 0;
};

class FakeAlbList : public IAlbumList {
 public:
  void UpdateTuneRows(const TTuneRec& rec) override { updated.push_back(rec); }
  void RemoveKeys(const std::vector<std::string>& keys) override { removed.push_back(keys); }
  std::vector<TTuneRec> updated;
  // One inner list per call, so a test can tell one call with two keys from two calls with one.
  std::vector<std::vector<std::string>> removed;
};

// Minimal blob and record builders.
inline TTuneRec MakeTune(int32_t key, int32_t category, const std::string& title, const std::string& origin) {
  TTuneRec r;
  r.FileType = "MIDI";
  r.TuneKey = key;
  r.CategoryKey = category;
  r.ArtistKey = 1;
  r.Title = title;
  r.Origin = origin;
  r.Seconds = 61;
  r.DurationText = "1:01";
  r.FileSize = 1000;
  return r;
}

// Appends a tune whose blob holds the given bytes; returns the stored record.
inline TTuneRec AppendBytes(TMyDB& db, const TempDir& dir, TTuneRec rec, const std::string& blob,
                            bool batch = true) {
  const std::string path = dir.file("blob.tmp");
  WriteBytes(path, blob);
  return db.Append(rec, path, batch);
}

// A recognisable blob of some length for a key.
inline std::string BlobFor(int32_t key, size_t length) {
  std::string s(length, '\0');
  // Key 2 gives 62, 69, 76 and so on, modulo 256. Neighbouring keys start 31 apart, so a blob read
  // from the wrong offset or tune shows up as a mismatch.
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>((key * 31 + static_cast<int32_t>(i) * 7) & 0xFF);
  return s;
}

inline std::string ExtractBytes(TMyDB& db, const TempDir& dir, int32_t key) {
  TTuneRec rec;
  const std::string path = dir.file("extract.tmp");
  // Throws rather than returning an empty string, which would look the same as a blob of no bytes.
  if (!db.ExtractBlob(rec, path, key)) throw std::runtime_error("no blob for key " + std::to_string(key));
  return ReadBytes(path);
}

}  // namespace tw::dbtest
