// The figures that "Categories.dex" and "Albums_A.dex" keep of each entry (titles, seconds, bytes)
// are right in the files after a run: figures read stale from the files, and those of a category
// made during the run, are written from what the entries hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <tuple>

#include "library_fixture.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;
using testing::WriteBytes;

template <typename Rec>
const Rec* Named(const std::vector<Rec>& recs, const std::string& name) {
  const auto it = std::find_if(recs.begin(), recs.end(), [&](const Rec& r) { return r.Name == name; });
  return it == recs.end() ? nullptr : &*it;
}

TEST(ListFigures, AreRightInTheFilesAfterARun) {
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  const std::string home = h.home + "/";
  testing::WriteFixtureLibrary(home, {"Air", "Bourree"}, h.rootPath());
  WriteBytes(home + "Tunewright.ini", "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
  // Stale figures: Jazz holds both tunes, the album both tracks.
  std::vector<TCatRec> cats;
  ASSERT_TRUE(ReadRecordFile(home + "Categories.dex", cats));
  cats[0].TitleCount = 5;
  cats[0].TotalSeconds = 214;
  cats[0].TotalBytes = 4017;
  ASSERT_TRUE(WriteRecordFile(home + "Categories.dex", cats));
  std::vector<TAlbRec> albums;
  ASSERT_TRUE(ReadRecordFile(home + "Albums_A.dex", albums));
  albums[0].TitleCount = albums[0].TotalSeconds = albums[0].TotalBytes = 0;
  ASSERT_TRUE(WriteRecordFile(home + "Albums_A.dex", albums));

  // A tune handed over at start goes to a category made during the run.
  const std::string song = h.rootPath() + "/song.mid";
  WriteBytes(song, testing::TinyMidi());
  const pid_t pid = h.Start({song});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);

  std::vector<TTuneRec> tunes;
  ASSERT_TRUE(ReadRecordFile(home + "Music.dex", tunes));
  ASSERT_EQ(tunes.size(), 3u);
  const auto bytes = static_cast<int32_t>(testing::TinyMidi().size());
  const int32_t added = tunes[2].Seconds;
  ASSERT_TRUE(ReadRecordFile(home + "Categories.dex", cats));
  ASSERT_EQ(cats.size(), 2u);
  const TCatRec* jazz = Named(cats, "Jazz");
  const TCatRec* other = Named(cats, tunes[2].CategoryName);
  ASSERT_TRUE(jazz && other);
  EXPECT_EQ(std::make_tuple(jazz->TitleCount, jazz->TotalSeconds, jazz->TotalBytes), std::make_tuple(2, 2, 2 * bytes));
  EXPECT_EQ(std::make_tuple(other->TitleCount, other->TotalSeconds, other->TotalBytes),
            std::make_tuple(1, std::max(added, 0), bytes));
  ASSERT_TRUE(ReadRecordFile(home + "Albums_A.dex", albums));
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(std::make_tuple(albums[0].TitleCount, albums[0].TotalSeconds, albums[0].TotalBytes),
            std::make_tuple(2, 2, 2 * bytes));
}

}  // namespace
}  // namespace tw
