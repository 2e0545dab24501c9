// The group commit of ImportFiles: a crash loses at most the open group and never leaves a record
// without its blob; a commit that fails takes the whole group back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "acquire_fixtures.h"

namespace tw {
namespace {

using testing::Library;
using testing::ReadBytes;
using testing::Smf;

std::vector<ImportRequest> Files(Library& lib, size_t count) {
  std::vector<ImportRequest> out;
  for (size_t i = 0; i < count; ++i) {
    ImportRequest r;
    r.fileName = lib.Put("f" + std::to_string(i) + ".mid",
                         Smf(1 + static_cast<int>(i % 5), static_cast<char>(i % 90)));
    r.title = ExtractFileName(r.fileName);
    r.origin = r.fileName;
    r.categoryName = "Scanned";
    r.artistName = "TBD";
    r.quiet = true;
    r.checkDuplicates = true;
    out.push_back(std::move(r));
  }
  return out;
}

// Every live tune's blob unpacks to a MIDI file.
void ExpectEveryBlobWhole(Library& lib, TMyDB& db) {
  for (int32_t slot = 1; slot <= db.RecordCount(); ++slot) {
    TTuneRec rec;
    ASSERT_TRUE(db.ReadRec(rec, slot));
    const std::string blob = lib.dir.file("check.zip");
    ASSERT_TRUE(db.ExtractBlob(rec, blob, rec.TuneKey)) << slot;
    const std::string out = lib.dir.file("check-" + std::to_string(slot));
    std::filesystem::create_directories(out);
    std::string message;
    std::string written;
    ASSERT_TRUE(UnzipSingleFile(blob, out, message, written)) << slot << " " << message;
    EXPECT_EQ(ReadBytes(written).substr(0, 4), "MThd") << slot;
  }
}

TEST(ImportGroups, ACrashLosesAtMostTheOpenGroup) {
  const GroupPoint points[] = {GroupPoint::BlobsWritten, GroupPoint::BlobsSynced, GroupPoint::RecordsWritten};
  for (const GroupPoint point : points) {
    Library lib;
    const auto files = Files(lib, kImportGroupSize + 10);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int commits = 0;
      int firstGroup = 0;
      lib.store->MyDB.GroupProbe = [&](GroupPoint p) {
        if (p == GroupPoint::BlobsWritten && ++commits == 1) firstGroup = lib.store->MyDB.RecordCount();
        if (commits == 2 && p == point) ::_exit(firstGroup);  // the second group dies here
      };
      lib.importer->ImportFiles(files);
      ::_exit(255);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) > 0 && WEXITSTATUS(status) < 255);
    const int32_t firstGroup = WEXITSTATUS(status);
    EXPECT_LE(firstGroup, static_cast<int32_t>(kImportGroupSize));
    lib.store->MyDB.Close();
    TMyDB reopened;
    reopened.Open(lib.dir.slash() + "Music");
    const int32_t live = reopened.LiveCount();
    if (point == GroupPoint::RecordsWritten) {
      // Written, not yet synced: a process that dies leaves them to the system, which keeps them.
      EXPECT_TRUE(live == static_cast<int32_t>(kImportGroupSize) ||
                  live == static_cast<int32_t>(files.size()));
    } else {
      EXPECT_EQ(live, static_cast<int32_t>(kImportGroupSize));
    }
    ExpectEveryBlobWhole(lib, reopened);
  }
}

TEST(ImportGroups, TheWindowClosesAGroupBeforeItIsFull) {
  struct Case {
    std::chrono::milliseconds window;
    int commits;
  };
  // A window already over when the first tune is stored commits each tune on its own; one that
  // outlasts the run leaves the few tunes in one group.
  for (const Case c : {Case{std::chrono::milliseconds(0), 5}, Case{std::chrono::hours(1), 1}}) {
    Library lib;
    lib.SetGroupTime(c.window);
    int commits = 0;
    lib.store->MyDB.GroupProbe = [&](GroupPoint p) {
      if (p == GroupPoint::RecordsWritten) ++commits;
    };
    const auto results = lib.importer->ImportFiles(Files(lib, 5));
    ASSERT_EQ(results.size(), 5u);
    for (const ImportResult& r : results) EXPECT_TRUE(r.ok()) << r.text;
    EXPECT_EQ(commits, c.commits) << c.window.count();
    EXPECT_EQ(lib.store->MyDB.LiveCount(), 5);
  }
}

TEST(ImportGroups, AFailedCommitTakesTheGroupBack) {
  Library lib;
  const auto files = Files(lib, kImportGroupSize + 10);
  int commits = 0;
  int32_t firstGroup = 0;
  bool failing = true;
  lib.store->MyDB.GroupProbe = [&](GroupPoint p) {
    if (p != GroupPoint::RecordsWritten) return;
    if (++commits == 1) firstGroup = lib.store->MyDB.RecordCount();
    if (commits >= 2 && failing) throw StoreError("disk full");
  };
  std::vector<std::string> told;
  const auto results = lib.importer->ImportFiles(files, [&](size_t, const ImportResult& r) {
    told.push_back(r.text);
    return true;
  });
  ASSERT_EQ(results.size(), files.size());
  EXPECT_TRUE(results.front().ok());
  EXPECT_EQ(results.back().text, "Could not store the tune: disk full");
  EXPECT_TRUE(results.back().keys.empty());
  EXPECT_EQ(told.size(), files.size());
  EXPECT_EQ(lib.store->MyDB.LiveCount(), firstGroup);
  failing = false;
  // The next import carries on after the tunes that stayed, and reaches the disk.
  ImportRequest again = files.back();
  EXPECT_EQ(lib.importer->ImportFile(again).keys,
            std::vector<int32_t>{static_cast<int32_t>(kImportGroupSize) + 1});
  lib.store->MyDB.Close();
  TMyDB reopened;
  reopened.Open(lib.dir.slash() + "Music");
  EXPECT_EQ(reopened.LiveCount(), firstGroup + 1);
  ExpectEveryBlobWhole(lib, reopened);
}

}  // namespace
}  // namespace tw
