/*
 * Derives each record from its key by plain arithmetic, so a test can work out what the program
 * should show without reading the files back. The name, title and category helpers serve both the
 * writer and the test's expectations. WriteLargeLibrary packs one MIDI file, builds the tunes in
 * memory and writes them, then the categories and artists, and last the albums, whose tracks are
 * altered copies of those tunes.
 */
#pragma once
// A generated library of many tunes, as a long-time user's: tunes spread over categories and
// artists, albums of a fixed number of tracks. Every tune shares one small stored archive, so the
// files stay small while the records are as many as the user's.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fixture.h"

namespace tw::testing {

// The categories and artists counts are divisors in the key arithmetic, so neither may be zero
// while there are tunes; nor may tunes be zero while albums have tracks.
struct LargeLibrary {
  int tunes = 100000;
  int categories = 60;
  int artists = 2000;
  int albums = 300;
  int tracksPerAlbum = 40;
};

// Adding 100 keeps the numbers three digits long up to i = 899, so the names sort as text in key
// order: 1 gives "Category 101", 60 gives "Category 160".
inline std::string LargeCategoryName(int i) {
  return "Category " + std::to_string(100 + i);
}
// Word pairs repeat every 144 keys, and the key at the end keeps each title unique. Key 14 takes
// words 2 and 1: "Blue Sonata 14".
inline std::string LargeTitle(int key) {
  static const char* const kWords[] = {"Moonlight", "Sonata", "Blue", "River", "Night", "Dance",
                                       "Waltz",     "Prelude", "Rain", "Fugue", "Theme", "Song"};
  return std::string(kWords[key % 12]) + " " + kWords[(key / 12) % 12] + " " + std::to_string(key);
}
// The category of a tune key (1-based keys, categories keyed 1..categories).
inline int LargeCategoryOf(int key, const LargeLibrary& spec) {
  // With 60 categories, key 59 falls in category 60 and key 60 wraps round to 1.
  return 1 + key % spec.categories;
}

// The folder is joined to the file names as it stands, so it must end in "/"; workFolder must not
// need one, as it gets its own.
inline void WriteLargeLibrary(const std::string& folder, const LargeLibrary& spec, const std::string& workFolder) {
  const std::string midi = workFolder + "/large.mid";
  const std::string zip = workFolder + "/large.zip";
  WriteBytes(midi, TinyMidi());
  ZipOneFile(midi, zip);
  const std::string blob = ReadBytes(zip);
  std::vector<TTuneRec> tunes;
  tunes.reserve(static_cast<size_t>(spec.tunes));
  for (int key = 1; key <= spec.tunes; ++key) {
    TTuneRec r;
    r.FileType = "MIDI";
    r.Live = true;
    r.SlotNo = key;
    r.BlobOffset = 0;
    r.BlobLength = static_cast<int32_t>(blob.size());
    r.CategoryKey = LargeCategoryOf(key, spec);
    r.CategoryName = LargeCategoryName(r.CategoryKey);
    r.ArtistKey = 1 + key % spec.artists;
    r.FirstName = "First" + std::to_string(r.ArtistKey);
    r.LastName = "Last" + std::to_string(r.ArtistKey);
    r.FullName = r.FirstName + " " + r.LastName;
    r.TuneKey = key;
    r.Seconds = 60 + key % 240;
    // Seconds run from 60 to 299, and those under ten are padded: key 5 lasts 65 seconds, shown as
    // "1:05".
    r.DurationText = std::to_string(r.Seconds / 60) + ":" + (r.Seconds % 60 < 10 ? "0" : "") +
                     std::to_string(r.Seconds % 60);
    r.FileSize = 1000 + key % 50000;
    r.Title = LargeTitle(key);
    r.Origin = "/home/user/Music/" + r.CategoryName + "/" + r.Title + ".mid";
    r.DateStamp = 36000.5 + key % 4000;
    r.DateObtained = 45000.25 + key % 300;
    tunes.push_back(std::move(r));
  }
  WriteRecordFile(folder + "Music.dex", tunes);
  WriteBytes(folder + "Music.dax", blob);
  std::vector<TCatRec> cats;
  for (int i = 1; i <= spec.categories; ++i) {
    TCatRec c;
    c.Key = i;
    c.Name = LargeCategoryName(i);
    cats.push_back(c);
  }
  WriteRecordFile(folder + "Categories.dex", cats);
  std::vector<TPerfRec> artists;
  for (int i = 1; i <= spec.artists; ++i) {
    TPerfRec p;
    p.Key = i;
    p.FirstName = "First" + std::to_string(i);
    p.LastName = "Last" + std::to_string(i);
    p.FullName = p.FirstName + " " + p.LastName;
    artists.push_back(p);
  }
  WriteRecordFile(folder + "Artists.dex", artists);
  std::vector<TAlbRec> albums;
  std::vector<TTuneRec> tracks;
  for (int a = 1; a <= spec.albums; ++a) {
    TAlbRec alb;
    alb.Key = a;
    alb.Name = "Album " + std::to_string(1000 + a);
    albums.push_back(alb);
    for (int t = 0; t < spec.tracksPerAlbum; ++t) {
      // The index is zero-based, so the tune's key is one higher: album 1 starts with index 331,
      // key 332, and goes on in steps of 17, wrapping at the end of the tunes.
      TTuneRec track = tunes[static_cast<size_t>((a * 331 + t * 17) % spec.tunes)];
      track.AlbumKey = a;
      track.Origin.clear();
      track.DateStamp = 0;
      track.Live = false;
      // A track keeps the tune's key, title and names but refers to no bytes in "Music.dax".
      track.SlotNo = track.BlobOffset = track.BlobLength = 0;
      tracks.push_back(std::move(track));
    }
  }
  WriteRecordFile(folder + "Albums_A.dex", albums);
  WriteRecordFile(folder + "Albums_AT.dex", tracks);
}

}  // namespace tw::testing
