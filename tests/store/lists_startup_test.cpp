// A start-up that fails part-way runs the whole shut-down; what the lists hold on disk must survive it.
#include <gtest/gtest.h>

#include "list_fakes.h"
#include "store/alblist.h"
#include "store/catlist.h"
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

}  // namespace
}  // namespace tw
