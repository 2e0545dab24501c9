/*
 * Checks the archive functions on files in a temporary folder made for each test, and the progress
 * decisions against a table of states. Archives that the tests start from come from BuildZip or
 * from raw bytes, while zipinfo and unzip, run through Shell, read what was written, so a mistake
 * shared by our writer and reader still shows. ZipOneFile fails by throwing, ZipFiles and
 * UnzipSingleFile by returning false. The failure tests also compare folder listings or file
 * bytes, because a failed call must leave nothing new behind.
 */
#include "store/tunezip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "temp_dir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Output of a shell command (the Info-ZIP tools read our archives as a second reader).
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // A pipe that can't be opened gives empty text, and the exit status is dropped below, so a
  // failing tool shows only in what it printed or left undone. Its stderr is not captured.
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

// Single quotes keep spaces and wildcards literal in the shell; the path itself must not hold a
// single quote.
std::string Quote(const std::string& path) {
  return "'" + path + "'";
}

std::string TuneBytes(size_t size) {
  std::string s = "MThd";
  while (s.size() < size) s += "\x90\x3C\x64\x00\x80\x3C\x00\x10";
  // The loop stops at or past the wanted length, so the cut makes it exact, also for a size below
  // four. The repeated pattern lets the data deflate well.
  s.resize(size);
  return s;
}

struct Entry {
  std::string name;
  std::string data;
  // When set, data is the target of a symbolic link instead of file content.
  bool link = false;
};

// Builds a fixture archive with libzip directly, so that names and attributes that our writer never
// produces can be made.
void BuildZip(const std::string& path, const std::vector<Entry>& entries) {
  int code = 0;
  // ZIP_TRUNCATE drops whatever the file held, so a test may build one path again and again in a
  // loop.
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr);
  for (const Entry& e : entries) {
    // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees it
    // and reads it in zip_close, so entries must live until then.
    zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    const zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(i, 0) << e.name << ": " << zip_strerror(za);
    if (e.link) {
      // The Unix mode sits in the upper 16 bits of the external attributes: S_IFLNK | 0777 is
      // 0xA1FF, which gives 0xA1FF0000.
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  // libzip writes the archive here, so write errors surface at this call. A failed ASSERT returns
  // from this helper alone; the calling test goes on.
  ASSERT_EQ(zip_close(za), 0);
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  // The iterator's order is unspecified, hence the sort. Subfolders are listed by name but not
  // entered.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ZipOneFile, ASecondReaderSeesOneDeflatedEntry) {
  TempDir dir;
  const std::string tune = dir.file(kTuneEntryName);
  const std::string content = TuneBytes(5000);
  WriteBytes(tune, content);
  const std::string archive = dir.file("AAATune.Zzz");
  // An archive already has the target name, so the count of one entry below proves that it is
  // replaced and not added to.
  BuildZip(archive, {{"earlier.mid", "an older archive of that name"}});

  EXPECT_TRUE(ZipOneFile(tune, archive));
  const std::string info = Shell("zipinfo " + Quote(archive));
  EXPECT_NE(info.find("number of entries: 1\n"), std::string::npos) << info;
  EXPECT_NE(info.find(" defX "), std::string::npos) << info;  // deflated at the strongest level
  EXPECT_EQ(Shell("zipinfo -1 " + Quote(archive)), "AAATune.TTT\n");
  EXPECT_EQ(Shell("unzip -p " + Quote(archive)), content);
  EXPECT_LT(fs::file_size(archive), content.size());
  // The exact listing shows that the source tune stays and that no temporary file is left.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"AAATune.TTT", "AAATune.Zzz"}));
}

TEST(ZipOneFile, FailuresThrowAndLeaveNoArchive) {
  TempDir dir;
  // The mask a*.mid in the table would match this file, so that case throws only if the name is
  // taken literally.
  WriteBytes(dir.file("a1.mid"), "x");
  fs::create_directory(dir.file("folder.mid"));
  struct Case {
    std::string file, archive;
  };
  const Case cases[] = {
      {dir.file("missing.mid"), dir.file("out.zip")},
      {dir.file("a*.mid"), dir.file("out.zip")},  // a name, never a mask
      {dir.file("folder.mid"), dir.file("out.zip")},
      {dir.file("a1.mid"), dir.file("no/such/out.zip")},
  };
  for (const Case& c : cases) {
    WriteBytes(c.archive, "stale");  // replaced, never kept
    EXPECT_THROW(ZipOneFile(c.file, c.archive), std::runtime_error) << c.file << " " << c.archive;
    EXPECT_FALSE(fs::exists(c.archive)) << c.file;
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a1.mid", "folder.mid"}));
  }
}

TEST(ZipFiles, NamesTheArchiveAndKeepsTheListOrder) {
  TempDir dir;
  WriteBytes(dir.file("b.mid"), "bee");
  WriteBytes(dir.file("a.mid"), "ay");
  struct Case {
    const char* given;
    const char* written;
  };
  const Case cases[] = {{"backup", "backup.zip"}, {"backup.ZIP", "backup.ZIP"}, {"Mixed.Zip", "Mixed.Zip"}};
  for (const Case& c : cases) {
    // The list runs b before a, so a writer that sorted the names would fail. The suffix is added
    // to a bare name, while an existing one is kept in its own case.
    EXPECT_TRUE(ZipFiles({dir.file("b.mid"), dir.file("a.mid")}, dir.file(c.given))) << c.given;
    EXPECT_EQ(Shell("zipinfo -1 " + Quote(dir.file(c.written))), "b.mid\na.mid\n") << c.given;
  }
  // An empty list counts as failure and makes no file, not even an empty archive.
  EXPECT_FALSE(ZipFiles({}, dir.file("none")));
  EXPECT_FALSE(fs::exists(dir.file("none.zip")));
}

TEST(ZipFiles, AddsToAnExistingArchiveWithoutReplacingItsEntries) {
  TempDir dir;
  const std::string archive = dir.file("box.zip");
  BuildZip(archive, {{"old.mid", "the stored one"}});
  fs::create_directory(dir.file("export"));
  // Entries are named without their folder, so this file clashes with the stored old.mid. The
  // clash is skipped, and the call still succeeds and adds new.mid.
  WriteBytes(dir.file("export/old.mid"), "a second title of that name");
  WriteBytes(dir.file("export/new.mid"), "new");
  std::vector<int> seen;
  const auto progress = [&](int percent) {
    seen.push_back(percent);
    // False lets the work go on; returning true would abort it.
    return false;
  };
  EXPECT_TRUE(ZipFiles({dir.file("export/old.mid"), dir.file("export/new.mid")}, archive, progress));
  EXPECT_EQ(Shell("zipinfo -1 " + Quote(archive)), "old.mid\nnew.mid\n");
  EXPECT_EQ(Shell("unzip -p " + Quote(archive) + " old.mid"), "the stored one");
  EXPECT_EQ(Shell("unzip -p " + Quote(archive) + " new.mid"), "new");
  ASSERT_FALSE(seen.empty());
  // Repeated values pass this check, but a step back doesn't.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
}

TEST(ZipFiles, AFailureOrAnAbortLeavesTheArchiveAsItWas) {
  TempDir dir;
  WriteBytes(dir.file("good.mid"), TuneBytes(300000));
  const std::string archive = dir.file("box.zip");
  BuildZip(archive, {{"old.mid", "kept"}});
  const std::string before = ReadBytes(archive);

  // The good file comes first, so the failure is met with one file already accepted, and the whole
  // batch must still be dropped.
  EXPECT_FALSE(ZipFiles({dir.file("good.mid"), dir.file("missing.mid")}, archive));
  // This aborts at the first report of one percent or more.
  EXPECT_FALSE(ZipFiles({dir.file("good.mid")}, archive, [](int percent) { return percent >= 1; }));
  EXPECT_EQ(ReadBytes(archive), before);
  EXPECT_FALSE(ZipFiles({dir.file("good.mid"), dir.file("missing.mid")}, dir.file("fresh.zip")));
  EXPECT_FALSE(ZipFiles({dir.file("good.mid")}, dir.file("fresh.zip"), [](int) { return true; }));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"box.zip", "good.mid"}));
  // An existing file that is no archive is neither added to nor replaced.
  WriteBytes(dir.file("text.zip"), "not an archive");
  EXPECT_FALSE(ZipFiles({dir.file("good.mid")}, dir.file("text.zip")));
  EXPECT_EQ(ReadBytes(dir.file("text.zip")), "not an archive");
}

TEST(UnzipSingleFile, ExtractsTheOnlyEntryIntoTheFolder) {
  TempDir dir;
  const std::string content = TuneBytes(7000);
  WriteBytes(dir.file(kTuneEntryName), content);
  const std::string ours = dir.file("ours.zip");
  ZipOneFile(dir.file(kTuneEntryName), ours);
  // The same entry written by another program.
  const std::string theirs = dir.file("theirs.zip");
  // Changing into the folder first gives the entry a bare name, as ZipOneFile does.
  Shell("cd " + Quote(dir.path()) + " && zip -q -9 theirs.zip AAATune.TTT");
  fs::create_directory(dir.file("TempTune"));
  // Extraction must overwrite a file of that name, and the old text must not survive.
  WriteBytes(dir.file("TempTune/AAATune.TTT"), "left from the tune played before");

  for (const std::string& archive : {ours, theirs}) {
    // A trailing slash on the folder must not double the slash in the returned path.
    for (const std::string& dest : {dir.file("TempTune"), dir.file("TempTune") + "/"}) {
      std::string message, path = "stale";
      EXPECT_TRUE(UnzipSingleFile(archive, dest, message, path)) << message;
      EXPECT_EQ(message, archive + " unzipped OK to one file.");
      EXPECT_EQ(path, dir.file("TempTune/AAATune.TTT"));
      EXPECT_EQ(ReadBytes(path), content);
      EXPECT_EQ(Listing(dir.file("TempTune")), std::vector<std::string>{"AAATune.TTT"});
    }
  }
}

// Sets the uncompressed size of the first entry in both of its headers.
std::string WithDeclaredSize(std::string zip, uint32_t size) {
  const size_t local = zip.find("PK\x03\x04");
  const size_t central = zip.find("PK\x01\x02");
  // In the ZIP format the uncompressed size is at offset 22 of the local header and 24 of the
  // central one. Both are set so that the headers agree with each other.
  PutU32LE(reinterpret_cast<uint8_t*>(zip.data() + local + 22), size);
  PutU32LE(reinterpret_cast<uint8_t*>(zip.data() + central + 24), size);
  return zip;
}

TEST(UnzipSingleFile, SaysWhatWentWrongAndWritesNothing) {
  TempDir dir;
  const std::string dest = dir.file("dest");
  fs::create_directory(dest);
  const std::string two = dir.file("two.zip"), none = dir.file("none.zip"), text = dir.file("text.zip");
  const std::string big = dir.file("big.zip"), empty = dir.file("empty.zip");
  BuildZip(two, {{"a.mid", "a"}, {"b.mid", "b"}});
  // An end record alone, 4 signature bytes and 18 zeros, is a valid archive without entries.
  // BuildZip can't make it, as libzip keeps no file for an empty archive.
  WriteBytes(none, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  WriteBytes(text, "MThd is no archive");
  WriteBytes(empty, "");
  BuildZip(big, {{"t.mid", "small"}});
  // The entry holds 5 bytes but now claims 2147483632, so extraction has to fail without leaving a
  // partial file.
  WriteBytes(big, WithDeclaredSize(ReadBytes(big), 0x7FFFFFF0));
  const std::string good = dir.file("good.zip");
  BuildZip(good, {{"t.mid", "fine"}});
  struct Case {
    std::string archive, dest, message;  // message: its start
  };
  const Case cases[] = {
      {dir.file("missing.zip"), dest, "Archive loading exception: No such file or directory"},
      {empty, dest, "0 bytes in archive " + empty},
      {text, dest, "Exception unzipping " + text + " : Not a zip archive"},
      {two, dest, "Valid archive format but 2 files in " + two},
      {none, dest, "Valid archive format but 0 files in " + none},
      {big, dest, "Exception unzipping " + big + " : "},
      {good, dir.file("no_such_folder"), "Exception unzipping " + good + " : "},
  };
  for (const Case& c : cases) {
    std::string message, path = "stale";
    EXPECT_FALSE(UnzipSingleFile(c.archive, c.dest, message, path)) << c.archive;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    // A failure must clear the path, or a caller could take the stale one for an extracted file.
    EXPECT_EQ(path, "");
    EXPECT_TRUE(fs::is_empty(dest)) << c.archive;
  }
}

TEST(UnzipSingleFile, WritesOnlyTheLastNameComponentIntoTheFolder) {
  TempDir dir;
  // The folder lies deep enough that the escaping names would still land inside the temporary
  // folder: from a/b/dest, ../evil.mid leads to a/b and ../../evil.mid to a, both checked at the
  // end.
  const std::string dest = dir.file("a/b/dest");
  fs::create_directories(dest);
  const std::string archive = dir.file("slip.zip");
  const std::vector<std::string> slips = {"../evil.mid", "../../evil.mid", "sub/../../evil.mid",
                                          "..\\..\\evil.mid", dir.file("a/evil.mid")};
  for (const std::string& name : slips) {
    BuildZip(archive, {{name, "payload"}});
    std::string message, path;
    EXPECT_TRUE(UnzipSingleFile(archive, dest, message, path)) << name << ": " << message;
    EXPECT_EQ(path, dest + "/evil.mid") << name;
    // Removing the file makes the next name write it anew and lets the final emptiness check hold.
    fs::remove(dest + "/evil.mid");
  }
  // Taking the last component of these names leaves "..", "." or nothing, none of them a file
  // name. The last entry has a good name and is refused for being a link.
  for (const Entry& refused : {Entry{"..", "x"}, Entry{".", "x"}, Entry{"sub/..", "x"}, Entry{"folder/", ""},
                               Entry{"tune.mid", "/etc/passwd", true}}) {
    BuildZip(archive, {refused});
    std::string message, path;
    EXPECT_FALSE(UnzipSingleFile(archive, dest, message, path)) << refused.name;
    EXPECT_EQ(message.rfind("Exception unzipping " + archive + " : ", 0), 0u) << message;
  }
  EXPECT_TRUE(fs::is_empty(dest));
  for (const std::string& folder : {dir.file("a/b"), dir.file("a"), dir.path()}) {
    EXPECT_FALSE(fs::exists(folder + "/evil.mid")) << folder;
    EXPECT_FALSE(fs::exists(folder + "/tune.mid")) << folder;
  }
}

TEST(ArchiveProgress, AbortsAndShowsAsTheProgramStands) {
  // terminating, shutting down, window exists, visible, cancel pressed
  struct Case {
    ArchiveProgressState state;
    bool zipAbort, zipShows, unzipAbort, unzipShows;
  };
  // Expected rules: the position shows when the window exists and is visible, and Cancel counts
  // only then. Zipping also aborts on terminating or shutting down; unzipping heeds those two only
  // while no window is visible. Hence the seventh row, terminating with a visible window and no
  // Cancel, aborts the zip but not the unzip.
  const Case cases[] = {
      {{false, false, false, false, false}, false, false, false, false},
      {{true, false, false, false, false}, true, false, true, false},
      {{false, true, false, false, false}, true, false, true, false},
      {{false, false, true, true, false}, false, true, false, true},
      {{false, false, true, true, true}, true, true, true, true},
      {{false, false, true, false, true}, false, false, false, false},  // a hidden window's Cancel is stale
      {{true, false, true, true, false}, true, true, false, true},      // the import window decides
      {{false, true, true, false, false}, true, false, true, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const ArchiveProgressAction zip = AZ1ArchiveProgress(c.state, 42);
    const ArchiveProgressAction unzip = AUZ1ArchiveProgress(c.state, 42);
    EXPECT_EQ(zip.abort, c.zipAbort) << i;
    EXPECT_EQ(zip.showPosition, c.zipShows) << i;
    EXPECT_EQ(unzip.abort, c.unzipAbort) << i;
    EXPECT_EQ(unzip.showPosition, c.unzipShows) << i;
    // The position is passed through in every row, even when the action aborts or shows nothing.
    EXPECT_EQ(zip.position, 42);
    EXPECT_EQ(unzip.position, 42);
  }
}

}  // namespace
}  // namespace tw
