/*
 * Checks how dialogs are answered with no user present, and how termination signals reach the
 * program through a pipe. Message boxes and file dialogs use up prepared answers in order, so the
 * sequence of calls in a test decides what each one gets.
 */
#include "platform/unattended.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/sessionend.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::ReadBytes;
using testing::TempDir;

TEST(Unattended, LogsEveryBoxAndAnswersInOrder) {
  TempDir dir;
  const std::string log = dir.file("dialogs.log");
  // 6 answers Yes and 1 answers OK, even to the second box, which offers only Cancel. "junk" is no
  // number, and the third box gets the fallback.
  UnattendedDialogs mode(log, "6, 1,junk");
  EXPECT_EQ(mode.MessageBox("Scan?\r\n", MsgDlgType::Confirmation, kButtonsYesNoHelp, 201), mrYes);
  EXPECT_EQ(mode.MessageBox("a\nb|c", MsgDlgType::Error, kButtonsCancel, 0), mrOk);
  // Given answers used up: Cancel where offered, else No, else OK.
  EXPECT_EQ(mode.MessageBox("x", MsgDlgType::Warning, kButtonsYesNo | kButtonsCancel, 0), mrCancel);
  EXPECT_EQ(mode.MessageBox("x", MsgDlgType::Warning, kButtonsYesNoHelp, 0), mrNo);
  EXPECT_EQ(mode.MessageBox("x", MsgDlgType::Information, kButtonsAbort, 0), mrOk);
  EXPECT_EQ(mode.OtherDialog("Open MIDI file", 1606), mrCancel);
  // Line feeds in a text are escaped, which keeps one line per dialog.
  EXPECT_EQ(ReadBytes(log),
            "3|1027|201|Scan?\\n\n"
            "1|8|0|a\\nb|c\n"
            "0|11|0|x\n"
            "0|1027|0|x\n"
            "2|16|0|x\n"
            "dialog|0|1606|Open MIDI file\n");
}

TEST(Unattended, FileAnswersInOrderEmptyOrMalformedLinesCancel) {
  // Only the first bar separates filter and path, so the path may hold another. The four bad lines
  // each use up a turn instead of being skipped.
  UnattendedFileAnswers answers("2|/tmp/a b|c.zip\r\n\n1|\nx|/tmp/y\n0|/tmp/z\n1|/tmp/last");
  const auto first = answers.Next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->filter, 2);
  EXPECT_EQ(first->path, "/tmp/a b|c.zip");
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(answers.Next()) << "line " << i + 2;
  const auto last = answers.Next();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->filter, 1);
  EXPECT_EQ(last->path, "/tmp/last");
  EXPECT_FALSE(answers.Next());  // past the end: Cancel
}

TEST(SessionEnd, SignalsArriveThroughThePipe) {
  const int fd = SessionEndSignals::Install();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(SessionEndSignals::Install(), fd);
  EXPECT_EQ(SessionEndSignals::Drain(), 0);
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  // One drain empties the pipe of both signals and reports the later one.
  EXPECT_EQ(SessionEndSignals::Drain(), SIGTERM);
  EXPECT_EQ(SessionEndSignals::Drain(), 0);
}

}  // namespace
}  // namespace tw
