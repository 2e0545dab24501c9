// Attaching tunes to the mail window: work files named from titles, inside the work folder only.
#include "share/mailattach.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mail_fixture.h"
#include "platform/fileio.h"

namespace tw {
namespace {

using testing::FakeTuneSource;
using testing::TempDir;

// Each test gets an empty TempMail folder inside its own temporary folder, so dir itself is the
// outside that attaching and clearing must not touch.
struct AttachTest : ::testing::Test {
  void SetUp() override {
    mailDir = dir.file("TempMail");
    ::mkdir(mailDir.c_str(), 0700);
    options.tempMailDir = mailDir;
  }
  TempDir dir;
  std::string mailDir;
  FakeTuneSource store;
  AttachOptions options;
};

// The second Song differs only in case but still gets a number, and slashes turn into underscores.
// The key with spaces around it is trimmed.
TEST_F(AttachTest, EqualTitlesGiveTwoFilesAndTitlesStayInTheWorkFolder) {
  store.Add(1, "Song", "one");
  store.Add(2, "song", "two");
  store.Add(3, "../x", "three");
  store.Add(4, "a/b", "four");
  const auto rows = AttachTunes({"1", " 2 ", "3", "4"}, store, options);
  ASSERT_EQ(rows.size(), 4u);
  const char* names[] = {"Song.mid", "song (2).mid", ".._x.mid", "a_b.mid"};
  const char* bytes[] = {"one", "two", "three", "four"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].path, JoinPath(mailDir, names[i]));
    std::string got;
    ASSERT_TRUE(ReadFileCapped(rows[i].path, 100, got));
    EXPECT_EQ(got, bytes[i]);
  }
  // This is where ../x would land if the title were used as a path.
  EXPECT_FALSE(FileExists(dir.file("x.mid")));
  EXPECT_EQ(rows[0].category, "Folk");
  EXPECT_EQ(rows[0].artist, "Ann Lee");
  EXPECT_EQ(rows[0].duration, "1:05");
  EXPECT_EQ(rows[0].size, "       3");
}

TEST_F(AttachTest, UnreadableKeysGetNoRowAndAFailedExportLeavesNoOldFile) {
  store.Add(1, "Song", "new");
  testing::WriteBytes(JoinPath(mailDir, "Song.mid"), "stale from an earlier attach");
  store.failExport = true;
  // Key 1 can be read, so it keeps its row although its export fails. 99 is not in the store and
  // the last two are no numbers, so they get none.
  const auto rows = AttachTunes({"1", "99", "x", ""}, store, options);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(FileExists(rows[0].path));  // the send then names it instead of sending the stale file
}

TEST_F(AttachTest, StopSkipsTheRemainingKeys) {
  store.Add(1, "A", "a");
  store.Add(2, "B", "b");
  int calls = 0;
  // Answers no to the first question and yes to the second, so A is attached and B is not.
  options.stop = [&] { return ++calls > 1; };
  EXPECT_EQ(AttachTunes({"1", "2"}, store, options).size(), 1u);
}

TEST_F(AttachTest, ClearDeletesOnlyFilesDirectlyInTheWorkFolder) {
  const std::string inside = JoinPath(mailDir, "Song.mid");
  const std::string outside = dir.file("keep.mid");
  ::mkdir(JoinPath(mailDir, "sub").c_str(), 0700);
  const std::string below = JoinPath(mailDir, "sub/keep.mid");
  for (const auto& p : {inside, outside, below}) testing::WriteBytes(p, "x");
  // The rows name a file in the folder, one beside it, one in a subfolder, and the outside file
  // again through a path that starts with mailDir. That last one would pass a plain prefix test.
  std::vector<MailRow> rows(4);
  rows[0].path = inside;
  rows[1].path = outside;
  rows[2].path = below;
  rows[3].path = JoinPath(mailDir, "../keep.mid");
  ClearAttachments(rows, mailDir);
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(FileExists(inside));
  EXPECT_TRUE(FileExists(outside));
  EXPECT_TRUE(FileExists(below));
}

}  // namespace
}  // namespace tw
