/*
 * Takes files through the importer and compares three things: the result text, the keys handed
 * back and what the store then holds. The first tests feed text rules and the choice of road from
 * tables; the later ones build a fresh Library, put files in it and call ImportFile or
 * ImportFiles. Quiet makes the request they start from, and a test that wants questions clears its
 * quiet flag and scripts the answers in lib.box beforehand. Records, blobs, message texts and
 * left-over work files are read back from the same Library, so the order of imports within a test
 * decides keys and counts.
 */
#include "acquire/importer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <csignal>
#include <filesystem>

#include "acquire_fixtures.h"

namespace tw {
namespace {

using testing::DamagedSmf;
using testing::Library;
using testing::Rmid;
using testing::Smf;

// The order in which the endings are tried shows in two rows: "song.rmi.mid" loses ".mid" and then
// ".rmi", while "song.mid.rmi" loses just ".rmi", since its ".mid" is not at the end. An ".rmi"
// ending sets the type; a name with neither ending counts as MIDI and keeps its title.
TEST(TitleRule, CutsOneFinalExtensionAndTurnsUnderscoresIntoBlanks) {
  const struct {
    const char* given;
    const char* title;
    const char* type;
  } cases[] = {
      {"my_song.MID", "my song", "MIDI"},
      {"a.mid.mid", "a.mid.mid", "MIDI"},  // the first ".MID" is not at the end
      {"song.rmi.mid", "song", "RMI"},
      {"tune.Rmi", "tune", "RMI"},
      {".mid", ".mid", "MIDI"},  // four characters stay whole
      {"  x.mid  ", "x", "MIDI"},
      {"no extension", "no extension", "MIDI"},
      {"song.mid.rmi", "song.mid", "RMI"},
  };
  for (const auto& c : cases) {
    const TitleAndType t = MakeTitleAndType(c.given);
    EXPECT_EQ(t.title, c.title) << c.given;
    EXPECT_EQ(t.fileType, c.type) << c.given;
  }
}

// A known ending decides without a look at the bytes, so "x.rmi" goes the MIDI road whatever it
// holds. Otherwise the first bytes decide: "MThd" or a RIFF wrapper means MIDI, "PK" with 3,4 or
// 5,6 means zip (the latter is how an archive with no entries begins). ".midi" is not a known
// ending, so "x.midi" with plain text has no road.
TEST(ImportRoad, IsChosenByTheFilesOwnNameThenItsContent) {
  Library lib;
  const struct {
    const char* path;
    // A std::string, because a MIDI file has zero bytes in its header, where a C string would end.
    std::string bytes;
    ImportRoad road;
  } cases[] = {
      {"Tunes.Mid/pack.zip", "PK\x03\x04 rest", ImportRoad::Zip},  // a folder's ".MID" plays no part
      {"Archive.zip/song.MID", Smf(1), ImportRoad::Midi},
      {"plain.ZIP", "not a zip at all", ImportRoad::Zip},  // then refused as a corrupt archive
      {"x.rmi", "whatever", ImportRoad::Midi},
      {"cache/4f2a9c", Smf(1), ImportRoad::Midi},
      {"cache/riff", Rmid(Smf(1)), ImportRoad::Midi},
      {"cache/zipped", "PK\x05\x06", ImportRoad::Zip},
      {"notes.txt", "MThd and more", ImportRoad::Midi},  // an unknown extension leaves it to the content
      {"readme", "plain text", ImportRoad::None},
      {"x.midi", "plain text", ImportRoad::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseImportRoad(lib.Put(c.path, c.bytes)), c.road) << c.path;
  }
}

// What stands before the first comma is the last name; later commas stay in the first name. The
// blank after the comma is kept, so "Beatles, The" gives " The", and a caller that wants it bare
// must trim it.
TEST(ArtistName, SplitsAtTheFirstCommaAndJoinsBack) {
  const struct {
    const char* text;
    const char* first;
    const char* last;
  } cases[] = {{"Beatles, The", " The", "Beatles"},
               {"Mozart", "", "Mozart"},
               {" , ", "", ""},
               {"Bach, Johann, S.", " Johann, S.", "Bach"},
               {"Smith,", "", "Smith"}};
  for (const auto& c : cases) {
    std::string first, last;
    SplitArtistName(c.text, first, last);
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
  }
  // Joining leaves the comma out when there is no first name, but keeps it when the last name is
  // missing, so that splitting the text again puts the name on the right side.
  EXPECT_EQ(JoinArtistName("Johann S.", "Bach"), "Bach, Johann S.");
  EXPECT_EQ(JoinArtistName("", "Bach"), "Bach");
  EXPECT_EQ(JoinArtistName("Johann S.", ""), ", Johann S.");
  EXPECT_EQ(JoinArtistName("", ""), "");
}

// A request that asks nothing: with quiet set, the outcome is told by the result text alone. The
// path is its own origin, and category and artist are given by name. The duplicate check is not
// set here; tests that need it switch it on in their copy.
ImportRequest Quiet(const std::string& path, const std::string& title) {
  ImportRequest r;
  r.fileName = path;
  r.title = title;
  r.origin = path;
  r.categoryName = "Windows default";
  r.artistName = "Unknown";
  r.quiet = true;
  return r;
}

// Size is judged before content: files of 0, 3 and 4 bytes get "Invalid file size", while the 5
// bytes of other.mid get as far as the check of their content.
TEST(MidiRoad, QuietResultTexts) {
  Library lib;
  const std::string fifo = lib.dir.file("pipe.mid");
  // Nobody opens the other end of this FIFO, so an importer that opened it for reading would block
  // and the test would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string bytes;  // empty name: the FIFO above
    std::string text;
  } cases[] = {
      {"short.mid", "MThd\x00", "Invalid file size"},
      {"tiny.mid", "MTh", "Invalid file size"},
      {"empty.mid", "", "Invalid file size"},
      {"", "", "Invalid file size"},  // a FIFO is not read, and the import does not wait on it
      {"broken.mid", DamagedSmf(), "Corrupted MIDI file"},
      {"good.mid", Smf(2), "OK"},
  };
  for (const auto& c : cases) {
    const std::string path = *c.name ? lib.Put(c.name, c.bytes) : fifo;
    EXPECT_EQ(lib.importer->ImportFile(Quiet(path, c.name)).text, c.text) << c.name;
  }
  const std::string other = lib.Put("other.mid", "ABCDE");
  EXPECT_EQ(lib.importer->ImportFile(Quiet(other, "other.mid")).text,
            other + " is not MIDI file, has 5 bytes");
  // Of all the files above just good.mid was stored, and none of the refusals put up a message.
  EXPECT_EQ(lib.store->MyDB.LiveCount(), 1);
  EXPECT_TRUE(lib.box.shown.empty());
}

// Expects title, type, duration, checksum and blob to come from their own sources: the title and
// type from the given name, the duration from the content, the checksum and blob from the file's
// bytes.
TEST(MidiRoad, StoresTheRecordAndABlobHoldingTheFilesOwnBytes) {
  Library lib;
  const std::string smf = Smf(3);
  const std::string riff = Rmid(Smf(5));
  const struct {
    const char* name;
    std::string bytes;
    const char* title;
    const char* type;
    int32_t seconds;
    const char* duration;
  } cases[] = {
      {"my_song.mid", smf, "my song", "MIDI", 3, "0:03"},
      {"x.mid", riff, "x", "MIDI", 0, "?"},   // a RIFF file learns its duration when played
      {"y.rmi", smf, "y", "RMI", 3, "0:03"},  // the type follows the title, the duration the content
  };
  for (const auto& c : cases) {
    const std::string path = lib.Put(c.name, c.bytes);
    const ImportResult r = lib.importer->ImportFile(Quiet(path, c.name));
    ASSERT_EQ(r.text, "OK") << c.name;
    ASSERT_EQ(r.keys.size(), 1u);
    const TTuneRec rec = lib.Tune(r.keys[0]);
    EXPECT_EQ(rec.Title, c.title);
    EXPECT_EQ(rec.FileType, c.type);
    EXPECT_EQ(rec.Seconds, c.seconds) << c.name;
    EXPECT_EQ(rec.DurationText, c.duration);
    EXPECT_EQ(rec.CategoryName, "Windows default");
    EXPECT_EQ(rec.LastName, "Unknown");
    EXPECT_EQ(rec.Origin, path);
    EXPECT_EQ(rec.FileSize, static_cast<int32_t>(c.bytes.size()));
    // The checksum is taken over the file as it was given, not over its packed copy. Both sides
    // are compared as unsigned, so a record field that holds the value as a negative number still
    // matches.
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(c.bytes.data()),
                              static_cast<uInt>(c.bytes.size()));
    EXPECT_EQ(static_cast<uint32_t>(rec.Crc), static_cast<uint32_t>(crc)) << c.name;
    // Quiet sets no date, and an import that read the system clock would fail here. The value has
    // an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(rec.DateObtained, 45000.5);
    EXPECT_EQ(lib.StoredBytes(r.keys[0]), c.bytes) << c.name;
  }
  // The packing leaves no work file behind.
  lib.importer.reset();
  EXPECT_TRUE(std::filesystem::is_empty(lib.tempZips));
}

// Runs one damaged file three times against scripted answers: No stores nothing, Yes stores it
// with an unknown duration, and the third run meets the duplicate question as well. The box keeps
// its texts over all runs, so texts()[0] is the first question and back() the latest.
TEST(MidiRoad, AskedQuestionsDecideWhenNotQuiet) {
  Library lib;
  const std::string damaged = lib.Put("damaged_tune.mid", DamagedSmf());
  const std::string other = lib.Put("text.mid", "hello, world");
  ImportRequest r = Quiet(damaged, "damaged_tune.mid");
  r.quiet = false;

  lib.box.answers = {mrNo};
  EXPECT_EQ(lib.importer->ImportFile(r).text, "Corrupted MIDI file");
  lib.box.answers = {mrYes};
  const ImportResult kept = lib.importer->ImportFile(r);
  ASSERT_EQ(kept.text, "OK");
  EXPECT_EQ(lib.Tune(kept.keys[0]).DurationText, "?");
  EXPECT_EQ(lib.box.texts()[0],
            "\"damaged_tune.mid\" is not in the right format and may be corrupted.\r\n\r\nAdd it anyway?");

  r.checkDuplicates = true;
  lib.box.answers = {mrYes, mrNo};  // add the damaged file anyway, but not as a duplicate
  // Declining the duplicate gives an empty text, unlike a quiet import, which reports "Duplicate".
  EXPECT_EQ(lib.importer->ImportFile(r).text, "");
  EXPECT_EQ(lib.box.texts().back(), damaged + " already exists in database. Add it anyway?");
  EXPECT_EQ(lib.store->MyDB.LiveCount(), 1);

  // A file that is no MIDI file at all is not put to the user as a choice: no answer is scripted,
  // and the message just says that it will not be added.
  ImportRequest o = Quiet(other, "text.mid");
  o.quiet = false;
  EXPECT_EQ(lib.importer->ImportFile(o).text, other + " is not MIDI file, has 12 bytes");
  EXPECT_EQ(lib.box.texts().back(),
            other + " is not a valid MIDI file.\r\nIt will not be added to the database");
}

TEST(MidiRoad, ALongPathAddedTwiceIsADuplicate) {
  Library lib;
  // The slashes at 100 and 200 split the 280 characters into names of 100, 99 and 79, each within
  // the 255 bytes a file system allows for one name, while the whole path passes 300.
  std::string folder(280, 'f');
  folder.replace(100, 1, "/");
  folder.replace(200, 1, "/");
  const std::string path = lib.Put(folder + "/tune.mid", Smf(1));
  ASSERT_GT(path.size(), 300u);
  ImportRequest r = Quiet(path, "tune.mid");
  r.checkDuplicates = true;
  EXPECT_EQ(lib.importer->ImportFile(r).text, "OK");
  EXPECT_EQ(lib.importer->ImportFile(r).text, "Duplicate");
  EXPECT_EQ(lib.store->MyDB.LiveCount(), 1);
}

// A caller takes a key as proof that the tune is stored, so a failed append must return none, and
// its packed work file must go as well.
TEST(MidiRoad, AFailedWriteIsNeverReportedAsStored) {
  Library lib;
  const std::string path = lib.Put("song.mid", Smf(1));
  lib.store->MyDB.Close();  // the store refuses the append
  const ImportResult r = lib.importer->ImportFile(Quiet(path, "song.mid"));
  EXPECT_EQ(r.text.rfind("Could not store the tune: ", 0), 0u) << r.text;
  EXPECT_TRUE(r.keys.empty());
  lib.importer.reset();
  EXPECT_TRUE(std::filesystem::is_empty(lib.tempZips));
}

// A file size limit (ulimit -f) stands in for a full disk: the reason names the file the user knows,
// never a descriptor or a file in memory.
TEST(MidiRoad, AWriteTheSystemRefusesNamesTheFile) {
  struct Case {
    const char* refused;
    bool afterATune;  // the limit lets the packed copy through and stops the data file
  };
  for (const Case c : {Case{"the packed copy", false}, Case{"the data file", true}}) {
    Library lib;
    const std::string dax = lib.dir.file("Music.dax");
    // The first tune makes the data file bigger than the second tune's packed copy. A limit of the
    // data file's size plus 64 then lets the copy through and stops the append; with no tune
    // before it, 64 bytes already stop the copy.
    if (c.afterATune) {
      ASSERT_TRUE(lib.importer->ImportFile(Quiet(lib.Put("first.mid", Smf(2)), "first.mid")).ok());
    }
    const std::string path = lib.Put("song.mid", Smf(1));
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with "File too large",
    // the error the importer has to report.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = c.afterATune ? std::filesystem::file_size(dax) + 64 : 64;
    // Just the soft limit is lowered, so it can be raised again without privileges. It holds for
    // the whole process, test logs included, and is therefore put back straight after the import,
    // before anything is checked.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ImportResult r = lib.importer->ImportFile(Quiet(path, "song.mid"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    const std::string reason = StoreFailureReason(r);
    if (c.afterATune) {
      EXPECT_TRUE(reason.starts_with("Cannot ") && reason.ends_with(dax + ": File too large")) << r.text;
    } else {
      EXPECT_EQ(reason, "the tune's packed copy: File too large") << r.text;
    }
    // The refused tune leaves no record: the one counted in the second case is first.mid.
    EXPECT_EQ(lib.store->MyDB.LiveCount(), c.afterATune ? 1 : 0) << c.refused;
  }
}

TEST(MidiRoad, ShuttingDownStoresNothingAndSaysNothing) {
  Library lib;
  lib.shuttingDown = true;
  const ImportResult r = lib.importer->ImportFile(Quiet(lib.Put("a.mid", Smf(1)), "a.mid"));
  EXPECT_EQ(r.text, "");
  EXPECT_TRUE(r.keys.empty());
  EXPECT_EQ(lib.store->MyDB.LiveCount(), 0);
}

TEST(ImportFile, ANameOfNoKnownKindIsLeftAlone) {
  Library lib;
  ImportRequest r = Quiet(lib.Put("notes.txt", "plain words"), "notes.txt");
  r.unattended = true;
  EXPECT_EQ(lib.importer->ImportFile(r).text, "");
  EXPECT_EQ(lib.lists->resorts, 1);  // an unattended caller still gets its grids sorted
}

// The same files go through ImportFiles in one library and through ImportFile, one by one, in
// another; texts, keys, titles and blobs must agree. A second part then stops a batch from its
// callback.
TEST(ImportFiles, GivesWhatOneImportAtATimeGivesAndStopsWhenTold) {
  // Called once for each library, because the requests hold paths inside it. The order of the list
  // matters, since keys are compared later.
  const auto filesOf = [](Library& lib) {
    testing::BuildZip(lib.dir.file("two.zip"), {{"x.mid", Smf(1, 70)}, {"y.mid", Smf(2, 71)}});
    const std::vector<std::string> files = {
        lib.Put("a.mid", Smf(1, 60)), lib.Put("broken.mid", DamagedSmf()), lib.Put("notes.txt", "words"),
        lib.dir.file("two.zip"),      lib.Put("b_b.rmi", Smf(3, 61)),      lib.dir.file("a.mid")};
    std::vector<ImportRequest> requests;
    for (const std::string& f : files) {
      ImportRequest r = Quiet(f, ExtractFileName(f));
      r.checkDuplicates = true;  // the second "a.mid" is a duplicate
      requests.push_back(r);
    }
    return requests;
  };
  Library batch;
  Library single;
  const std::vector<ImportResult> together = batch.importer->ImportFiles(filesOf(batch));
  const std::vector<ImportRequest> one = filesOf(single);
  ASSERT_EQ(together.size(), one.size());
  for (size_t i = 0; i < one.size(); ++i) {
    const ImportResult r = single.importer->ImportFile(one[i]);
    std::string expected = r.text;
    // Texts that name a file name it in its own library.
    if (const size_t at = expected.find(single.dir.path()); at != std::string::npos) {
      expected.replace(at, single.dir.path().size(), batch.dir.path());
    }
    EXPECT_EQ(together[i].text, expected) << i;
    EXPECT_EQ(together[i].keys, r.keys) << i;
  }
  // The four are a.mid, the two tunes of the archive and b_b.rmi. The damaged file, the text file
  // and the second a.mid use up no key, so keys 1 to 4 have no gaps.
  ASSERT_EQ(batch.store->MyDB.LiveCount(), 4);
  for (int32_t key = 1; key <= 4; ++key) {
    EXPECT_EQ(batch.Tune(key).Title, single.Tune(key).Title);
    EXPECT_EQ(batch.StoredBytes(key), single.StoredBytes(key));
  }

  // A stop takes effect once the group it came in is committed; the next group is never begun.
  Library stopped;
  std::vector<ImportRequest> many;
  // Ten files more than a group holds, so there is a second group that must not begin.
  for (size_t i = 0; i < kImportGroupSize + 10; ++i) {
    const std::string name = std::to_string(i) + ".mid";
    many.push_back(Quiet(stopped.Put(name, Smf(1, static_cast<char>(i % 100))), name));
  }
  int calls = 0;
  const auto results = stopped.importer->ImportFiles(many, [&](size_t, const ImportResult&) {
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1);
  // Not an exact size, because a group may also be closed by its time window before it is full.
  // Whatever was reported must be stored, which the next check compares.
  EXPECT_LE(results.size(), kImportGroupSize);
  EXPECT_EQ(stopped.store->MyDB.LiveCount(), static_cast<int32_t>(results.size()));
}

}  // namespace
}  // namespace tw
