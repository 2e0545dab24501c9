/*
 * Brings files in the two ways a user hands them over, by dropping them and through the file
 * dialog, and checks the records made and the status lines shown. ImportDroppedFiles and
 * ImportLocalFiles pass the files to the Library's importer and report through the callbacks of
 * ImportProgress, which the tests collect in a vector to compare texts and their order. The
 * remaining tests cover what surrounds such an import: the list of target paths, turning a picked
 * or typed category and artist into keys, and finding disk volumes in a mount table.
 */
#include "acquire/localimport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "acquire_fixtures.h"
#include "platform/text.h"

namespace tw {
namespace {

using testing::BuildZip;
using testing::Library;
using testing::Smf;

// A dropped file's title ends at its first dot, so "my.song.mid" becomes "my". The text file and
// the missing file are passed over without a message and take no key: the four tunes get keys 1 to
// 4 in the order of the list.
TEST(DroppedFiles, TitleCategoryAndWhatIsPassedOver) {
  Library lib;
  // The record must come back with this very key and with the blanks still in the name.
  const int32_t rock = lib.cats.AddCategory(" Rock ");  // a name with blanks, as typed once
  // Two folder names of 150 characters make a path longer than 300, while each name stays within
  // the file system's limit of 255 bytes.
  const std::string longFolder = std::string(150, 'd') + "/" + std::string(150, 'e');
  const std::vector<std::string> paths = {
      lib.Put("my.song.mid", Smf(1, 60)),
      lib.Put("Song.mid", Smf(1, 61)),
      lib.Put("song.mid", Smf(1, 62)),  // differs only in case: another file
      lib.Put(longFolder + "/deep.mid", Smf(1, 63)),
      lib.Put("notes.txt", "words"),
      lib.dir.file("gone.mid"),
  };
  ASSERT_GT(paths[3].size(), 300u);
  // The empty progress has none of its callbacks set, so the import must do without them.
  ImportDroppedFiles(*lib.importer, *lib.lists, paths, rock, {});
  ASSERT_EQ(lib.store->MyDB.LiveCount(), 4);
  const char* titles[] = {"my", "Song", "song", "deep"};
  for (int32_t key = 1; key <= 4; ++key) {
    const TTuneRec rec = lib.Tune(key);
    EXPECT_EQ(rec.Title, titles[key - 1]);
    EXPECT_EQ(rec.CategoryKey, rock);
    EXPECT_EQ(rec.CategoryName, " Rock ");
    EXPECT_EQ(rec.FullName, "Unknown");
    // Ties each key to its file: key 1 must hold the tune made with 60, key 4 the one made with
    // 63. A blob stored under the wrong record would show here.
    EXPECT_EQ(lib.StoredBytes(key), Smf(1, static_cast<char>(59 + key)));
  }
  // The origin field has a fixed length, so a long path is compared in the form the store keeps,
  // not as the full path.
  EXPECT_EQ(lib.Tune(4).Origin, StoredForm(paths[3], kOriginLen));

  // On ALL CATEGORIES.
  ImportDroppedFile(*lib.importer, *lib.lists, lib.Put("other.mid", Smf(1, 64)), 0);
  // Key 0 stands for no chosen category, and such a drop is filed under the default one.
  EXPECT_EQ(lib.Tune(5).CategoryName, "Windows default");
  EXPECT_TRUE(lib.box.shown.empty());
}

// A West European title keeps a character a byte in its field of 125; a Greek one takes UTF-8.
TEST(DroppedFiles, TitlesKeepTheirCharactersWhereWindows1252HasAPlaceForThem) {
  Library lib;
  // Both titles have 100 characters and take 200 bytes in UTF-8. The first fits the field because
  // Windows-1252 needs one byte for each letter, 100 in all. The second has no such form and is
  // cut to 124 bytes, which is 62 whole letters; a cut at 125 would split one.
  std::string eAcutes, alphas;
  for (int i = 0; i < 100; ++i) {
    eAcutes += "\xC3\xA9";
    alphas += "\xCE\xB1";
  }
  ImportDroppedFiles(*lib.importer, *lib.lists,
                     {lib.Put(eAcutes + ".mid", Smf(1, 60)), lib.Put(alphas + ".mid", Smf(1, 61))}, 0, {});
  ASSERT_EQ(lib.store->MyDB.LiveCount(), 2);
  EXPECT_EQ(lib.Tune(1).Title, eAcutes);
  EXPECT_EQ(lib.Tune(2).Title, alphas.substr(0, 124));
}

// Pins the order of the calls: a status line, begin with the number of files, a position counted
// from 0 for each file, also for one that is not added, then end, and the closing status after
// that.
TEST(DroppedFiles, ProgressAndStatusTexts) {
  Library lib;
  std::vector<std::string> log;
  ImportProgress p;
  p.status = [&](const std::string& t) { log.push_back(t); };
  p.begin = [&](int n) { log.push_back("begin " + std::to_string(n)); };
  p.position = [&](int i) { log.push_back("at " + std::to_string(i)); };
  p.end = [&] { log.push_back("end"); };
  ImportDroppedFiles(*lib.importer, *lib.lists, {lib.Put("a.mid", Smf(1)), lib.Put("b.txt", "x")}, 0, p);
  EXPECT_EQ(log, (std::vector<std::string>{"Importing drag/drop files...", "begin 2", "at 0", "at 1", "end",
                                           "Done: 1 of 2 files not added (1 not MIDI)"}));
}

// Drops are as quiet as a batch of the file dialog, and end with the same account of what was left
// out: a name that is gone by now and a folder have their own reasons.
TEST(DroppedFiles, TheLastStatusTellsWhatWasNotAdded) {
  Library lib;
  const std::string good = lib.Put("good.mid", Smf(1, 60));
  // A folder whose name ends like a tune's: it must be left out for what it is, not for its name.
  std::filesystem::create_directories(lib.dir.file("folder.mid"));
  // The reasons add up to the files left out. In the batch, bad.mid and notes.txt are not MIDI,
  // whatever their endings, and cut.mid counts as damaged: its ten bytes begin like a MIDI file
  // but stop inside the header. The length is given with its text because the literal holds zero
  // bytes.
  const struct {
    const char* name;
    std::vector<std::string> files;
    const char* status;
  } cases[] = {
      {"all added", {good}, "Done"},
      {"the dialog's batch",
       {lib.Put("bad.mid", "not midi"), lib.Put("cut.mid", std::string("MThd\0\0\0\6\0\1", 10)),
        lib.Put("notes.txt", "words"), lib.Put("c.mid", Smf(1, 62))},
       "Done: 3 of 4 files not added (2 not MIDI, 1 damaged)"},
      {"gone and a folder", {lib.dir.file("gone.mid"), lib.dir.file("folder.mid"), lib.Put("d.mid", Smf(1, 63))},
       "Done: 2 of 3 files not added (1 not found, 1 not a file)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> said;
    ImportProgress p;
    p.status = [&](const std::string& t) { said.push_back(t); };
    const std::vector<ImportResult> results = ImportDroppedFiles(*lib.importer, *lib.lists, c.files, 0, p);
    // There is one result for each file, added or not.
    EXPECT_EQ(results.size(), c.files.size()) << c.name;
    EXPECT_EQ(said, (std::vector<std::string>{"Importing drag/drop files...", c.status})) << c.name;
  }
  EXPECT_TRUE(lib.box.shown.empty());
}

// A single file may put up a message, while several never do: the box holds one message after the
// first call and still one after the second, although bad.mid is in both.
TEST(LocalFiles, ImportsUnderTheChosenKeysAndQuietOnlyForSeveral) {
  Library lib;
  const int32_t cat = lib.cats.AddCategory("Jazz");
  const int32_t artist = lib.artists->AddArtist("John", "Smith");
  const std::string a = lib.Put("a.mid", Smf(1, 60));
  const std::string bad = lib.Put("bad.mid", "not midi");

  // One file asks its questions.
  std::vector<ImportResult> results =
      ImportLocalFiles(*lib.importer, *lib.lists, {bad}, cat, artist, true, {});
  EXPECT_EQ(lib.box.shown.size(), 1u);
  // Several are quiet; the duplicate check follows the dialog's box.
  results = ImportLocalFiles(*lib.importer, *lib.lists, {a, bad, a}, cat, artist, true, {});
  EXPECT_EQ(lib.box.shown.size(), 1u);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].text, "OK");
  // The same path twice in one batch: the second finds the first, although both came in the same
  // call.
  EXPECT_EQ(results[2].text, "Duplicate");
  const TTuneRec rec = lib.Tune(results[0].keys.at(0));
  EXPECT_EQ(rec.Title, "a");
  EXPECT_EQ(rec.CategoryName, "Jazz");
  EXPECT_EQ(rec.FullName, "John Smith");
  EXPECT_EQ(lib.lists->resorts, 1);  // once, after several files
}

// A batch imports quietly, so its last status line says what it left out and why.
TEST(LocalFiles, BatchEndsWithWhatWasNotAdded) {
  Library lib;
  const std::string a = lib.Put("a.mid", Smf(1, 60));
  const std::string b = lib.Put("b.mid", Smf(1, 61));
  // The cases share one library and their order counts: the first stores a.mid, which makes it
  // "already in the library" in the second. There, two files not MIDI, one damaged and one known
  // make 4 of 5.
  const struct {
    const char* name;
    std::vector<std::string> files;
    const char* status;
  } cases[] = {
      {"all added", {a, b}, "Done"},
      {"skipped files",
       {lib.Put("bad.mid", "not midi"), lib.Put("cut.mid", std::string("MThd\0\0\0\6\0\1", 10)),
        lib.Put("notes.txt", "words"), a, lib.Put("c.mid", Smf(1, 62))},
       "Done: 4 of 5 files not added (2 not MIDI, 1 damaged, 1 already in the library)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> said;
    ImportProgress p;
    p.status = [&](const std::string& t) { said.push_back(t); };
    ImportLocalFiles(*lib.importer, *lib.lists, c.files, 0, 0, true, p);
    EXPECT_EQ(said, (std::vector<std::string>{"Importing files...", c.status})) << c.name;
  }
}

// Cancel in the progress dialog of an archive: the status line says that the import was cancelled
// and how many of the archive's tunes were added, for the file dialog's one file (which otherwise
// ends with "Done") and for a drop among other files.
TEST(LocalFiles, ACancelledArchiveSaysSoAndHowManyOfItsTunesWereAdded) {
  Library lib(true);
  std::vector<testing::ZipEntry> entries;
  // Each entry gets its own number, so the six tunes differ in content.
  for (int i = 0; i < 6; ++i) entries.push_back({"t" + std::to_string(i) + ".mid", Smf(1, static_cast<char>(40 + i))});
  const std::string zip = lib.dir.file("six.zip");
  ASSERT_TRUE(BuildZip(zip, entries));
  const std::string damaged = lib.Put("damaged.mid", testing::DamagedSmf());
  // cancelAfter is the number of tunes after which the dialog cancels; 0 cancels before the first
  // and -1 never. In the drop, the archive cut short is not among the files "not added", which is
  // why just the damaged one is counted there. Tunes added by an earlier case come again in later
  // ones and still count as added.
  const struct {
    const char* name;
    int64_t cancelAfter;
    bool dropped;
    std::vector<std::string> files;
    const char* status;
  } cases[] = {
      {"the file dialog", 2, false, {zip}, "Cancelled: 2 of 6 tunes of the archive added"},
      {"before the first entry", 0, false, {zip}, "Cancelled: 0 of 6 tunes of the archive added"},
      {"a drop", 3, true, {damaged, zip},
       "Cancelled: 3 of 6 tunes of the archive added; 1 of 2 files not added (1 damaged)"},
      {"not cancelled", -1, true, {zip}, "Done"},
  };
  for (const auto& c : cases) {
    // The dialog is shared by the cases, so its count must start from 0 again, or a later case
    // would cancel too early.
    lib.dialog.imported = 0;
    lib.dialog.cancelAfter = c.cancelAfter;
    std::vector<std::string> said;
    ImportProgress p;
    p.status = [&](const std::string& t) { said.push_back(t); };
    if (c.dropped) {
      ImportDroppedFiles(*lib.importer, *lib.lists, c.files, 0, p);
    } else {
      ImportLocalFiles(*lib.importer, *lib.lists, c.files, 0, 0, false, p);
    }
    ASSERT_FALSE(said.empty()) << c.name;
    EXPECT_EQ(said.back(), c.status) << c.name;
  }
}

// Sorting goes by byte value, which puts "B" before "a". Add returns false for a path already in
// the list and leaves the list as it was.
TEST(LocalFiles, TargetListIsSortedAndKeepsEachPathOnce) {
  TargetList list;
  EXPECT_TRUE(list.Add("/m/b.mid"));
  EXPECT_TRUE(list.Add("/m/a.mid"));
  EXPECT_FALSE(list.Add("/m/b.mid"));
  EXPECT_TRUE(list.Add("/m/B.mid"));  // letter case makes another file
  EXPECT_EQ(list.entries(), (std::vector<std::string>{"/m/B.mid", "/m/a.mid", "/m/b.mid"}));
}

// A choice that starts with 0 takes the listed key and ignores the text; one that starts with -1
// looks up the typed text. Typed artists match in any letter case, typed categories only exactly,
// and what is not found is added.
TEST(LocalFiles, ResolveKeys) {
  Library lib;
  const int32_t rock = lib.cats.AddCategory("Rock");
  const int32_t smith = lib.artists->AddArtist("John", "Smith");
  const struct {
    KeyChoice category;
    KeyChoice artist;
    const char* categoryName;  // of the resolved key
    const char* artistName;
  } cases[] = {
      {{0, {std::to_string(rock)}, "ignored"}, {0, {std::to_string(smith)}, "ignored"}, "Rock", "John Smith"},
      {{-1, {}, "Rock"}, {-1, {}, "smith, JOHN"}, "Rock", "John Smith"},    // typed, found again
      {{-1, {}, "rock"}, {-1, {}, "Beatles, The"}, "rock", "The Beatles"},  // case makes a new category
  };
  for (const auto& c : cases) {
    int32_t cat = 0, artist = 0;
    ResolveLocalKeys(*lib.lists, c.category, c.artist, cat, artist);
    EXPECT_EQ(lib.cats.NameOfKey(cat), c.categoryName) << c.category.text;
    std::string first, last;
    lib.artists->NamesOfKey(artist, first, last);
    EXPECT_EQ(MakeFullName(first, last), c.artistName) << c.artist.text;
  }
  // "Rock" and "rock": the typed "Rock" of the second row was found and added nothing.
  EXPECT_EQ(lib.cats.Items().size(), 2u);
}

// The table holds what the parser must cope with: a row without the optional "shared" field, a
// blank written as octal 040, /home mounted twice, and a line that is no entry. Volumes without a
// disk behind them, proc and tmpfs, drop out, and the rest come sorted with each mount point once.
TEST(Volumes, MountInfoGivesTheDiskVolumes) {
  const std::string text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:5 / /proc rw shared:2 - proc proc rw\n"
      "24 22 0:20 / /run rw - tmpfs tmpfs rw\n"
      "30 22 8:17 / /media/u/USB\\040STICK rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
      "31 22 8:2 / /home rw - xfs /dev/sda2 rw\n"
      "32 22 8:2 /bind /home rw - xfs /dev/sda2 rw\n"
      "garbage line\n";
  const std::vector<MountedVolume> volumes = DriveVolumes(ParseMountInfo(text));
  std::vector<std::string> points;
  for (const auto& v : volumes) points.push_back(v.mountPoint);
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/home", "/media/u/USB STICK"}));
  // The indexes rely on that sorted order: 1 is /home and 2 is the USB stick.
  EXPECT_TRUE(IsFixedVolume(volumes[1]));
  EXPECT_FALSE(IsFixedVolume(volumes[2]));
  EXPECT_EQ(VolumeOfPath(volumes, "/home/u/a.mid"), "/home");
  // A mount point must match whole folder names. "/homework" merely begins with the same letters
  // as "/home", so the file belongs to the root volume.
  EXPECT_EQ(VolumeOfPath(volumes, "/homework/a.mid"), "/");
  // These two ask the running system, not the table above.
  EXPECT_TRUE(IsDriveReady("/"));
  EXPECT_FALSE(IsDriveReady("/no/such/volume"));
}

}  // namespace
}  // namespace tw
