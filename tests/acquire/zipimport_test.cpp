// Archives into the store: only MIDI entries, each by its last name component, inside a private
// folder that is gone afterwards, with the entry limit, the dialog threshold and Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <zip.h>

#include "acquire/importer.h"
#include "acquire_fixtures.h"

namespace tw {
namespace {

using testing::BuildZip;
using testing::EmptyZipBytes;
using testing::Archive;
using testing::Library;
using testing::Smf;
using testing::ZipEntry;

// Looks the keys up in the order given, so a comparison with its result checks the order of
// storing as well as the titles.
std::vector<std::string> Titles(const Library& lib, const std::vector<int32_t>& keys) {
  std::vector<std::string> out;
  for (const int32_t k : keys) out.push_back(lib.Tune(k).Title);
  return out;
}

// Every regular file under folder, as paths relative to it.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), folder).string());
  }
  // The directory iterator promises no order, so two listings can be compared with == only after
  // sorting.
  std::sort(out.begin(), out.end());
  return out;
}

// The first four entries try climbing paths, an absolute path, an upper-case extension and
// backslashes, and are stored under their last component without the extension. The folder, the
// link, ".." and the text file are passed over without spoiling the "OK".
TEST(ZipRoad, WritesEntriesByTheirLastNameOnlyAndInsideItsOwnFolder) {
  Library lib;
  const std::string zip = lib.dir.file("work/hostile.zip");
  std::filesystem::create_directories(lib.dir.file("work"));
  ASSERT_TRUE(BuildZip(zip, {
                                {"../../escaped.mid", Smf(1, 61)},
                                {"/etc/absolute.mid", Smf(1, 62)},
                                {"a/../../../up.MID", Smf(1, 63)},
                                {"..\\..\\windows.mid", Smf(1, 64)},
                                {"folder.mid/", "", ZipEntry::Folder},
                                {"link.mid", "/etc/passwd", ZipEntry::Link},
                                {"..", "x"},
                                {"readme.txt", "words"},
                            }));
  // Taken after the archive is built, so hostile.zip itself is in both listings and does not count
  // as a difference.
  const std::vector<std::string> before = FilesUnder(lib.dir.path());
  const ImportResult r = lib.importer->ImportFile(Archive(zip));
  EXPECT_EQ(r.text, "OK");
  EXPECT_EQ(Titles(lib, r.keys), (std::vector<std::string>{"escaped", "absolute", "up", "windows"}));
  // The origin is the archive's path, a plus sign and the bare entry name; the folders inside the
  // archive leave no trace in it.
  EXPECT_EQ(lib.Tune(r.keys[0]).Origin, zip + "+escaped.mid");
  EXPECT_EQ(lib.StoredBytes(r.keys[3]), Smf(1, 64));
  // Nothing was written anywhere but the store and its own work folders, which are gone again.
  lib.importer.reset();
  // Listed only after the importer is destroyed, so whatever its destruction removes or leaves
  // behind counts too.
  std::vector<std::string> after = FilesUnder(lib.dir.path());
  // rfind with position 0 is a starts-with test. The paths are relative to the library folder, so
  // only files at its top level are excused; a "work/blob-1" would still fail the comparison.
  std::erase_if(after, [](const std::string& f) {
    return f.rfind("blob-", 0) == 0 || f.rfind("out-", 0) == 0 || f == "Artists.dex";  // "Unknown" was added
  });
  EXPECT_EQ(after, before);
  EXPECT_FALSE(std::filesystem::exists(lib.dir.file("ForTempZips")));
}

// Both entries end in x.mid, so the second could overwrite the first in the work folder or be
// taken for it. Different contents and lengths tell them apart, and the keys follow the order in
// the archive.
TEST(ZipRoad, EqualNamesInTwoFoldersAreTwoTunes) {
  Library lib;
  const std::string zip = lib.dir.file("two.zip");
  ASSERT_TRUE(BuildZip(zip, {{"a/x.mid", Smf(1, 60)}, {"b/x.mid", Smf(2, 70)}}, true));
  const ImportResult r = lib.importer->ImportFile(Archive(zip));
  ASSERT_EQ(r.text, "OK");
  ASSERT_EQ(r.keys.size(), 2u);
  EXPECT_EQ(lib.StoredBytes(r.keys[0]), Smf(1, 60));
  EXPECT_EQ(lib.StoredBytes(r.keys[1]), Smf(2, 70));
  EXPECT_EQ(lib.Tune(r.keys[1]).Seconds, 2);
}

TEST(ZipRoad, ResultTexts) {
  Library lib;
  std::vector<ZipEntry> six;
  // Six entries, none of them MIDI: this must be told apart from an archive that has no entries,
  // which gets a different text below.
  for (int i = 0; i < 6; ++i) six.push_back({"t" + std::to_string(i) + ".txt", "x"});
  ASSERT_TRUE(BuildZip(lib.dir.file("texts.zip"), six));
  ASSERT_TRUE(BuildZip(lib.dir.file("mixed.zip"),
                       {{"good.mid", Smf(1)}, {"bad.mid", "not midi"}, {"b.rmi", "MThd"}}));
  lib.Put("empty.zip", EmptyZipBytes());
  lib.Put("fake.zip", "this is no archive");
  const struct {
    const char* name;
    std::string text;
    size_t stored;
  } cases[] = {
      {"texts.zip", "No MIDI files in archive", 0},
      {"empty.zip", "Empty archive", 0},
      {"fake.zip", "Corrupt zip archive file", 0},
      {"missing.zip", "Corrupt zip archive file", 0},
      {"mixed.zip", "OK decompressing but " + lib.dir.path() + "/ForTempZips/", 1},
  };
  // Only as many characters as the expected text has are compared, because the mixed.zip text goes
  // on with the rest of a work path and the reason for the failure.
  for (const auto& c : cases) {
    const ImportResult r = lib.importer->ImportFile(Archive(lib.dir.file(c.name)));
    EXPECT_EQ(r.text.substr(0, c.text.size()), c.text) << c.name;
    EXPECT_EQ(r.keys.size(), c.stored) << c.name;
  }
  // The first failing entry's own text follows.
  const ImportResult mixed = lib.importer->ImportFile(Archive(lib.dir.file("mixed.zip")));
  // "not midi" is 8 bytes long, so this is the reason for bad.mid. b.rmi is not stored either, but
  // it comes later in the archive and its 4 bytes are not reported.
  EXPECT_NE(mixed.text.find(" is not MIDI file, has 8 bytes"), std::string::npos) << mixed.text;

  ImportRequest again = Archive(lib.dir.file("mixed.zip"));
  // good.mid is in the store from the imports above, so with this flag it becomes the first entry
  // to fail. Its "Duplicate" then takes the place of the reason for bad.mid.
  again.checkDuplicates = true;
  EXPECT_EQ(lib.importer->ImportFile(again).text, "OK decompressing but Duplicate");
}

// The limit counts entries of any kind: 9,998 texts and 2 tunes make 10,000 and pass, one more and
// the whole archive is refused with nothing stored. The dialog appears from 5 entries on, and
// limit.zip shows it with only two tunes inside. An archive without entries runs it as well.
TEST(ZipRoad, EntryLimitAndDialogThreshold) {
  Library lib(true);
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 9998; ++i) entries.push_back({"f" + std::to_string(i) + ".txt", ""});
  entries.push_back({"one.mid", Smf(1, 50)});
  entries.push_back({"two.mid", Smf(1, 51)});
  ASSERT_TRUE(BuildZip(lib.dir.file("limit.zip"), entries));
  entries.push_back({"three.mid", Smf(1, 52)});
  ASSERT_TRUE(BuildZip(lib.dir.file("over.zip"), entries));
  std::vector<ZipEntry> four;
  for (int i = 0; i < 4; ++i)
    four.push_back({"s" + std::to_string(i) + ".mid", Smf(1, static_cast<char>(40 + i))});
  ASSERT_TRUE(BuildZip(lib.dir.file("four.zip"), four));
  // The vector grows only after four.zip is written, so the two archives differ by a single entry,
  // right at the threshold.
  four.push_back({"s4.mid", Smf(1, 44)});
  ASSERT_TRUE(BuildZip(lib.dir.file("five.zip"), four));
  lib.Put("none.zip", EmptyZipBytes());

  const struct {
    const char* name;
    const char* text;
    size_t stored;
    bool dialog;
  } cases[] = {
      {"limit.zip", "OK", 2, true},                        // 10,000 entries
      {"over.zip", "Corrupt zip archive file", 0, false},  // 10,001
      {"four.zip", "OK", 4, false},
      {"five.zip", "OK", 5, true},
      {"none.zip", "Empty archive", 0, true},
  };
  for (const auto& c : cases) {
    // The cases share one library, so earlier dialog runs must be forgotten before the count can
    // speak for this import.
    lib.dialog.runs.clear();
    const ImportResult r = lib.importer->ImportFile(Archive(lib.dir.file(c.name)));
    EXPECT_EQ(r.text, c.text) << c.name;
    EXPECT_EQ(r.keys.size(), c.stored) << c.name;
    EXPECT_EQ(lib.dialog.runs.size(), c.dialog ? 1u : 0u) << c.name;
  }
}

TEST(ZipRoad, CancelKeepsWhatWasStoredAndIsNeverOkForNothing) {
  for (const int64_t cancelAfter : {0, 2}) {
    // A new library per round, since the live count below is compared with the tunes of this round
    // alone.
    Library lib(true);
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 6; ++i)
      entries.push_back({"e" + std::to_string(i) + ".mid", Smf(1, static_cast<char>(30 + i))});
    ASSERT_TRUE(BuildZip(lib.dir.file("big.zip"), entries));
    lib.dialog.cancelAfter = cancelAfter;
    const ImportResult r = lib.importer->ImportFile(Archive(lib.dir.file("big.zip")));
    // Cancelling before the first tune gives its own text. After two tunes the result is "OK" with
    // two keys, and the store holds exactly those two.
    EXPECT_EQ(r.text, cancelAfter == 0 ? "Import cancelled" : "OK") << cancelAfter;
    EXPECT_EQ(r.keys.size(), static_cast<size_t>(cancelAfter));
    EXPECT_EQ(lib.store->MyDB.LiveCount(), cancelAfter);
    EXPECT_FALSE(std::filesystem::exists(lib.dir.file("ForTempZips")));
  }
}

TEST(ZipRoad, AnEntryThatCannotBeUnpackedIsSkippedAndTheRestStored) {
  Library lib;
  std::string huge = Smf(1);
  // Zeros are added to a valid beginning, so the size and not a bad header makes the entry fail.
  // One byte over the limit tests its exact edge.
  huge.resize(kMaxUnzippedTuneBytes + 1, '\0');
  const std::string longName = std::string(4000, 'n') + ".mid";  // more than a file name may hold
  ASSERT_TRUE(BuildZip(lib.dir.file("bomb.zip"),
                       {{"small.mid", Smf(1, 70)}, {"huge.mid", huge}, {longName, Smf(1, 71)}, {"last.mid", Smf(1, 72)}},
                       true));
  const ImportResult r = lib.importer->ImportFile(Archive(lib.dir.file("bomb.zip")));
  // Two entries fail, but the text carries one reason. "last" comes after both of them, which
  // shows that the loop goes on past a failure.
  EXPECT_EQ(r.text, "OK decompressing but Error decompressing");
  EXPECT_EQ(Titles(lib, r.keys), (std::vector<std::string>{"small", "last"}));
  EXPECT_FALSE(std::filesystem::exists(lib.dir.file("ForTempZips")));
}

TEST(ZipRoad, ARequestHandledDuringAnArchiveImportCannotChangeItsCategory) {
  Library lib(true);
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 5; ++i)
    entries.push_back({"s" + std::to_string(i) + ".mid", Smf(1, static_cast<char>(20 + i))});
  ASSERT_TRUE(BuildZip(lib.dir.file("scan.zip"), entries));
  const std::string other = lib.Put("mail me.mid", Smf(1, 90));
  bool handled = false;
  // Runs inside the outer ImportFile. Waiting for a count of 2 puts the second request in the
  // middle, with entries of the archive still to come. The flag is set before the nested import,
  // so a pump during that import cannot start another one.
  lib.dialog.onPump = [&] {
    if (handled || lib.dialog.imported != 2) return;
    handled = true;  // another road into the store, while the archive pumps messages
    ImportRequest r = Archive(other);
    r.categoryName = "Email default";
    EXPECT_EQ(lib.importer->ImportFile(r).text, "OK");
  };
  ImportRequest scan = Archive(lib.dir.file("scan.zip"));
  scan.categoryName = "Rock";
  const ImportResult r = lib.importer->ImportFile(scan);
  // Without this check the test would also pass if the callback never got as far as its import.
  ASSERT_TRUE(handled);
  ASSERT_EQ(r.keys.size(), 5u);
  // A category kept in the importer instead of the request would show here as "Email default" on
  // the tunes stored after the nested import.
  for (const int32_t k : r.keys) EXPECT_EQ(lib.Tune(k).CategoryName, "Rock") << lib.Tune(k).Title;
}

}  // namespace
}  // namespace tw
