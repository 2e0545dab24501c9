/*
 * Drives TitleSaver over tunes in a real store on disk, with the file dialog and the message box
 * replaced by scripted ones. For each key the saver looks up the tune, asks for a file name, asks
 * again before replacing a file, and writes. The tests compare the questions shown, the dialog
 * requests and the bytes that end up on disk.
 */
#include "share/savetitles.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>

#include "fake_messagebox.h"
#include "share_fixture.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using sharetest::ReadBytes;
using sharetest::SongBytes;
using sharetest::StoreFixture;
using testing::FakeMessageBox;

// Filter 1 writes one .mid file and adds the ending unless the name has it in any case, so
// song.zip becomes song.zip.mid. Filter 2 drops one final .mid or .zip and writes both kinds:
// y.mid.zip loses its .zip and gives y.mid.mid and y.mid.zip.
TEST(SaveTargets, NameAndFilterGiveTheFilesWritten) {
  const struct {
    const char* chosen;
    int filter;
    std::vector<std::string> files;
  } cases[] = {
      {"/d/song", 1, {"/d/song.mid"}},           {"/d/song.mid", 1, {"/d/song.mid"}},
      {"/d/song.MID", 1, {"/d/song.MID"}},       {"/d/song.zip", 1, {"/d/song.zip.mid"}},
      {"/d/y", 2, {"/d/y.mid", "/d/y.zip"}},     {"/d/y.zip", 2, {"/d/y.mid", "/d/y.zip"}},
      {"/d/y.MID", 2, {"/d/y.mid", "/d/y.zip"}}, {"/d/y.mid.zip", 2, {"/d/y.mid.mid", "/d/y.mid.zip"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SaveTargetFor(c.chosen, c.filter).files, c.files) << c.chosen;
}

// A run over n titles whose dialogs are all cancelled; the skip question gets the given answers.
struct SkipCase {
  const char* what;
  int titles;
  // Answers to the skip question, used in the order in which it is asked.
  std::vector<int> answers;
  std::vector<std::string> questions;
  int dialogs;
};

// The question comes after three cancelled dialogs, but only while titles remain: with 3 of 3
// nothing is asked. No ends the run, so of five titles only three dialogs open; Yes goes on to the
// end. The nine-title case is asked twice, naming 3 titles and then 5.
TEST(SaveTitles, TheSkipQuestionCountsTitlesPassedOverInARow) {
  const SkipCase cases[] = {
      {"3 of 3 cancelled", 3, {}, {}, 3},
      {"3 of 5, then Yes", 5, {mrYes}, {SkipQuestion(3)}, 5},
      {"3 of 5, then No", 5, {mrNo}, {SkipQuestion(3)}, 3},
      {"8 in a row", 9, {mrYes, mrYes}, {SkipQuestion(3), SkipQuestion(5)}, 9},
  };
  EXPECT_EQ(SkipQuestion(3), "You have not saved the last 3 MIDI files.\r\n        Do you wish to continue?");
  for (const SkipCase& c : cases) {
    StoreFixture f;
    std::vector<std::string> keys;
    for (int i = 0; i < c.titles; ++i)
      keys.push_back(std::to_string(f.Add("T" + std::to_string(i), SongBytes(i))));
    FakeMessageBox box;
    box.answers.assign(c.answers.begin(), c.answers.end());
    int dialogs = 0;
    // The saver gets the addresses of the store and the message box, so both are declared before
    // it and outlive it.
    TitleSaver saver({&f.db, &box,
                      [&](const FileDialogRequest&) -> std::optional<FileDialogAnswer> {
                        ++dialogs;
                        // No answer stands for a cancelled dialog.
                        return std::nullopt;
                      }},
                     "/home/u/");
    saver.SaveTitles(keys);
    EXPECT_EQ(box.texts(), c.questions) << c.what;
    for (const auto& shown : box.shown) {
      EXPECT_EQ(shown.kind, MsgDlgType::Warning);
      EXPECT_EQ(shown.buttons, kButtonsYesNo);
    }
    EXPECT_EQ(dialogs, c.dialogs) << c.what;
  }
}

TEST(SaveTitles, ASaveInBetweenStartsTheCountAgain) {
  StoreFixture f;
  std::vector<std::string> keys;
  for (int i = 0; i < 6; ++i) keys.push_back(std::to_string(f.Add("T" + std::to_string(i), SongBytes(i))));
  FakeMessageBox box;
  int n = 0;
  TitleSaver saver({&f.db, &box,
                    [&](const FileDialogRequest&) -> std::optional<FileDialogAnswer> {
                      // The third dialog is the one that saves. Without a new count after it, the
                      // fourth title would be the third one passed over and bring up the question.
                      if (n++ == 2) return FileDialogAnswer{1, f.dir.file("third")};
                      return std::nullopt;
                    }},
                   "/");
  saver.SaveTitles(keys);  // cancel, cancel, save, cancel, cancel, cancel (the last: none follow)
  EXPECT_TRUE(box.shown.empty());
  EXPECT_EQ(ReadBytes(f.dir.file("third.mid")), SongBytes(2));
}

// A file dialog that records each request and replies from a prepared list.
struct Scripted {
  std::deque<std::optional<FileDialogAnswer>> answers;
  std::vector<FileDialogRequest> requests;
  // The returned function holds this object's address, so the Scripted must stay in place as long
  // as the saver uses it.
  SaveFileDialogFn fn() {
    return [this](const FileDialogRequest& r) {
      requests.push_back(r);
      // Once the prepared answers are used up, further dialogs count as cancelled.
      if (answers.empty()) return std::optional<FileDialogAnswer>();
      auto a = answers.front();
      answers.pop_front();
      return a;
    };
  }
};

TEST(SaveTitles, WritesTheConfirmedFilesAndKeepsTheFolder) {
  StoreFixture f;
  const int32_t acdc = f.Add("AC/DC", SongBytes(1));
  const int32_t song = f.Add("song", SongBytes(2));
  const std::string out = f.dir.file("out");
  fs::create_directory(out);
  Scripted dialog;
  dialog.answers = {FileDialogAnswer{2, out + "/y.zip"}, FileDialogAnswer{1, out + "/song.mid"}};
  FakeMessageBox box;
  TitleSaver saver({&f.db, &box, dialog.fn()}, "/home/u/");
  // 999 belongs to no tune and is passed over, and the blanks around the last key are ignored.
  saver.SaveTitles({"999", std::to_string(acdc), " " + std::to_string(song) + " "});

  ASSERT_EQ(dialog.requests.size(), 2u);  // the stale key asks nothing
  // A slash cannot stand in a file name, so the title AC/DC is proposed as AC_DC.
  EXPECT_EQ(dialog.requests[0].fileName, "AC_DC");
  EXPECT_EQ(dialog.requests[0].title, "Save AC_DC to...");
  EXPECT_EQ(dialog.requests[0].folder, "/home/u/");
  EXPECT_EQ(dialog.requests[0].helpContext, 1080);
  EXPECT_EQ(dialog.requests[0].filters,
            (std::vector<std::string>{"MIDI file (*.mid)", "Compressed file (*.zip)"}));
  // The folder of the first save is proposed for the second title, in place of the starting
  // folder.
  EXPECT_EQ(dialog.requests[1].folder, out + "/");
  EXPECT_EQ(ReadBytes(out + "/y.mid"), SongBytes(1));
  EXPECT_TRUE(fs::exists(out + "/y.zip"));
  EXPECT_EQ(ReadBytes(out + "/song.mid"), SongBytes(2));
  EXPECT_FALSE(fs::exists(out + "/song.mid.mid"));
  EXPECT_TRUE(box.shown.empty());
  EXPECT_EQ(saver.Folder(), out + "/");
}

// Answering No opens the dialog again for the same title, so one key uses up both dialog answers:
// x.mid is kept, then link.mid is chosen and confirmed.
TEST(SaveTitles, AnExistingFileIsReplacedOnlyAfterYesAndNoChoosesAgain) {
  StoreFixture f;
  const int32_t key = f.Add("x", SongBytes(7));
  const std::string out = f.dir.file("out");
  fs::create_directory(out);
  sharetest::WriteBytes(out + "/x.mid", "old");
  // The link points to a file that does not exist. The question still has to appear, so the check
  // must look at the link itself: a test that follows it would find nothing there.
  fs::create_symlink(out + "/elsewhere", out + "/link.mid");
  Scripted dialog;
  dialog.answers = {FileDialogAnswer{1, out + "/x"}, FileDialogAnswer{1, out + "/link"}};
  FakeMessageBox box;
  box.answers = {mrNo, mrYes};
  TitleSaver saver({&f.db, &box, dialog.fn()}, "/");
  saver.SaveTitles({std::to_string(key)});
  EXPECT_EQ(box.texts(), (std::vector<std::string>{out + "/x.mid already exists.  Replace it?",
                                                   out + "/link.mid already exists.  Replace it?"}));
  EXPECT_EQ(ReadBytes(out + "/x.mid"), "old");
  // The link the user chose stays: the file it names is written (made here, as it was missing).
  EXPECT_TRUE(fs::is_symlink(out + "/link.mid"));
  EXPECT_EQ(fs::read_symlink(out + "/link.mid"), fs::path(out + "/elsewhere"));
  EXPECT_EQ(ReadBytes(out + "/elsewhere"), SongBytes(7));
}

// Three boxes appear in order: the error for the damaged tune, the replace question for third.mid,
// and the error when that replacement fails. The good tune between them is saved without a box.
TEST(SaveTitles, AFailedSaveSaysSoAndTheNextTitleFollows) {
  StoreFixture f;
  const int32_t damaged = f.AddDamaged("bad");
  const int32_t good = f.Add("good", SongBytes(3));
  const int32_t third = f.Add("third", SongBytes(4));
  // Something the save cannot replace (even with every right): a folder with a file in it.
  const std::string ro = f.dir.file("ro");
  fs::create_directories(ro + "/third.mid");
  sharetest::WriteBytes(ro + "/third.mid/old", "old");
  Scripted dialog;
  dialog.answers = {FileDialogAnswer{1, f.dir.file("bad")}, FileDialogAnswer{1, f.dir.file("good")},
                    FileDialogAnswer{1, ro + "/third"}};
  FakeMessageBox box;
  box.answers = {mrOk, mrYes};
  TitleSaver saver({&f.db, &box, dialog.fn()}, "/");
  saver.SaveTitles({std::to_string(damaged), std::to_string(good), std::to_string(third)});
  ASSERT_EQ(box.shown.size(), 3u) << ::testing::PrintToString(box.texts());
  EXPECT_EQ(box.shown[0].text, "Could not save " + f.dir.file("bad.mid"));
  EXPECT_EQ(box.shown[0].kind, MsgDlgType::Error);
  EXPECT_EQ(box.shown[0].buttons, kButtonsOK);
  // A failed save must not leave a partial file under the chosen name.
  EXPECT_FALSE(fs::exists(f.dir.file("bad.mid")));
  EXPECT_EQ(ReadBytes(f.dir.file("good.mid")), SongBytes(3));
  EXPECT_EQ(box.shown[2].text, "Could not save " + ro + "/third.mid");
  EXPECT_EQ(box.shown[1].text, ro + "/third.mid already exists.  Replace it?");
  EXPECT_EQ(ReadBytes(ro + "/third.mid/old"), "old");
  // The folder still holds just third.mid, so the failed replacement left no temporary file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(ro), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tw
