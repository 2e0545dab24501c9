/*
 * Runs the artist list on a temporary folder and checks how it matches names, gives out keys and
 * writes its file. The fixture saves two artists and loads them; the tests then change that list
 * and mostly read the file back to see what was stored. An addition is written at once, while
 * pruning first needs a store that tells which artist keys the tunes use.
 */
#include "store/perflist.h"

#include <gtest/gtest.h>

#include "list_fakes.h"
#include "store/recordfile.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::FakeStore;
using testing::ReadBytes;
using testing::TempDir;
using testing::Tune;

TPerfRec Perf(int32_t key, const std::string& first, const std::string& last) {
  TPerfRec p;
  p.Key = key;
  p.FirstName = first;
  p.LastName = last;
  p.FullName = MakeFullName(first, last);
  return p;
}

class ArtistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file holds key 1 before key 2, the reverse of the sorted order, so a load that did not
    // sort would show.
    ASSERT_TRUE(WriteRecordFile(dir.file("Artists.dex"),
                                std::vector<TPerfRec>{Perf(1, "Émile", "ÉMILE"), Perf(2, "John", "bach")}));
    ASSERT_TRUE(artists.Load("Artists"));
  }
  TempDir dir;
  TPerfList artists{dir.slash()};
};

// Bytes must compare as unsigned: 'b' is 0x62 and É begins with 0xC3 in UTF-8, which as a signed
// char would be negative and sort first.
TEST_F(ArtistsTest, LoadSortsByLastNameIgnoringAsciiCase) {
  ASSERT_EQ(artists.Items().size(), 2u);
  EXPECT_EQ(artists.Items()[0].Key, 2);  // "bach" before "ÉMILE": only a-z fold, É sorts by its bytes
}

TEST_F(ArtistsTest, NamesMatchIgnoringOnlyAsciiCase) {
  struct Case {
    std::string first, last;
    int32_t key;  // 0: a new artist
  };
  const Case cases[] = {
      {"JOHN", "BACH", 2},
      {"john", "bach", 2},
      {"Émile", "émile", 0},  // É and é are different characters: only a-z fold
      {"Émile", "ÉMILE", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(artists.KeyOfNames(c.first, c.last), c.key) << c.first << " " << c.last;
}

TEST_F(ArtistsTest, AddingAKnownArtistWritesNothing) {
  // With the file gone, any write by AddArtist would bring it back.
  std::filesystem::remove(dir.file("Artists.dex"));
  EXPECT_EQ(artists.AddArtist("john", "BACH"), 2);
  EXPECT_FALSE(std::filesystem::exists(dir.file("Artists.dex")));
}

TEST_F(ArtistsTest, NewArtistIsSavedAtTheEndUntilTheNextSort) {
  const int32_t key = artists.AddArtist("", "Abel");
  EXPECT_EQ(key, 3);
  std::vector<TPerfRec> onDisk;
  ASSERT_TRUE(ReadRecordFile(dir.file("Artists.dex"), onDisk));
  ASSERT_EQ(onDisk.size(), 3u);
  EXPECT_EQ(onDisk[2].FullName, "Abel");  // no leading blank without a first name
  std::vector<std::string> firsts, lasts, keys;
  artists.GetNameLists(firsts, lasts, keys);
  EXPECT_EQ(lasts, (std::vector<std::string>{"Abel", "bach", "ÉMILE"}));
  EXPECT_EQ(keys, (std::vector<std::string>{"3", "2", "1"}));
  std::string first, last;
  artists.NamesOfKey(2, first, last);
  EXPECT_EQ(first + "|" + last, "John|bach");
  // Both strings still hold John and bach here, so this shows that an unknown key clears them.
  artists.NamesOfKey(9, first, last);
  EXPECT_EQ(first + "|" + last, "|");
}

TEST(ArtistList, MissingFileIsWrittenOnlyAtTheFirstSave) {
  TempDir dir;
  TPerfList artists(dir.slash());
  ASSERT_TRUE(artists.Load("Artists"));
  EXPECT_TRUE(artists.Items().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("Artists.dex")));
  artists.Save();
  EXPECT_EQ(ReadBytes(dir.file("Artists.dex")), "");
}

TEST_F(ArtistsTest, PruneKeepsEveryArtistInUseWhateverItsNames) {
  artists.AddArtist("  ", " ");        // 3, blank, in use
  artists.AddArtist("Unused", "One");  // 4
  FakeStore store;
  TTuneRec t = Tune(1, 1, "x");
  t.ArtistKey = 3;
  store.tunes = {t};
  t.ArtistKey = 1;
  store.tunes.push_back(t);

  EXPECT_FALSE(artists.Prune());  // no store yet
  artists.SetStore(&store);
  EXPECT_TRUE(artists.Prune());
  std::vector<TPerfRec> onDisk;
  ASSERT_TRUE(ReadRecordFile(dir.file("Artists.dex"), onDisk));
  std::vector<int32_t> keys;
  for (const auto& p : onDisk) keys.push_back(p.Key);
  // Keys 2 and 4 have no tune and go. The rest keep their list order: 2, 1 after the load, then 3
  // and 4 added, leaves 1, 3.
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(artists.AddArtist("New", "Name"), 4);  // above the blank one still in use
}

}  // namespace
}  // namespace tw
