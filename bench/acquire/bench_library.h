#pragma once
// What the acquisition benchmarks start from: MIDI files of real sizes and a store that already holds
// many tunes, written straight into its files as years of use would leave it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../player/song_generator.h"
#include "acquire/importer.h"
#include "acquire/tuneblob.h"
#include "platform/fileio.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/records.h"

namespace {

[[noreturn]] inline void Die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(2);
}

namespace bench_fs = std::filesystem;

// Songs of 5 to 60 KB, spread evenly on a log scale, with 1 to 16 tracks.
std::vector<std::string> WriteSongs(const std::string& folder, int count) {
  bench_fs::create_directories(folder);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    tw::bench::SongSpec spec;
    spec.seed = 7000 + static_cast<uint64_t>(i);
    spec.format = i % 3 == 0 ? 0 : 1;
    spec.tracks = 1 + (i * 7) % 16;
    spec.targetBytes = static_cast<size_t>(5000 * std::pow(12.0, double((i * 37) % count) / (count - 1)));
    spec.tempoChanges = (i * 5) % 20;
    char name[40];
    std::snprintf(name, sizeof name, "song_%04d.mid", i);
    paths.push_back(tw::JoinPath(folder, name));
    if (!tw::AtomicWriteFile(paths.back(), tw::bench::SongGenerator::Generate(spec)))
      Die("cannot write songs");
  }
  return paths;
}

// A library of `tunes` tunes written straight into the files, as years of use would leave it.
void WriteLibrary(const std::string& folder, int tunes) {
  bench_fs::create_directories(folder);
  {
    tw::TCatList cats(folder + "/");
    tw::TPerfList artists(folder + "/");
    if (!cats.Load("Categories") || !artists.Load("Artists")) Die("cannot make the lists");
    cats.AddCategory(tw::kCategoryWindowsDefault);
    artists.AddArtist("", tw::kArtistUnknown);
  }
  std::string blob;
  std::string error;
  const std::string song = tw::bench::SongGenerator::Generate({1, 0, 2, 3000, 2, false, false});
  if (!tw::PackTuneBlob(song, 0, blob, error)) Die(error);
  std::string dex(static_cast<size_t>(tunes) * tw::kTuneRecSize, '\0');
  for (int i = 0; i < tunes; ++i) {
    tw::TTuneRec rec;
    rec.FileType = "MIDI";
    rec.Live = true;
    rec.SlotNo = i + 1;
    rec.BlobOffset = 0;
    rec.BlobLength = static_cast<int32_t>(blob.size());
    rec.CategoryKey = 1;
    rec.ArtistKey = 1;
    rec.TuneKey = i + 1;
    rec.Seconds = 100 + i % 300;
    rec.FileSize = static_cast<int32_t>(song.size());
    rec.CategoryName = tw::kCategoryWindowsDefault;
    rec.LastName = rec.FullName = tw::kArtistUnknown;
    rec.Title = "Old tune " + std::to_string(i);
    rec.Origin = "/home/user/music/collection/old_tune_" + std::to_string(i) + ".mid";
    tw::Encode(rec, reinterpret_cast<uint8_t*>(dex.data()) + static_cast<size_t>(i) * tw::kTuneRecSize);
  }
  if (!tw::AtomicWriteFile(folder + "/Music.dex", dex) || !tw::AtomicWriteFile(folder + "/Music.dax", blob)) {
    Die("cannot write the store");
  }
}

}  // namespace
