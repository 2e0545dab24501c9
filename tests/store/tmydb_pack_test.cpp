/*
 * Checks that packing a store removes deleted slots and unused data bytes without losing a live
 * tune, even if the pack is refused, fails or is killed halfway. BuildStore creates a closed store
 * and returns the blobs that must survive; a test then packs it, and ExpectLiveTunes opens it
 * afresh and compares each blob. Only one TMyDB may hold a store at a time, so the first one has
 * to be closed before that check. Probes set on the store fake the free space and interrupt the
 * pack at chosen steps.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "fake_messagebox.h"
#include "store/recordfile.h"
#include "store/tmydb.h"
#include "temp_dir.h"
#include "tmydb_fakes.h"

namespace tw {
namespace {

using dbtest::AppendBytes;
using dbtest::BlobFor;
using dbtest::ExtractBytes;
using dbtest::MakeTune;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A store of `count` tunes (key k has a blob of 40 * k bytes) with the given slots deleted; returns
// the blobs of the live tunes by key. The store is closed again.
std::map<int32_t, std::string> BuildStore(const TempDir& dir, int32_t count, const std::vector<int32_t>& deleted) {
  TMyDB db;
  db.Open(dir.file("Music"));
  std::map<int32_t, std::string> live;
  for (int32_t k = 1; k <= count; ++k) {
    const std::string blob = BlobFor(k, static_cast<size_t>(40 * k));
    AppendBytes(db, dir, MakeTune(k, 1, "T" + std::to_string(k), "/o/" + std::to_string(k)), blob);
    live[k] = blob;
  }
  // The list holds slots while the map is keyed by tune. The two agree because a new store gives
  // key k slot k when the keys are added in order from 1.
  for (int32_t slot : deleted) {
    EXPECT_TRUE(db.DeleteRec(slot, false, false));
    live.erase(slot);
  }
  return live;
}

// Every live tune is there with its exact bytes, and no temporary is left.
void ExpectLiveTunes(const TempDir& dir, const std::map<int32_t, std::string>& live) {
  TMyDB db;
  // Opening is part of the check: it settles whatever an interrupted pack left behind, so the
  // temporaries may only be looked for afterwards.
  db.Open(dir.file("Music"));
  EXPECT_EQ(db.LiveCount(), static_cast<int32_t>(live.size()));
  // ExtractBytes throws for a missing blob, so a lost tune fails the test as surely as wrong bytes
  // do.
  for (const auto& [key, blob] : live) EXPECT_EQ(ExtractBytes(db, dir, key), blob) << "key " << key;
  EXPECT_FALSE(FileExists(dir.file("InfoTemp.bak")));
  EXPECT_FALSE(FileExists(dir.file("DataTemp.bak")));
}

TEST(StorePack, DropsDeletedSlotsAndTheirBlobs) {
  TempDir dir;
  const auto live = BuildStore(dir, 5, {2, 4});
  dbtest::FakeWindow window;
  TMyDB db;
  db.MainWindow = &window;
  db.Open(dir.file("Music"));
  // Starting at -1 shows that Pack sets both counts itself.
  int32_t deleted = -1;
  int32_t kept = -1;
  db.Pack(deleted, kept);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(kept, 3);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(window.statuses, (std::vector<std::string>{"Packing database...", "Done"}));
  // The progress range covers the five slots read, not the three that are kept.
  EXPECT_EQ(window.maximum, 5);
  EXPECT_FALSE(window.visible);

  std::vector<TTuneRec> recs;
  ASSERT_TRUE(ReadRecordFile(dir.file("Music.dex"), recs));
  ASSERT_EQ(recs.size(), 3u);
  // The kept blobs of 40, 120 and 200 bytes must lie end to end in slot order, at offsets 0, 40
  // and 160. The data file then ends at 360, with no gap and no tail.
  int32_t offset = 0;
  for (const TTuneRec& r : recs) {
    EXPECT_EQ(r.BlobOffset, offset);
    EXPECT_EQ(r.SlotNo, r.TuneKey);  // slot numbers are not renumbered
    offset += r.BlobLength;
  }
  EXPECT_EQ(ReadBytes(dir.file("Music.dax")).size(), static_cast<size_t>(offset));
  ExpectLiveTunes(dir, live);
}

TEST(StorePack, ReclaimsBytesThatNoRecordHolds) {
  TempDir dir;
  const auto live = BuildStore(dir, 3, {});
  const std::string dax = ReadBytes(dir.file("Music.dax"));
  // A run killed after writing a blob and before its record: the data file ends in orphan bytes.
  WriteBytes(dir.file("Music.dax"), dax + std::string(500, 'x'));
  TMyDB db;
  db.Open(dir.file("Music"));
  // The blobs fill 240 bytes and the file has 740. No slot is deleted, so the tail is the only
  // thing that gives Pack work to do.
  EXPECT_TRUE(db.HasUnusedTail());
  EXPECT_FALSE(db.HasDeleted());
  int32_t deleted = -1, kept = -1;
  db.Pack(deleted, kept);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(kept, 3);
  EXPECT_EQ(ReadBytes(dir.file("Music.dax")), dax);
  ExpectLiveTunes(dir, live);
  // A store whose data file ends with its last blob has nothing to reclaim.
  TMyDB again;
  again.Open(dir.file("Music"));
  EXPECT_FALSE(again.HasUnusedTail());
}

TEST(StorePack, EdgeStores) {
  // The two extremes: a pack that leaves nothing, and a store with nothing to reclaim. In the
  // second case Pack returns early with the store still open and its record file unchanged.
  struct Case {
    const char* name;
    std::vector<int32_t> deleted;
    int32_t expectDeleted;
    int32_t expectKept;
    bool staysOpen;
  } cases[] = {
      {"every slot deleted", {1, 2, 3}, 3, 0, false},
      {"nothing deleted", {}, 0, 3, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto live = BuildStore(dir, 3, c.deleted);
    const std::string dex = ReadBytes(dir.file("Music.dex"));
    TMyDB db;
    db.Open(dir.file("Music"));
    int32_t deleted = -1;
    int32_t kept = -1;
    db.Pack(deleted, kept);
    EXPECT_EQ(deleted, c.expectDeleted) << c.name;
    EXPECT_EQ(kept, c.expectKept) << c.name;
    EXPECT_EQ(db.IsOpen(), c.staysOpen) << c.name;
    // Needed for the case that stays open, since ExpectLiveTunes could not open the store while db
    // holds it.
    db.Close();
    if (live.empty()) {
      // With no live tune both files remain, but empty.
      EXPECT_EQ(ReadBytes(dir.file("Music.dex")), "") << c.name;
      EXPECT_EQ(ReadBytes(dir.file("Music.dax")), "") << c.name;
    } else {
      EXPECT_EQ(ReadBytes(dir.file("Music.dex")), dex) << c.name;
    }
    ExpectLiveTunes(dir, live);
  }
}

TEST(StorePack, NeedsAQuarterMoreFreeSpaceThanTheStore) {
  // 4 slots (2688 bytes) and blobs of 40 + 80 + 120 + 160 bytes: 3088 bytes, a quarter more is 3860.
  struct Case {
    // One byte apart on either side of the limit: exactly a quarter more is enough.
    uint64_t free;
    bool packs;
  } cases[] = {{3860, true}, {3859, false}};
  for (const Case& c : cases) {
    TempDir dir;
    // Slot 3 is deleted, yet its 120 bytes still count towards the space needed.
    const auto live = BuildStore(dir, 4, {3});
    const std::string dex = ReadBytes(dir.file("Music.dex"));
    const std::string dax = ReadBytes(dir.file("Music.dax"));
    testing::FakeMessageBox box;
    TMyDB db;
    db.MessageBox = &box;
    // Stands in for the real free space, which a test cannot set to the byte.
    db.FreeSpaceProbe = [&](const std::string&) { return c.free; };
    db.Open(dir.file("Music"));
    int32_t deleted = 0;
    int32_t kept = 0;
    db.Pack(deleted, kept);
    EXPECT_EQ(db.IsOpen(), !c.packs) << c.free;
    if (c.packs) {
      EXPECT_TRUE(box.shown.empty());
      continue;
    }
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Insufficient free space on " + MountPointOf(dir.path()) +
                                     " to pack database!\r\n\r\nNo data has been lost, but you should clear "
                                     "some space on your system after Tunewright closes.");
    EXPECT_EQ(box.shown[0].kind, MsgDlgType::Error);
    EXPECT_EQ(box.shown[0].buttons, kButtonsOK);
    // A refused pack reports all 4 slots as kept, although one of them is deleted.
    EXPECT_EQ(kept, 4);
    db.Close();
    EXPECT_EQ(ReadBytes(dir.file("Music.dex")), dex);
    EXPECT_EQ(ReadBytes(dir.file("Music.dax")), dax);
  }
}

TEST(StorePack, ALiveBlobBeyondTheDataFileAbortsIt) {
  // The same cut in two stores. It stops the pack only if the damaged blob would have to be
  // copied; a deleted one is dropped without being needed.
  struct Case {
    const char* name;
    std::vector<int32_t> deleted;  // slot 3 holds the cut blob
    bool packs;
  } cases[] = {{"cut blob live", {1}, false}, {"cut blob deleted", {3}, true}};
  for (const Case& c : cases) {
    TempDir dir;
    const auto live = BuildStore(dir, 3, c.deleted);
    // Cut the data file inside the last blob.
    std::string dax = ReadBytes(dir.file("Music.dax"));
    // One missing byte is enough to make the last blob run past the end of the file.
    dax.resize(dax.size() - 1);
    WriteBytes(dir.file("Music.dax"), dax);
    const std::string dex = ReadBytes(dir.file("Music.dex"));
    testing::FakeMessageBox box;
    TMyDB db;
    db.MessageBox = &box;
    db.Open(dir.file("Music"));
    int32_t deleted = 0;
    int32_t kept = 0;
    db.Pack(deleted, kept);
    EXPECT_EQ(db.IsOpen(), !c.packs) << c.name;
    EXPECT_EQ(box.shown.size(), c.packs ? 0u : 1u) << c.name;
    db.Close();
    if (c.packs) {
      ExpectLiveTunes(dir, live);
      continue;
    }
    EXPECT_EQ(ReadBytes(dir.file("Music.dex")), dex) << c.name;
    EXPECT_EQ(ReadBytes(dir.file("Music.dax")), dax) << c.name;
    // The refused pack must leave the store as usable as before: tune 2 still reads back, and only
    // tune 3 stays unreadable.
    TMyDB again;
    again.Open(dir.file("Music"));
    EXPECT_EQ(dbtest::ExtractBytes(again, dir, 2), live.at(2));
    TTuneRec rec;
    EXPECT_FALSE(again.ExtractBlob(rec, dir.file("cut"), 3));
  }
}

// The process dies at a pack step, by _exit or by SIGKILL; reopening must find every live tune.
TEST(StorePackCrash, EveryStepLeavesAStoreWithAllLiveTunes) {
  // Listed in the order in which Pack reaches them. The record file is replaced before the data
  // file, so a crash at RecordFileReplaced leaves new records beside old data.
  const PackPoint points[] = {PackPoint::TemporariesCreated, PackPoint::BlobsCopied, PackPoint::TemporariesSynced,
                              PackPoint::RecordFileReplaced, PackPoint::DataFileReplaced};
  for (const PackPoint point : points) {
    for (const bool kill : {false, true}) {
      const std::string label = "point " + std::to_string(static_cast<int>(point)) + (kill ? " kill" : " _exit");
      TempDir dir;
      const auto live = BuildStore(dir, 6, {2, 5});
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      // The child opens the store itself, so the parent holds no lock on it and can reopen it once
      // the child is dead. Leaving by _exit skips destructors and exit handlers, which would
      // otherwise tidy up as a real crash does not.
      if (pid == 0) {
        TMyDB db;
        db.Open(dir.file("Music"));
        db.PackProbe = [&](PackPoint at) {
          if (at != point) return;
          if (kill) ::kill(::getpid(), SIGKILL);
          ::_exit(7);
        };
        int32_t deleted = 0;
        int32_t kept = 0;
        db.Pack(deleted, kept);
        ::_exit(0);  // the probe never fired
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      if (kill) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << label;
      } else {
        // Code 7 comes only from the probe. A child that finished the pack exits with 0, which
        // would mean that the step was never reached.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << label;
      }
      // This must come before the size check below, because the reopen inside it is what completes
      // or undoes the pack.
      ExpectLiveTunes(dir, live);
      // Past the first rename the pack is finished by the reopen; before it, rolled back.
      const bool committed = point >= PackPoint::RecordFileReplaced;
      EXPECT_EQ(ReadBytes(dir.file("Music.dex")).size(), (committed ? 4u : 6u) * kTuneRecSize) << label;
    }
  }
}

TEST(StorePack, AFailureWhileWritingLeavesTheStoreFilesAsTheyWere) {
  TempDir dir;
  const auto live = BuildStore(dir, 4, {1});
  const std::string dex = ReadBytes(dir.file("Music.dex"));
  const std::string dax = ReadBytes(dir.file("Music.dax"));
  dbtest::FakeWindow window;
  TMyDB db;
  db.MainWindow = &window;
  db.Open(dir.file("Music"));
  db.PackProbe = [](PackPoint at) {
    // Thrown when the blobs are in the temporary but neither store file has been replaced. Pack
    // must pass the exception on, after showing the error and hiding the progress bar.
    if (at == PackPoint::BlobsCopied) throw StoreError("disk full");
  };
  int32_t deleted = 0;
  int32_t kept = 0;
  EXPECT_THROW(db.Pack(deleted, kept), StoreError);
  EXPECT_EQ(window.statuses.back(), "Error packing!");
  EXPECT_FALSE(window.visible);
  db.Close();
  EXPECT_EQ(ReadBytes(dir.file("Music.dex")), dex);
  EXPECT_EQ(ReadBytes(dir.file("Music.dax")), dax);
  ExpectLiveTunes(dir, live);
}

TEST(StorePackCrash, APackOfAnOlderVersionThatLostItsStoreFilesIsFinished) {
  // Older versions deleted both store files before renaming the temporaries; a crash there left
  // only the complete temporaries.
  TempDir packed;
  // This store is packed normally, only to obtain a complete pair of files for the temporaries
  // below.
  const auto live = BuildStore(packed, 4, {1});
  {
    TMyDB db;
    db.Open(packed.file("Music"));
    int32_t deleted = 0;
    int32_t kept = 0;
    db.Pack(deleted, kept);
  }
  TempDir dir;
  // InfoTemp.bak takes the place of the record file and DataTemp.bak that of the data file. The
  // folder has no Music files, so the open must rename the pair rather than create an empty store.
  WriteBytes(dir.file("InfoTemp.bak"), ReadBytes(packed.file("Music.dex")));
  WriteBytes(dir.file("DataTemp.bak"), ReadBytes(packed.file("Music.dax")));
  ExpectLiveTunes(dir, live);
  EXPECT_EQ(ReadBytes(dir.file("Music.dex")), ReadBytes(packed.file("Music.dex")));
  EXPECT_EQ(ReadBytes(dir.file("Music.dax")), ReadBytes(packed.file("Music.dax")));
}

}  // namespace
}  // namespace tw
