/*
 * Runs the file CRC, folder clearing and file copying code against real folders made by TempDir.
 * CRC results are compared with zlib's. Clearing and copying report through a FakeMessageBox that
 * records what they show, so a test checks both the message and the bytes left on disk. Tests that
 * change the process's current folder, file size limit or signal handling restore the old setting
 * before their final checks, because later tests share the process.
 */
#include "store/fileutils.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_messagebox.h"
#include "temp_dir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::FakeMessageBox;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// 131 is odd, so the first term takes 256 different values before repeating, and i / 251 shifts it
// by one every 251 bytes. Bytes 65536 apart therefore differ by 5 or 6 modulo 256, and a skipped
// or repeated block changes the content.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}

uint32_t ZlibCrc(const std::string& s) {
  return static_cast<uint32_t>(
      ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Four bytes that, appended to data, give the whole the wanted CRC (the table's top bytes are
// distinct, so the steps can be run backwards).
std::string ForgeCrc(const std::string& data, uint32_t wanted) {
  const z_crc_t* table = ::get_crc_table();
  uint8_t index[4];
  // The CRC register as it must stand before the final inversion. A forward step is s = (s >> 8) ^
  // table[k], and s >> 8 has a zero top byte, so the top byte of the result identifies k. Undoing
  // the XOR and shifting left gives the earlier register less its lowest byte, which the remaining
  // steps do not need. For wanted 0xFFFFFFFF, t starts at 0 and, table[0] being 0, the four
  // indexes are 0.
  uint32_t t = ~wanted;
  for (int i = 3; i >= 0; --i) {
    for (int k = 0; k < 256; ++k) {
      if ((table[k] >> 24) == (t >> 24)) {
        index[i] = static_cast<uint8_t>(k);
        t = (t ^ static_cast<uint32_t>(table[k])) << 8;
        break;
      }
    }
  }
  // Now forward from the register data leaves: s ^ k is the byte that makes the step look up entry
  // k. With four zero indexes the appended bytes are the register's own, lowest first, which
  // brings it to 0, inverted 0xFFFFFFFF.
  uint32_t s = ~ZlibCrc(data);
  std::string out = data;
  for (uint8_t k : index) {
    out += static_cast<char>((s ^ k) & 0xFF);
    s = (s >> 8) ^ static_cast<uint32_t>(table[k]);
  }
  return out;
}

TEST(FileCrc32, MatchesTheZipCrcAcrossBlockBoundaries) {
  TempDir dir;
  WriteBytes(dir.file("check"), "123456789");
  EXPECT_EQ(static_cast<uint32_t>(FileCrc32(dir.file("check"))), 0xCBF43926u);

  for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{200000}}) {
    const std::string content = Pattern(size);
    WriteBytes(dir.file("f"), content);
    // The CRC of an empty file is 0, so starting at 1 shows that the call really stored a result
    // for size 0.
    uint32_t crc = 1;
    ASSERT_TRUE(FileCrc32(dir.file("f"), crc)) << size;
    EXPECT_EQ(crc, ZlibCrc(content)) << size;
    EXPECT_EQ(FileCrc32(dir.file("f")), static_cast<int32_t>(ZlibCrc(content))) << size;
  }
}

TEST(FileCrc32, UnreadableIsToldApartFromACrcOfAllOnes) {
  TempDir dir;
  fs::create_directory(dir.file("folder"));
  for (const std::string& path : {dir.file("missing"), dir.file("folder")}) {
    uint32_t crc = 7;
    EXPECT_FALSE(FileCrc32(path, crc)) << path;
    EXPECT_EQ(FileCrc32(path), -1) << path;
  }
  // The signed overload returns -1 for an unreadable file, and 0xFFFFFFFF as int32_t is -1 too. A
  // file whose real CRC is all ones shows that the bool result is what tells them apart.
  const std::string forged = ForgeCrc("MThd tune", 0xFFFFFFFFu);
  ASSERT_EQ(ZlibCrc(forged), 0xFFFFFFFFu);
  WriteBytes(dir.file("ones"), forged);
  uint32_t crc = 0;
  EXPECT_TRUE(FileCrc32(dir.file("ones"), crc));
  EXPECT_EQ(crc, 0xFFFFFFFFu);
  EXPECT_EQ(FileCrc32(dir.file("ones")), -1);  // what the record stores either way
}

// The program folder app/ with a tune and a work folder app/TempTune/ holding a.mid, sub/B.MID and
// keep.txt; outside/ lies beside the program folder.
struct Library {
  TempDir dir;
  std::string app = dir.file("app");
  std::string work = app + "/TempTune";
  std::string outside = dir.file("outside");

  Library() {
    fs::create_directories(work + "/sub");
    fs::create_directories(outside);
    WriteBytes(app + "/library.mid", "mine");
    WriteBytes(work + "/a.mid", "x");
    WriteBytes(work + "/sub/B.MID", "x");
    WriteBytes(work + "/keep.txt", "x");
    WriteBytes(outside + "/user.mid", "user's");
  }
  std::string appDir() const { return app + "/"; }
};

TEST(ClearDirectory, RefusesTheProgramFolderByAnySpelling) {
  Library lib;
  fs::create_directory_symlink(lib.app, lib.dir.file("applink"));
  const fs::path before = fs::current_path();
  fs::current_path(lib.app);
  // Besides other names for app itself, the list holds its parent and the root: clearing descends
  // into subfolders, so starting from either would reach app.
  const std::string spellings[] = {lib.app,
                                   lib.appDir(),
                                   lib.app + "//",
                                   lib.app + "/./",
                                   lib.work + "/..",
                                   lib.dir.file("applink"),
                                   lib.dir.path(),
                                   "/",
                                   ".",
                                   ""};
  for (const std::string& folder : spellings) {
    FakeMessageBox box;
    ClearDirectory(lib.appDir(), folder, "*.mid", box);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Error: Do not clear app directory"}) << folder;
  }
  fs::current_path(before);
  EXPECT_TRUE(fs::exists(lib.app + "/library.mid"));
  EXPECT_TRUE(fs::exists(lib.work + "/a.mid"));
}

TEST(ClearDirectory, ClearsAWorkFolderWithoutLeavingIt) {
  Library lib;
  // Two ways out of the work folder: a folder link that a recursive walk could descend through,
  // and a file link whose own name matches the pattern. Neither may be followed.
  fs::create_directory_symlink(lib.outside, lib.work + "/to_outside");
  fs::create_symlink(lib.outside + "/user.mid", lib.work + "/link.mid");
  const fs::path before = fs::current_path();
  fs::current_path(lib.app);
  FakeMessageBox box;
  ClearDirectory(lib.appDir(), "TempTune", "*.mid", box);  // relative to the current folder
  EXPECT_EQ(fs::current_path(), fs::path(lib.app));
  fs::current_path(before);

  EXPECT_TRUE(box.shown.empty());
  EXPECT_FALSE(fs::exists(lib.work + "/a.mid"));
  EXPECT_FALSE(fs::exists(lib.work + "/sub/B.MID"));
  EXPECT_TRUE(fs::exists(lib.work + "/keep.txt"));
  EXPECT_TRUE(fs::is_symlink(lib.work + "/link.mid"));
  EXPECT_EQ(ReadBytes(lib.outside + "/user.mid"), "user's");
  EXPECT_TRUE(fs::exists(lib.app + "/library.mid"));
}

TEST(ClearDirectory, AFolderThatCannotBeTakenIsLeftAlone) {
  Library lib;
  fs::remove_all(lib.work);
  fs::create_directory_symlink(lib.outside, lib.work);  // the work folder swapped for a link
  // With a trailing slash the system resolves the link and reports the folder behind it, so that
  // spelling needs its own case.
  for (const std::string& folder : {lib.work, lib.work + "/", lib.app + "/Missing"}) {
    FakeMessageBox box;
    ClearDirectory(lib.appDir(), folder, "*.mid", box);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Potential error in ClearDirectory"}) << folder;
  }
  EXPECT_EQ(ReadBytes(lib.outside + "/user.mid"), "user's");
}

struct CopyCase {
  TempDir dir;
  std::string src = dir.file("song.mid");
  CopyCase() { WriteBytes(src, "source bytes"); }
};

TEST(CopyFileTo, ReplacesTheDestinationWhole) {
  CopyCase c;
  const std::string dest = c.dir.file("copy.mid");
  // 31 bytes against the source's 12, so writing over the old content without cutting it would
  // leave a tail.
  WriteBytes(dest, "an older and longer destination");
  FakeMessageBox box;
  EXPECT_TRUE(CopyFileTo(c.src, dest, box));
  EXPECT_TRUE(box.shown.empty());
  EXPECT_EQ(ReadBytes(dest), "source bytes");
  EXPECT_EQ(std::distance(fs::directory_iterator(c.dir.path()), fs::directory_iterator()), 2);
}

TEST(CopyFileTo, OntoItselfByAnyNameKeepsTheSource) {
  CopyCase c;
  fs::create_symlink(c.src, c.dir.file("link.mid"));
  fs::create_hard_link(c.src, c.dir.file("hard.mid"));
  fs::create_directory_symlink(c.dir.path(), c.dir.file("dirlink"));
  // The hard link is an ordinary entry with no link to resolve, so comparing resolved paths would
  // miss it; the file's identity has to be compared. Truncating such a destination would empty the
  // source.
  const std::string dests[] = {c.src, c.dir.file("link.mid"), c.dir.file("hard.mid"),
                               c.dir.path() + "/./song.mid", c.dir.file("dirlink/song.mid")};
  for (const std::string& dest : dests) {
    FakeMessageBox box;
    EXPECT_FALSE(CopyFileTo(c.src, dest, box)) << dest;
    ASSERT_EQ(box.shown.size(), 1u) << dest;
    EXPECT_EQ(box.shown[0].text, "Cannot copy " + c.src + " to itself !");
    EXPECT_EQ(box.shown[0].kind, MsgDlgType::Error);
    EXPECT_EQ(box.shown[0].buttons, kButtonsCancel);
    EXPECT_EQ(ReadBytes(c.src), "source bytes") << dest;
  }
  EXPECT_TRUE(fs::is_symlink(c.dir.file("link.mid")));
}

TEST(CopyFileTo, FailuresShowTheirBoxAndLeaveTheDestination) {
  CopyCase c;
  const std::string dest = c.dir.file("dest.mid");
  WriteBytes(dest, "old");
  struct Case {
    std::string source, dest, text;
  };
  const Case cases[] = {
      {c.dir.file("missing.mid"), dest,
       "Exception reading from " + c.dir.file("missing.mid") + ": No such file or directory"},
      {c.dir.path(), dest, "Exception reading from " + c.dir.path() + ": Is a directory"},
      {c.src, c.dir.file("no/such/folder.mid"), "Exception creating Destination file: "},
  };
  for (const Case& k : cases) {
    FakeMessageBox box;
    EXPECT_FALSE(CopyFileTo(k.source, k.dest, box)) << k.text;
    ASSERT_EQ(box.shown.size(), 1u) << k.text;
    EXPECT_EQ(box.shown[0].text.rfind(k.text, 0), 0u) << box.shown[0].text;
    EXPECT_EQ(box.shown[0].buttons, kButtonsCancel);
    EXPECT_EQ(ReadBytes(dest), "old");
  }
}

TEST(CopyFileTo, AWriteErrorLeavesNoPartialFile) {
  CopyCase c;
  const std::string big(100000, 'm');
  WriteBytes(c.src, big);
  const std::string dest = c.dir.file("dest.mid");
  WriteBytes(dest, "old");
  // A file size limit makes the write fail part way, as a full disk would.
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error instead, so this comes before the limit drops.
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Lowering the soft limit alone lets an unprivileged process raise it again. 4096 is far below
  // the source's 100000 bytes, so the whole copy cannot fit.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  FakeMessageBox box;
  const bool copied = CopyFileTo(c.src, dest, box);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);

  EXPECT_FALSE(copied);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text.rfind("Exception creating Destination file: ", 0), 0u) << box.shown[0].text;
  EXPECT_EQ(ReadBytes(dest), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(c.dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace tw
