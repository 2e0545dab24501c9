// A start-up that fails part-way runs the whole shut-down; what the lists hold on disk must survive it.
#include <gtest/gtest.h>

#include <cstdio>

#include "list_fakes.h"
#include "platform/fileio.h"
#include "store/alblist.h"
#include "store/catlist.h"
#include "store/librarycheck.h"
#include "store/perflist.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::FakeStore;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Records as another writer left them: bytes after the names and in the run-time fields are not
// zero, so any rewrite of the file would show.
std::string Records(size_t size, std::initializer_list<uint8_t> keys) {
  std::string bytes;
  for (const uint8_t k : keys) {
    std::string rec(size, '\xA5');
    rec.replace(0, 4, std::string{static_cast<char>(k), 0, 0, 0});
    bytes += rec;
  }
  return bytes;
}

// Tune records of a store: {key, live} each; the other bytes are not zero.
std::string TuneRecords(std::initializer_list<std::pair<int32_t, bool>> tunes) {
  std::string bytes;
  for (const auto& [key, live] : tunes) {
    std::string rec(kTuneRecSize, '\xA5');
    rec[5] = live ? 1 : 0;
    for (int i = 0; i < 4; ++i) rec[static_cast<size_t>(28 + i)] = static_cast<char>((uint32_t(key) >> (8 * i)) & 0xFF);
    bytes += rec;
  }
  return bytes;
}

// The shut-down sequence as the main window and the store's owner run it, each step on its own.
void ShutDown(TAlbList& albums, TCatList& cats, TPerfList& artists) {
  albums.Save();
  cats.Prune();
  cats.Save();
  artists.Prune();
  if (artists.Loaded()) artists.Save();
}

TEST(FailedStartUp, LeavesAllFourSideFilesByteIdentical) {
  // How far the start-up got before it failed.
  enum class Reached { Nothing, ArtistsAndCategories, DamagedAlbumFile };
  for (const Reached reached : {Reached::Nothing, Reached::ArtistsAndCategories, Reached::DamagedAlbumFile}) {
    TempDir dir;
    const std::map<std::string, std::string> files = {
        {"Artists.dex", Records(kPerfRecSize, {2, 1})},
        {"Categories.dex", Records(kCatRecSize, {3, 1, 2})},
        {"Albums_A.dex", Records(kAlbRecSize, {1, 2}) + (reached == Reached::DamagedAlbumFile ? "cut" : "")},
        {"Albums_AT.dex", Records(kTuneRecSize, {1, 1, 2})},
    };
    for (const auto& [name, bytes] : files) WriteBytes(dir.file(name), bytes);
    {
      TPerfList artists(dir.slash());
      TCatList cats(dir.slash());
      TAlbList albums(dir.slash());
      FakeStore store;  // empty: every entry would be pruned if the store had been opened
      if (reached != Reached::Nothing) {
        ASSERT_TRUE(artists.Load("Artists"));
        ASSERT_TRUE(cats.Load("Categories"));
      }
      if (reached == Reached::DamagedAlbumFile) {
        std::string error;
        EXPECT_FALSE(albums.Load("Albums", &error));
        EXPECT_FALSE(error.empty());
      }
      ShutDown(albums, cats, artists);
    }
    for (const auto& [name, bytes] : files) {
      EXPECT_EQ(ReadBytes(dir.file(name)), bytes) << name << " after reaching " << static_cast<int>(reached);
    }
  }
}

// The check before start-up refuses exactly what the lists' loads would fail on, so that nothing
// starts on a library whose side files cannot be taken whole.
TEST(LibraryListsRefusal, RefusesWhatTheLoadsWouldFailOn) {
  struct Case {
    const char* what;
    const char* file;  // replaced in a good library; nullptr: none
    std::string bytes;  // what replaces it
    bool folder;        // a folder in its place instead
    const char* refusal;  // a part of the refusal; "" when the library is accepted
  };
  const Case cases[] = {
      {"good files", nullptr, "", false, ""},
      {"track file ends in a cut row", "Albums_AT.dex", Records(kTuneRecSize, {1, 2}) + "cut", false, "is damaged"},
      {"track file is empty", "Albums_AT.dex", "", false, ""},
      {"track file is a folder", "Albums_AT.dex", "", true, "Cannot read \"Albums_AT.dex\""},
      {"category key twice", "Categories.dex", Records(kCatRecSize, {1, 1}), false, "which an earlier record has"},
      {"artist file cut", "Artists.dex", Records(kPerfRecSize, {1}) + "x", false, "is damaged"},
      {"artist key twice", "Artists.dex", Records(kPerfRecSize, {2, 1, 2}), false,
       "\"Artists.dex\" is damaged: record 3 has the key 2, which an earlier record has"},
      {"album key twice", "Albums_A.dex", Records(kAlbRecSize, {1, 1}), false,
       "\"Albums_A.dex\" is damaged: record 2 has the key 1, which an earlier record has"},
      // Tunes: only live records count; a deleted tune's key is given again by design.
      {"two live tunes under one key", "Music.dex", TuneRecords({{1, true}, {2, true}, {1, true}}), false,
       "\"Music.dex\" is damaged: record 3 has the key 1, which an earlier record has"},
      {"the first record that repeats a key is named", "Music.dex",
       TuneRecords({{5, true}, {7, true}, {9, true}, {7, true}, {5, true}}), false,
       "record 4 has the key 7, which"},
      {"a deleted tune's key given again", "Music.dex", TuneRecords({{1, false}, {2, true}, {1, true}}), false, ""},
      {"two deleted tunes under one key", "Music.dex", TuneRecords({{3, false}, {3, false}, {1, true}}), false,
       ""},
      {"keys out of order, each once", "Music.dex", TuneRecords({{3, true}, {1, true}, {2, true}}) + "cut", false,
       ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteBytes(dir.file("Artists.dex"), Records(kPerfRecSize, {2, 1}));
    WriteBytes(dir.file("Categories.dex"), Records(kCatRecSize, {1}));
    WriteBytes(dir.file("Albums_A.dex"), Records(kAlbRecSize, {1}));
    WriteBytes(dir.file("Albums_AT.dex"), Records(kTuneRecSize, {1, 1}));
    if (c.file) {
      std::remove(dir.file(c.file).c_str());
      if (c.folder) ForceDirectories(dir.file(c.file));
      else WriteBytes(dir.file(c.file), c.bytes);
    }
    const std::string refusal = LibraryListsRefusal(dir.slash());
    if (*c.refusal == 0) EXPECT_EQ(refusal, "") << c.what;
    else EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
  }
}

}  // namespace
}  // namespace tw
