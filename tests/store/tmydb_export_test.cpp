/*
 * Drives extraction and export of stored tunes through a TMyDB working on real files in a
 * temporary folder. The fixture closes the store, shortens its data file and opens it again, so
 * each test starts from one readable tune and two broken ones. Extraction hands out the stored
 * archive byte for byte, while export unpacks it by way of the work folder and puts the MIDI file
 * at the target. The tests compare file contents after successes and failures alike.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/fileio.h"
#include "platform/zip.h"
#include "store/tmydb.h"
#include "store/tunezip.h"
#include "temp_dir.h"
#include "tmydb_fakes.h"

namespace tw {
namespace {

using dbtest::AppendBytes;
using dbtest::MakeTune;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The lengths are passed because the literals hold zero bytes, where a plain C string would end.
// The header chunk takes 14 bytes and the track chunk 4 + 8, 26 in all.
const std::string kMidi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + "MTrk" + std::string("\0\0\0\4\0\xFF\x2F\0", 8);

// A store whose tune 1 holds kMidi as the stored archive, tune 2 a damaged archive, and tune 3 an
// archive that the data file cuts short.
struct ExportFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(dir.file("work")));
    db.TempTrashDir = dir.file("work");
    db.Open(dir.file("Music"));
    const std::string tune = dir.file("AAATune.TTT");
    WriteBytes(tune, kMidi);
    ASSERT_TRUE(ZipOneFile(tune, dir.file("AAATune.Zzz")));
    archive = ReadBytes(dir.file("AAATune.Zzz"));
    AppendBytes(db, dir, MakeTune(1, 1, "Good", "/g"), archive);
    AppendBytes(db, dir, MakeTune(2, 1, "Damaged", "/d"), "PK\3\4 not really an archive");
    AppendBytes(db, dir, MakeTune(3, 1, "Cut", "/c"), archive);
    db.Close();
    // Cut the last blob short, then reopen.
    const std::string dax = ReadBytes(dir.file("Music.dax"));
    // Blobs lie in append order, so the 10 missing bytes come out of tune 3 and the first two
    // blobs stay whole.
    WriteBytes(dir.file("Music.dax"), dax.substr(0, dax.size() - 10));
    db.Open(dir.file("Music"));
  }

  TempDir dir;
  TMyDB db;
  std::string archive;
};

TEST_F(ExportFixture, ExtractBlobCopiesTheStoredArchive) {
  TTuneRec rec;
  EXPECT_TRUE(db.ExtractBlob(rec, dir.file("out.zip"), 1));
  EXPECT_EQ(rec.Title, "Good");
  EXPECT_EQ(ReadBytes(dir.file("out.zip")), archive);
  // A blob that the data file cuts short leaves an empty file.
  EXPECT_FALSE(db.ExtractBlob(rec, dir.file("out.zip"), 3));
  EXPECT_TRUE(FileExists(dir.file("out.zip")));
  EXPECT_EQ(ReadBytes(dir.file("out.zip")), "");
  // No tune has key 9; an unknown key must fail before the output file is created.
  EXPECT_FALSE(db.ExtractBlob(rec, dir.file("none.zip"), 9));
  EXPECT_FALSE(FileExists(dir.file("none.zip")));
}

TEST_F(ExportFixture, ExportReplacesTheTargetWithTheTunesFile) {
  WriteBytes(dir.file("target"), "the user's old file");
  EXPECT_TRUE(db.ExportTune(1, dir.file("target"), false));
  EXPECT_EQ(ReadBytes(dir.file("target")), kMidi);
  EXPECT_FALSE(FileExists(dir.file("work/ForExport.zip")));
  EXPECT_FALSE(FileExists(dir.file("work/AAATune.TTT")));
}

TEST_F(ExportFixture, AFailedExportLeavesTheTargetAsItWas) {
  for (const int32_t key : {2, 3, 9}) {
    for (const bool asZip : {false, true}) {
      WriteBytes(dir.file("target"), "keep");
      WriteBytes(dir.file("target.mid"), "keep mid");
      WriteBytes(dir.file("target.zip"), "keep zip");
      EXPECT_FALSE(db.ExportTune(key, dir.file("target"), asZip)) << key;
      // A plain export writes to the target name itself, a zip export to that name with .mid and
      // .zip added, so the three files are checked in both modes.
      EXPECT_EQ(ReadBytes(dir.file("target")), "keep") << key;
      EXPECT_EQ(ReadBytes(dir.file("target.mid")), "keep mid") << key;
      EXPECT_EQ(ReadBytes(dir.file("target.zip")), "keep zip") << key;
      EXPECT_FALSE(FileExists(dir.file("work/ForExport.zip"))) << key;
    }
  }
}

TEST_F(ExportFixture, ExportAsZipWritesTheMidiFileAndItsArchive) {
  WriteBytes(dir.file("target.mid"), "old");
  EXPECT_TRUE(db.ExportTune(1, dir.file("target"), true));
  EXPECT_EQ(ReadBytes(dir.file("target.mid")), kMidi);
  ZipReader reader;
  ASSERT_TRUE(reader.Open(dir.file("target.zip")));
  ASSERT_EQ(reader.EntryCount(), 1);
  // The entry takes its name from the target, not from the AAATune.TTT that was packed into the
  // store.
  EXPECT_EQ(reader.EntryName(0), "target.mid");
  ASSERT_TRUE(ForceDirectories(dir.file("check")));
  std::string written;
  ASSERT_TRUE(reader.ExtractEntry(0, dir.file("check"), 1 << 20, written));
  EXPECT_EQ(ReadBytes(written), kMidi);
}

TEST_F(ExportFixture, ExportCrossesFileSystems) {
  // The work folder on a memory file system, the target on the test folder's.
  struct stat shm;
  struct stat tmp;
  // With one device number for both folders a rename would simply work, and the test would prove
  // nothing.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) {
    GTEST_SKIP() << "no second file system";
  }
  // A writable array, because mkdtemp fills in the X characters in place.
  char pattern[] = "/dev/shm/tw-export-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  db.TempTrashDir = pattern;
  WriteBytes(dir.file("target"), "old");
  const bool exported = db.ExportTune(1, dir.file("target"), false);
  const bool exportedZip = db.ExportTune(1, dir.file("zipped"), true);
  ::rmdir(pattern);
  EXPECT_TRUE(exported);
  EXPECT_EQ(ReadBytes(dir.file("target")), kMidi);
  EXPECT_TRUE(exportedZip);
  EXPECT_EQ(ReadBytes(dir.file("zipped.mid")), kMidi);
  EXPECT_TRUE(FileExists(dir.file("zipped.zip")));
}

}  // namespace
}  // namespace tw
