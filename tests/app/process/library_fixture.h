#pragma once
// A small library made by code: tunes in "Music.dex" and "Music.dax" (each blob a one-entry archive
// of a short MIDI file), their category and artist, and an album holding every tune.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "store/recordfile.h"
#include "store/records.h"
#include "store/tunezip.h"
#include "temp_dir.h"

namespace tw::testing {

// A Standard MIDI File of one track with one note.
inline std::string TinyMidi() {
  const std::string track("\x00\x90\x3C\x60\x83\x60\x80\x3C\x00\x00\xFF\x2F\x00", 13);
  std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
  midi += "MTrk";
  midi += std::string("\x00\x00\x00", 3) + static_cast<char>(track.size());
  return midi + track;
}

// TinyMidi with another pitch: files that differ, so the store keeps each as a tune of its own.
inline std::string MidiWithPitch(char pitch) {
  std::string midi = TinyMidi();
  midi[midi.size() - 11] = pitch;  // the note-on's key
  midi[midi.size() - 6] = pitch;   // the note-off's
  return midi;
}

struct FixtureLibrary {
  std::vector<TTuneRec> tunes;
  int32_t albumKey = 1;
};

// Writes the library into folder (with a trailing "/"); the tunes are keyed 1 to titles.size().
inline FixtureLibrary WriteFixtureLibrary(const std::string& folder, const std::vector<std::string>& titles,
                                          const std::string& workFolder) {
  FixtureLibrary lib;
  const std::string midi = workFolder + "/tune.mid";
  const std::string zip = workFolder + "/tune.zip";
  WriteBytes(midi, TinyMidi());
  ZipOneFile(midi, zip);
  const std::string blob = ReadBytes(zip);
  std::string dax;
  for (size_t i = 0; i < titles.size(); ++i) {
    TTuneRec r;
    r.FileType = "MIDI";
    r.Live = true;
    r.SlotNo = static_cast<int32_t>(i + 1);
    r.BlobOffset = static_cast<int32_t>(dax.size());
    r.BlobLength = static_cast<int32_t>(blob.size());
    r.CategoryKey = 1;
    r.ArtistKey = 1;
    r.TuneKey = static_cast<int32_t>(i + 1);
    r.Seconds = 1;
    r.FileSize = static_cast<int32_t>(TinyMidi().size());
    r.DurationText = "0:01";
    r.CategoryName = "Jazz";
    r.FirstName = "Ann";
    r.LastName = "Lee";
    r.FullName = "Ann Lee";
    r.Title = titles[i];
    r.Origin = "/music/" + titles[i] + ".mid";
    r.DateStamp = 40000.5;
    r.DateObtained = 45000.25;
    dax += blob;
    lib.tunes.push_back(r);
  }
  WriteRecordFile(folder + "Music.dex", lib.tunes);
  WriteBytes(folder + "Music.dax", dax);
  TCatRec jazz;
  jazz.Key = 1;
  jazz.Name = "Jazz";
  WriteRecordFile(folder + "Categories.dex", std::vector<TCatRec>{jazz});
  TPerfRec lee;
  lee.Key = 1;
  lee.FirstName = "Ann";
  lee.LastName = "Lee";
  lee.FullName = "Ann Lee";
  WriteRecordFile(folder + "Artists.dex", std::vector<TPerfRec>{lee});
  TAlbRec best;
  best.Key = lib.albumKey;
  best.Name = "Best";
  WriteRecordFile(folder + "Albums_A.dex", std::vector<TAlbRec>{best});
  std::vector<TTuneRec> tracks;
  for (TTuneRec t : lib.tunes) {
    t.AlbumKey = lib.albumKey;
    t.Origin.clear();
    t.DateStamp = 0;
    t.Live = false;
    t.SlotNo = t.BlobOffset = t.BlobLength = 0;
    tracks.push_back(t);
  }
  WriteRecordFile(folder + "Albums_AT.dex", tracks);
  return lib;
}

}  // namespace tw::testing
