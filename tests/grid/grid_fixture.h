#pragma once
// Small builders for grid tests: tune records with the fields a test cares about.
#include <string>
#include <vector>

#include "grid/mygrid.h"

namespace tw::testing {

struct TuneFields {
  int32_t key = 0;
  std::string title{};
  std::string last{};
  std::string first{};
  std::string category{};
  int32_t seconds = 0;
  int32_t size = 0;
  double stamp = 0.0;
  double obtained = 0.0;
  std::string origin{};
  std::string type = "MIDI";
};

inline TTuneRec Tune(const TuneFields& s) {
  TTuneRec r;
  r.TuneKey = s.key;
  r.Title = s.title;
  r.LastName = s.last;
  r.FirstName = s.first;
  r.FullName = MakeFullName(s.first, s.last);
  r.CategoryName = s.category;
  r.CategoryKey = s.category.empty() ? 0 : 100 + static_cast<unsigned char>(s.category[0]);
  r.ArtistKey = 200 + s.key;
  r.Seconds = s.seconds;
  r.FileSize = s.size;
  r.DateStamp = s.stamp;
  r.DateObtained = s.obtained;
  r.Origin = s.origin;
  r.FileType = s.type;
  r.DurationText = std::to_string(s.seconds / 60) + ":00";
  r.Crc = 0x1000 + s.key;
  return r;
}

// A tune known by its key and title only.
inline TTuneRec Tune(int32_t key, const std::string& title = "") {
  TuneFields s;
  s.key = key;
  s.title = title.empty() ? "T" + std::to_string(key) : title;
  return Tune(s);
}

inline std::vector<std::string> AllKeys(const TMyStringGrid& grid) {
  std::vector<std::string> keys;
  grid.GetAllKeys(keys);
  return keys;
}

inline std::vector<std::string> SelectedKeys(const TMyStringGrid& grid) {
  std::vector<std::string> keys;
  grid.GetSelectedKeys(keys);
  return keys;
}

// An album grid (three columns, rows reordered by dragging) holding the given keys.
inline void MakeAlbum(TMyStringGrid& grid, const std::vector<int32_t>& keys) {
  grid.SetColumnTitles({"Artist", "Title", "Duration"});
  grid.ReorderByDrag = true;
  for (int32_t k : keys) {
    TTuneRec r = Tune(k);
    r.AlbumKey = 7;
    grid.AppendAlbumRow(r);
  }
}

// A sortable main grid (nine columns).
inline void MakeMainGrid(TMyStringGrid& grid) {
  grid.SetColumnTitles(
      {"Category", "Artist", "Title", "Duration", "Type", "Size", "Date stamp", "Origin", "Date obtained"});
  grid.Sortable = true;
}

inline void MakeCategoryGrid(TMyStringGrid& grid) {
  grid.SetColumnTitles(
      {"Artist", "Title", "Duration", "Type", "Size", "Date stamp", "Origin", "Date obtained"});
  grid.Sortable = true;
}

}  // namespace tw::testing
