#pragma once
// A tune store on disk for the saving and archiving tests: tunes with given titles and MIDI bytes,
// and tunes whose stored data is damaged.
#include <string>

#include "../store/tmydb_fakes.h"
#include "platform/fileio.h"
#include "store/tmydb.h"
#include "store/tunezip.h"

namespace tw::sharetest {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Distinct, somewhat compressible bytes for tune n.
inline std::string SongBytes(int n, size_t size = 3000) {
  std::string s = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + "MTrk";
  while (s.size() < size) s += "n" + std::to_string(n) + "-" + std::to_string(s.size() % 251) + ";";
  return s;
}

struct StoreFixture {
  StoreFixture() {
    ForceDirectories(dir.file("app/TempTrash"));
    db.TempTrashDir = dir.file("app/TempTrash");
    db.Open(dir.file("app/Music"));
  }
  // Appends a tune whose blob holds song; returns its key.
  int32_t Add(const std::string& title, const std::string& song) {
    const int32_t key = db.MaxKey() + 1;
    dbtest::AppendBytes(db, dir, dbtest::MakeTune(key, 1, title, "/o/" + std::to_string(key)), Blob(song));
    return key;
  }
  // A tune whose stored archive has bytes of its deflated data flipped.
  int32_t AddDamaged(const std::string& title) {
    const int32_t key = db.MaxKey() + 1;
    std::string blob = Blob(SongBytes(99));
    blob[blob.size() / 2] ^= 0x5A;
    blob[blob.size() / 2 - 7] ^= 0x33;
    dbtest::AppendBytes(db, dir, dbtest::MakeTune(key, 1, title, "/o/" + std::to_string(key)), blob);
    return key;
  }

  std::string Blob(const std::string& song) {
    const std::string tune = dir.file("AAATune.TTT");
    WriteBytes(tune, song);
    ZipOneFile(tune, dir.file("blob.zip"));
    return ReadBytes(dir.file("blob.zip"));
  }

  TempDir dir;
  TMyDB db;
};

}  // namespace tw::sharetest
