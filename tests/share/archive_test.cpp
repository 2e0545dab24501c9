/*
 * Builds zip archives from a small store on disk and reads them back with the external unzip tool,
 * so the archive code is not its own judge. SetUp fills the store and the key list, Archive passes
 * both to CreateArchiveFile, and ArchiveMessageFor turns the result into the text for the user.
 * ExpectWorkFolderClean then checks that a run left no work files. The failure test changes the
 * file size limit and a signal handler for the whole process and puts them back.
 */
#include "share/archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>

#include "fake_messagebox.h"
#include "platform/zip.h"
#include "share_fixture.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using sharetest::ReadBytes;
using sharetest::SongBytes;
using sharetest::StoreFixture;
using sharetest::WriteBytes;
using testing::FakeMessageBox;

// Returns what the command prints on standard output. The exit status is dropped and a pipe that
// cannot be opened gives an empty string, so a failed unzip shows up as a text mismatch in the
// caller.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The fixture store: titles that are paths, repeat, or clash with a numbered name, a damaged tune
// and a key that is gone.
struct ArchiveFixture : ::testing::Test {
  void SetUp() override {
    // The first title takes the numbered name that a second Same would get. The next two hold a
    // path out of the folder and a slash, and the last two differ only in case and a trailing
    // space.
    const char* titles[] = {"Same (2)", "../Music.dex", "AC/DC", "Same", "same "};
    for (int i = 0; i < 5; ++i)
      keys.push_back(std::to_string(f.Add(titles[i], SongBytes(i, 2000 + 700 * i))));
    // The damaged tune goes to index 2, so good titles follow a bad one. Other tests rely on this
    // place: the cancel test stops at the third key and the failure test takes keys[2].
    keys.insert(keys.begin() + 2, std::to_string(f.AddDamaged("Broken")));
    keys.push_back("4711");
    out = f.dir.file("out");
    fs::create_directory(out);
    // An unrelated file in the work folder: a run must leave it alone while it removes the
    // abandoned archive folder below.
    WriteBytes(f.dir.file("app/TempTrash/WebTemp.mid"), "download");
    fs::create_directory(f.dir.file("app/TempTrash/archive-Ab3dE9"));  // left by a crashed run
    WriteBytes(f.dir.file("app/TempTrash/archive-Ab3dE9/0.zip"), "x");
  }
  ArchiveResult Archive(const std::string& file, const ArchiveProgress& p = {}) {
    return CreateArchiveFile(f.db, f.dir.file("app/TempTrash"), file, keys, p);
  }
  // Passes only when WebTemp.mid is the sole entry and unchanged, so this run's work files and the
  // crashed run's folder from SetUp must both be gone.
  void ExpectWorkFolderClean() {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(f.dir.file("app/TempTrash")))
      left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"WebTemp.mid"});
    EXPECT_EQ(ReadBytes(f.dir.file("app/TempTrash/WebTemp.mid")), "download");
  }

  StoreFixture f;
  std::vector<std::string> keys;
  std::string out;
};

TEST_F(ArchiveFixture, EveryTitleUnderItsOwnSafeNameWithItsExactBytes) {
  const std::string dex = ReadBytes(f.dir.file("app/Music.dex"));
  WriteBytes(out + "/backup.zip", "not even an archive");
  const ArchiveResult r = Archive(out + "/backup.zip");
  ASSERT_EQ(r.outcome, ArchiveOutcome::Completed) << r.error;
  EXPECT_EQ(r.archived, 5);
  EXPECT_EQ(r.notTaken, 2);
  EXPECT_EQ(ArchiveMessageFor(r).text,
            "Archiving successfully completed!\r\n\r\n   2 title(s) could not be archived");
  // The last title loses its trailing space and then equals Same without regard to case. Number 2
  // is already taken by the first title, so it becomes same (3).
  EXPECT_EQ(Shell("unzip -Z1 " + Quoted(out + "/backup.zip")),
            "Same (2).mid\n.._Music.dex.mid\nAC_DC.mid\nSame.mid\nsame (3).mid\n");
  const char* names[] = {"Same (2).mid", ".._Music.dex.mid", "AC_DC.mid", "Same.mid", "same (3).mid"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Shell("unzip -p " + Quoted(out + "/backup.zip") + " " + Quoted(names[i])),
              SongBytes(i, 2000 + 700 * i))
        << names[i];
  }
  EXPECT_EQ(Shell("unzip -tq " + Quoted(out + "/backup.zip")).substr(0, 9), "No errors");
  // Seen from the work folder, ../Music.dex is the store's own file; its bytes must not change.
  EXPECT_EQ(ReadBytes(f.dir.file("app/Music.dex")), dex);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  ExpectWorkFolderClean();
}

TEST_F(ArchiveFixture, AnOldArchiveIsReplacedWholeNeverMergedAndALinkIsKept) {
  WriteBytes(f.dir.file("Old.mid"), "old");
  // The old archive holds Old.mid, which is not among the titles, and a Same.mid with other bytes.
  // A merge would keep the first, a skipped overwrite the second.
  ZipWriter w;
  ASSERT_TRUE(w.Open(out + "/backup.zip", ZipWriter::Mode::Create));
  w.AddFile(f.dir.file("Old.mid"), "Old.mid");
  w.AddFile(f.dir.file("Old.mid"), "Same.mid");
  ASSERT_TRUE(w.Close());
  fs::copy_file(out + "/backup.zip", f.dir.file("elsewhere.zip"));
  fs::create_symlink(f.dir.file("elsewhere.zip"), out + "/linked.zip");
  const std::string before = ReadBytes(f.dir.file("elsewhere.zip"));

  for (const char* name : {"/backup.zip", "/linked.zip"}) {
    ASSERT_EQ(Archive(out + name).outcome, ArchiveOutcome::Completed) << name;
    const std::string listing = Shell("unzip -Z1 " + Quoted(out + name));
    EXPECT_EQ(listing.find("Old.mid"), std::string::npos) << name;
    EXPECT_EQ(Shell("unzip -p " + Quoted(out + name) + " Same.mid"), SongBytes(3, 2000 + 700 * 3));
  }
  // The link the user chose stays a link; the archive it names is the new one.
  EXPECT_TRUE(fs::is_symlink(out + "/linked.zip"));
  EXPECT_EQ(fs::read_symlink(out + "/linked.zip"), fs::path(f.dir.file("elsewhere.zip")));
  EXPECT_NE(ReadBytes(f.dir.file("elsewhere.zip")), before);
  // Looks in the folder of the link's target, not the link's own, for a temporary file left beside
  // the real archive.
  for (const auto& e : fs::directory_iterator(f.dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".elsewhere.zip."), std::string::npos) << e.path();
  }
}

TEST_F(ArchiveFixture, CancelWhileWritingKeepsTheOldArchiveAndWhilePreparingLeavesNothing) {
  WriteBytes(out + "/backup.zip", "old archive");
  bool cancel = false;
  std::vector<int> percents;
  ArchiveProgress writing;
  // The first progress report sets the flag, so the cancel arrives once writing has begun and the
  // old file is at risk.
  writing.writing = [&](int percent) {
    percents.push_back(percent);
    cancel = true;
  };
  writing.cancelled = [&] { return cancel; };
  ArchiveResult r = Archive(out + "/backup.zip", writing);
  EXPECT_EQ(r.outcome, ArchiveOutcome::Cancelled);
  EXPECT_FALSE(percents.empty());
  EXPECT_EQ(ArchiveMessageFor(r).text, "Archiving cancelled!");
  EXPECT_EQ(ReadBytes(out + "/backup.zip"), "old archive");
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  ExpectWorkFolderClean();

  std::vector<int> positions;
  ArchiveProgress preparing;
  preparing.preparing = [&](int i) { positions.push_back(i); };
  // Positions count from 1. The answer turns true once the third is reported, and a list of
  // exactly 1, 2, 3 shows that no further title was begun.
  preparing.cancelled = [&] { return positions.size() == 3; };
  r = Archive(out + "/new.zip", preparing);
  EXPECT_EQ(r.outcome, ArchiveOutcome::CancelledPreparing);
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ArchiveMessageFor(r).text, "");
  EXPECT_FALSE(fs::exists(out + "/new.zip"));
  ExpectWorkFolderClean();
}

// A failure says what failed (the folder, the disk, the library) with the system's reason; titles are
// safe names, so they are never the cause.
TEST_F(ArchiveFixture, AFailureNamesWhatFailedAndWhy) {
  WriteBytes(f.dir.file("plain"), "a file, not a folder");
  fs::create_directory(f.dir.file("locked"));
  fs::permissions(f.dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    std::string name;
    std::string file;
    std::function<void()> duringWrite;  // runs once the archive is being written
    std::string text;
  };
  std::vector<Case> cases = {
      {"missing folder", f.dir.file("gone") + "/backup.zip", nullptr,
       "Archiving failed!\r\n\r\nThe archive cannot be written in the folder " + f.dir.file("gone") +
           "/: No such file or directory"},
      {"a file for a folder", f.dir.file("plain") + "/backup.zip", nullptr,
       "Archiving failed!\r\n\r\nThe archive cannot be written in the folder " + f.dir.file("plain") +
           "/: Not a directory"},
      // A size limit stands for a full disk: the write itself fails, after the folder took the file.
      // libzip names its step ("Write error", "Seek error") before the system's reason.
      {"size limit", out + "/big.zip",
       [] {
         // Only the soft limit drops, to one byte. The hard limit is left open, so the soft one
         // can be raised again without privileges.
         const rlimit small{1, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &small);
       },
       "Archiving failed!\r\n\r\nThe archive could not be written in the folder " + out + "/: * error: " +
           std::strerror(EFBIG)},
  };
  if (::geteuid() != 0) {  // the superuser writes anyway
    cases.push_back({"no permission", f.dir.file("locked") + "/backup.zip", nullptr,
                     "Archiving failed!\r\n\r\nThe archive cannot be written in the folder " +
                         f.dir.file("locked") + "/: Permission denied"});
  }
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);  // as the program does: an error, not an end
  for (const Case& c : cases) {
    ArchiveProgress p;
    bool limited = false;
    // The limit starts with the first progress report, so the preparation before it runs
    // unrestricted, and it is set once per case.
    p.writing = [&](int) {
      if (c.duringWrite && !limited) c.duringWrite();
      limited = true;
    };
    // The limit is lifted right after this call, before the checks, because it would also stop
    // other files the test process writes, such as a redirected log.
    const ArchiveResult r = Archive(c.file, p);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(r.outcome, ArchiveOutcome::Failed) << c.name;
    const std::string text = ArchiveMessageFor(r).text;
    const size_t star = c.text.find('*');
    if (star == std::string::npos) {
      EXPECT_EQ(text, c.text) << c.name;
    } else {  // the part before the "*" and the part after it
      EXPECT_EQ(text.substr(0, star), c.text.substr(0, star)) << c.name;
      const std::string tail = c.text.substr(star + 1);
      // The length is tested first, since the subtraction would wrap around for a text shorter
      // than the tail.
      EXPECT_TRUE(text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail)
          << c.name << ": " << text;
    }
    EXPECT_EQ(ArchiveMessageFor(r).kind, static_cast<int>(MsgDlgType::Error)) << c.name;
    EXPECT_FALSE(fs::exists(c.file)) << c.name;
    ExpectWorkFolderClean();
  }
  ::signal(SIGXFSZ, oldHandler);
  // No case may leave anything in out, neither a partly written big.zip nor a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 0);
  fs::permissions(f.dir.file("locked"), fs::perms::owner_all);

  // keys[2] is copied into the list before the assignment replaces keys.
  keys = {"4711", keys[2]};  // gone, damaged
  const ArchiveResult r = Archive(out + "/none.zip");
  EXPECT_EQ(r.outcome, ArchiveOutcome::Failed);
  EXPECT_EQ(ArchiveMessageFor(r).text,
            "Archiving failed!\r\n\r\nNone of the titles could be read from the library.");
  EXPECT_FALSE(fs::exists(out + "/none.zip"));
  ExpectWorkFolderClean();
}

TEST(ArchiveNames, ZipAddedUnlessPresentAndAnExistingFileConfirmed) {
  EXPECT_EQ(ArchiveFileName("/d/backup"), "/d/backup.zip");
  // The ending is matched without regard to case, and just at the end of the name: backup.zip.old
  // still gets .zip.
  EXPECT_EQ(ArchiveFileName("/d/backup.ZIP"), "/d/backup.ZIP");
  EXPECT_EQ(ArchiveFileName("/d/backup.zip.old"), "/d/backup.zip.old.zip");

  testing::TempDir dir;
  WriteBytes(dir.file("backup.zip"), "old");
  FakeMessageBox box;
  box.answers = {mrNo, mrYes};
  std::deque<std::string> answers = {dir.file("backup"), dir.file("backup.zip")};
  std::vector<FileDialogRequest> requests;
  // Plays back the scripted answers one per call and, when none are left, acts as a user who
  // cancels.
  const SaveFileDialogFn dialog = [&](const FileDialogRequest& r) -> std::optional<FileDialogAnswer> {
    requests.push_back(r);
    if (answers.empty()) return std::nullopt;
    const std::string a = answers.front();
    answers.pop_front();
    return FileDialogAnswer{1, a};
  };
  // Takes two rounds: backup becomes backup.zip, which exists, and No reopens the dialog in the
  // folder of the refused answer; then backup.zip is given and Yes accepts it.
  EXPECT_EQ(ChooseArchiveFile(box, dialog, 12, "/home/u/"), dir.file("backup.zip"));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].title, "Enter the name for this 12-title archive...");
  EXPECT_EQ(requests[0].filters, std::vector<std::string>{"Archive files (*.zip)"});
  EXPECT_EQ(requests[1].folder, dir.slash());
  EXPECT_EQ(box.texts(),
            std::vector<std::string>(2, dir.file("backup.zip") + " already exists.  Replace it?"));
  EXPECT_EQ(ChooseArchiveFile(box, dialog, 1, "/"), std::nullopt);
}

}  // namespace
}  // namespace tw
