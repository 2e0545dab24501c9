/*
 * Checks zip reading and writing on real archives in a temporary directory. A ZipWriter is opened,
 * given entries and closed, and the archive is written at the close; a ZipReader then checks or
 * extracts entries by index, under a size cap the caller gives. Some tests alter bytes or move
 * files between these steps to see that a failure leaves nothing half-made behind.
 */
#include "platform/zip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/bytes.h"
#include "temp_dir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(SafeEntryFileName, KeepsOnlyTheLastComponent) {
  struct Case {
    const char* stored;
    const char* safe;
  };
  // Both slashes separate components, whichever system stored the name. An empty result means
  // there is no usable name: the last component is missing, "." or "..". Three dots are an
  // ordinary file name.
  const Case cases[] = {
      {"AAATune.TTT", "AAATune.TTT"},
      {"a/b/c.mid", "c.mid"},
      {"../x.mid", "x.mid"},
      {"..\\..\\x.mid", "x.mid"},
      {"/etc/x.mid", "x.mid"},
      {"a\\b/c.mid", "c.mid"},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"a/..", ""},
      {"dir/", ""},
      {"dir\\", ""},
      {"...", "..."},
      {".hidden", ".hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeEntryFileName(c.stored), c.safe) << c.stored;
}

TEST(ZipReader, StopsAtTheCapWhateverTheEntryDeclares) {
  TempDir dir;
  WriteBytes(dir.file("t.mid"), std::string(100000, 'm'));
  ZipWriter writer;
  ASSERT_TRUE(writer.Open(dir.file("a.zip"), ZipWriter::Mode::Create));
  ASSERT_EQ(writer.AddFile(dir.file("t.mid"), "t.mid"), ZipWriter::AddResult::Added);
  ASSERT_TRUE(writer.Close());
  // Both headers claim 10 bytes; the data inflates to 100,000.
  std::string zip = ReadBytes(dir.file("a.zip"));
  // The uncompressed size stands 22 bytes into the local header and, below, 24 bytes into the
  // central directory record.
  PutU32LE(reinterpret_cast<uint8_t*>(zip.data() + zip.find("PK\x03\x04") + 22), 10);
  PutU32LE(reinterpret_cast<uint8_t*>(zip.data() + zip.find("PK\x01\x02") + 24), 10);
  WriteBytes(dir.file("a.zip"), zip);
  fs::create_directory(dir.file("out"));

  ZipReader reader;
  ASSERT_TRUE(reader.Open(dir.file("a.zip")));
  EXPECT_EQ(reader.UncompressedSize(0), 10);
  std::string written;
  // The reader reports the declared 10 bytes, yet extraction counts what really comes out: it
  // stops past 1,000 and leaves no file. A cap of exactly 100,000 lets the whole entry through, so
  // the cap itself is still allowed.
  EXPECT_FALSE(reader.ExtractEntry(0, dir.file("out"), 1000, written));
  EXPECT_EQ(written, "");
  EXPECT_TRUE(fs::is_empty(dir.file("out")));
  EXPECT_TRUE(reader.ExtractEntry(0, dir.file("out"), 100000, written)) << reader.error();
  EXPECT_EQ(fs::file_size(written), 100000u);
}

TEST(ZipWriter, AFailedCloseLeavesTheOldArchiveAndNoTemporary) {
  TempDir dir;
  WriteBytes(dir.file("a.mid"), "a");
  WriteBytes(dir.file("b.mid"), "b");
  WriteBytes(dir.file("box.zip"), "");
  ZipWriter writer;
  ASSERT_TRUE(writer.Open(dir.file("box.zip"), ZipWriter::Mode::Create));
  ASSERT_EQ(writer.AddFile(dir.file("a.mid"), "a.mid"), ZipWriter::AddResult::Added);
  ASSERT_TRUE(writer.Close());
  const std::string before = ReadBytes(dir.file("box.zip"));

  // The same writer is opened again after a failed close, so a failure must not leave it stuck.
  // Both modes have to keep the old archive until the new one is complete.
  for (auto mode : {ZipWriter::Mode::Create, ZipWriter::Mode::OpenOrCreate}) {
    ASSERT_TRUE(writer.Open(dir.file("box.zip"), mode));
    // Adding succeeds while the file exists, but its data is read only at the close, which is why
    // moving it in between makes the close fail.
    ASSERT_EQ(writer.AddFile(dir.file("b.mid"), "b.mid"), ZipWriter::AddResult::Added);
    fs::rename(dir.file("b.mid"), dir.file("b.moved"));  // gone by the time the archive is written
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.error().empty());
    fs::rename(dir.file("b.moved"), dir.file("b.mid"));
    EXPECT_EQ(ReadBytes(dir.file("box.zip")), before);
    // The three are a.mid, b.mid and box.zip; a fourth would be a leftover temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
  }
}

TEST(ZipWriter, CompressedCopyKeepsTheBytesAndVerifyCatchesADamagedEntry) {
  TempDir dir;
  std::string song;
  for (int i = 0; i < 5000; ++i) song += "note " + std::to_string(i % 97) + ";";
  WriteBytes(dir.file("song.mid"), song);
  for (const char* blob : {"one.zip", "two.zip"}) {
    ZipWriter w;
    ASSERT_TRUE(w.Open(dir.file(blob), ZipWriter::Mode::Create));
    ASSERT_EQ(w.AddFile(dir.file("song.mid"), "AAATune.TTT"), ZipWriter::AddResult::Added);
    ASSERT_TRUE(w.Close());
  }
  ZipWriter writer;
  ASSERT_TRUE(writer.Open(dir.file("out.zip"), ZipWriter::Mode::Create));
  EXPECT_EQ(writer.AddCompressedCopy(dir.file("one.zip"), 0, "A.mid"), ZipWriter::AddResult::Added);
  EXPECT_EQ(writer.AddCompressedCopy(dir.file("two.zip"), 0, "B.mid"), ZipWriter::AddResult::Added);
  // Duplicates are judged by the name in the new archive, not by content or source. Index 1 fails
  // because two.zip has a single entry, and none.zip does not exist. None of these refusals spoils
  // the writer: the close still succeeds with the two good entries.
  EXPECT_EQ(writer.AddCompressedCopy(dir.file("two.zip"), 0, "A.mid"), ZipWriter::AddResult::Duplicate);
  EXPECT_EQ(writer.AddCompressedCopy(dir.file("two.zip"), 1, "C.mid"), ZipWriter::AddResult::Failed);
  EXPECT_EQ(writer.AddCompressedCopy(dir.file("none.zip"), 0, "D.mid"), ZipWriter::AddResult::Failed);
  ASSERT_TRUE(writer.Close()) << writer.error();

  ZipReader reader;
  ASSERT_TRUE(reader.Open(dir.file("out.zip")));
  ASSERT_EQ(reader.EntryCount(), 2);
  fs::create_directory(dir.file("x"));
  for (int64_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(reader.VerifyEntry(i, song.size()));
    std::string written;
    ASSERT_TRUE(reader.ExtractEntry(i, dir.file("x"), song.size(), written)) << reader.error();
    EXPECT_EQ(ReadBytes(written), song);
  }
  // One byte less than the entry holds is enough to refuse it, while the exact size passed above.
  EXPECT_FALSE(reader.VerifyEntry(0, song.size() - 1));  // over the cap

  // A flipped byte in the deflated data: the checksum (or the inflate) refuses it.
  std::string damaged = ReadBytes(dir.file("one.zip"));
  // 30 bytes of fixed local header and 11 of the name "AAATune.TTT" come first, so this lands some
  // 40 bytes into what follows the name. The central directory is untouched, which is why the
  // archive still opens and only the entry's check fails.
  damaged[30 + 11 + 40] ^= 0x55;
  WriteBytes(dir.file("one.zip"), damaged);
  ZipReader bad;
  ASSERT_TRUE(bad.Open(dir.file("one.zip")));
  EXPECT_FALSE(bad.VerifyEntry(0, song.size()));
}

}  // namespace
}  // namespace tw
