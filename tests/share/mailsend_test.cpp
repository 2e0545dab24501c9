// A send from the prepared message to a local server: what arrives, and what the window is told.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mail_fixture.h"
#include "mail_parse.h"
#include "platform/fileio.h"
#include "platform/zip.h"
#include "share/mailtransfer.h"

namespace tw {
namespace {

using testing::FakeTuneSource;
using testing::ParseMail;
using testing::SmtpTestServer;
using testing::TempDir;

// The fixture holds one draft with two tunes and one set of mail settings. A test changes these
// members before it calls Send, and gtest builds a fresh fixture for each test. Members are
// initialized in the order they are declared, so dir has to stay above log, whose initializer
// calls dir.file.
struct SendTest : ::testing::Test {
  void SetUp() override {
    mailDir = dir.file("TempMail");
    ::mkdir(mailDir.c_str(), 0700);
    store.Add(1, "Song One", testing::TuneBytes(1, 5000), "Ann Lee");
    store.Add(2, "Song Two", testing::TuneBytes(2, 12000), "Bo Diddley");
    AttachOptions options;
    options.tempMailDir = mailDir;
    // The ids are looked up in the store, so both tunes have to be added before this call.
    draft.rows = AttachTunes({"1", "2"}, store, options);
    draft.to = "a@x.test; b@x.test";
    draft.subject = "Two tunes";
    draft.body = {"Hi,", "listen."};
    setup.address = "me@x.test";
    setup.name = "Name";
  }

  // Prepares and sends; the status texts and beeps are recorded.
  MailOutcome Send(const SmtpTestServer& server, int timeoutMs = 20000,
                   std::function<void(MailTransfer&, int)> onProgress = {}) {
    // Set on each call, so a test can send again to a new server with the same settings.
    setup.server = server.address();
    PreparedMail mail;
    std::string error;
    PrepareContext context;
    context.tempMailDir = mailDir;
    context.homePage = "https://tunewright.test/";
    // An EXPECT, because the ASSERT macros return without a value and would not compile in a
    // function that returns a MailOutcome.
    EXPECT_EQ(PrepareMail(draft, setup, context, mail, error), PrepareResult::Ready) << error;
    // The callbacks are needed to construct the transfer, yet progress has to reach that same
    // transfer. The lambda therefore captures this pointer by reference, and it is filled in
    // before Run can report any progress.
    MailTransfer* self = nullptr;
    MailTransferUi ui;
    // The texts add up over several sends in one test; a test that wants those of one send clears
    // the vector first.
    ui.status = [this](const std::string& text) { statuses.push_back(text); };
    ui.beep = [this] { ++beeps; };
    ui.progress = [&](int percent) {
      if (onProgress) onProgress(*self, percent);
    };
    MailTransfer transfer(ui);
    self = &transfer;
    return transfer.Run(setup, mail, log, timeoutMs);
  }

  TempDir dir;
  std::string mailDir;
  std::string log = dir.file("smtp.log");
  FakeTuneSource store;
  MailDraft draft;
  MailSetup setup;
  std::vector<std::string> statuses;
  int beeps = 0;
};

TEST_F(SendTest, ArchiveArrivesWithTheListingAndTheStatusTextsInOrder) {
  SmtpTestServer server;
  const MailOutcome outcome = Send(server);
  EXPECT_TRUE(outcome.sent);
  EXPECT_EQ(statuses, (std::vector<std::string>{"Opening connection", "Preparing message", "Sending message",
                                                 "Message has been sent", "Closing connection", "Mail sent"}));
  EXPECT_EQ(beeps, 0);
  // Messages are numbered from 1. Both recipients belong to the one message, so it is sent once
  // with two RCPT commands.
  EXPECT_EQ(server.Envelope(1), R"({"mail_from": "me@x.test", "rcpt_tos": ["a@x.test", "b@x.test"]})");
  const auto mail = ParseMail(server.MessagePath(1));
  const std::string rule(76, '=');
  // The two typed lines are followed by two empty ones, then the listing between rules of 76
  // signs. Sizes are grouped by thousands, so the 5000 bytes of the first tune read as 5,000.
  EXPECT_EQ(mail.body, "Hi,\nlisten.\n\n\n" + rule +
                           "\nThe attached archive (2MIDI files.zip) contains 2 MIDI(s):\n"
                           "    \"Song One\" by Ann Lee (1:05 --- 5,000 bytes)\n"
                           "    \"Song Two\" by Bo Diddley (1:05 --- 12,000 bytes)\n" +
                           rule + "\n\nMessage created and sent using Tunewright (tm)\nhttps://tunewright.test/\n\n" +
                           rule + "\n");
  // An ASSERT, since the lines below index the first attachment.
  ASSERT_EQ(mail.attachments.size(), 1u);
  EXPECT_EQ(mail.attachments[0].first, "2MIDI files.zip");
  testing::WriteBytes(dir.file("got.zip"), mail.attachments[0].second);
  ZipReader zip;
  ASSERT_TRUE(zip.Open(dir.file("got.zip")));
  ASSERT_EQ(zip.EntryCount(), 2);
  const std::pair<std::string, int32_t> entries[] = {{"Song One.mid", 1}, {"Song Two.mid", 2}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(zip.EntryName(i), entries[i].first);
    // The folder is made on both passes; the second mkdir fails because it is already there, and
    // its result is ignored.
    std::string written, bytes;
    ::mkdir(dir.file("out").c_str(), 0700);
    // The cap of 1 << 20 bytes, 1 MiB, lies far above the larger tune's 12000 bytes.
    ASSERT_TRUE(zip.ExtractEntry(i, dir.file("out"), 1 << 20, written));
    ASSERT_TRUE(ReadFileCapped(written, 1 << 20, bytes));
    EXPECT_EQ(bytes, store.Bytes(entries[i].second));
  }
  // Checked after Send has returned, when the transfer and the prepared mail have both been
  // destroyed: the temporary archive must not outlive them.
  EXPECT_FALSE(FileExists(JoinPath(mailDir, "2MIDI files.zip")));
  // The log: mode 0600, the exchange without the message itself.
  struct stat st{};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string logText;
  ASSERT_TRUE(ReadFileCapped(log, 1 << 20, logText));
  EXPECT_NE(logText.find("> RCPT TO:<b@x.test>"), std::string::npos);
  EXPECT_NE(logText.find("bytes]"), std::string::npos);
  EXPECT_EQ(logText.find("listen."), std::string::npos);
}

TEST_F(SendTest, SeparateAndUuModesSendEachTuneWithoutListing) {
  // With encoding 0 the tunes arrive as attachments, with 1 as uuencoded blocks in the text. A new
  // server on each pass makes the message number 1 again.
  for (int encoding : {0, 1}) {
    SmtpTestServer server;
    draft.asArchive = false;
    setup.encoding = encoding;
    ASSERT_TRUE(Send(server).sent);
    const auto mail = ParseMail(server.MessagePath(1));
    const auto& got = encoding == 0 ? mail.attachments : mail.uuBlocks;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(std::string("Song One.mid"), store.Bytes(1)));
    EXPECT_EQ(got[1], std::make_pair(std::string("Song Two.mid"), store.Bytes(2)));
    EXPECT_EQ(mail.body.find("MIDI(s)"), std::string::npos);
    // rfind with position 0 can match only at the start, so this tests a prefix: in uu mode other
    // text follows the typed lines.
    EXPECT_EQ(mail.body.rfind("Hi,\nlisten.\n", 0), 0u);
  }
}

TEST_F(SendTest, RefusalsEndWithoutMailSentAndNameTheReason) {
  {
    SmtpTestServer server("reject-data");
    const MailOutcome outcome = Send(server);
    EXPECT_FALSE(outcome.sent);
    EXPECT_NE(outcome.error.find("554"), std::string::npos) << outcome.error;
    // A sent mail ends with "Mail sent"; after a refusal the last text is the close of the
    // connection.
    EXPECT_EQ(statuses.back(), "Connection closed");
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(server.HasMessage(1));
  }
  statuses.clear();
  {
    SmtpTestServer server("reject-rcpt=b@x.test");
    const MailOutcome outcome = Send(server);
    EXPECT_FALSE(outcome.sent);
    EXPECT_NE(outcome.error.find("b@x.test"), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.find("550"), std::string::npos) << outcome.error;
    // Stopped before its commands are read, so no later DATA can slip past the check.
    server.Stop();
    EXPECT_EQ(server.Commands().find("DATA"), std::string::npos);
  }
}

TEST_F(SendTest, CancelDuringDataShowsNoBoxSavesNothingAndTellsTheClose) {
  SmtpTestServer server;
  // Cancel is called from inside Run, by the progress callback, so the transfer has to bear being
  // cancelled in the middle of its own work.
  const MailOutcome outcome = Send(server, 20000, [](MailTransfer& t, int) { t.Cancel(); });
  EXPECT_TRUE(outcome.cancelled);
  // A cancel is told by its flag alone; an error text here would give the user a box for something
  // they asked for.
  EXPECT_TRUE(outcome.error.empty());
  // The cancel closes the connection before the mail was taken: that close is told, with a beep.
  ASSERT_GE(statuses.size(), 2u);
  // The texts before these two depend on how far the send got. The size check above keeps end() -
  // 2 inside the vector.
  EXPECT_EQ(std::vector<std::string>(statuses.end() - 2, statuses.end()),
            (std::vector<std::string>{"Operation has been canceled", "Connection closed"}));
  EXPECT_EQ(beeps, 1);
  server.Stop();
  EXPECT_NE(server.Commands().find("DATA"), std::string::npos);
  EXPECT_FALSE(server.HasMessage(1));
}

TEST_F(SendTest, ASilentServerTimesOut) {
  SmtpTestServer server("stall");
  // 300 ms in place of the default 20 seconds, so the test ends soon.
  const MailOutcome outcome = Send(server, 300);
  EXPECT_FALSE(outcome.sent);
  EXPECT_NE(outcome.error.find("Timed out"), std::string::npos) << outcome.error;
}

TEST_F(SendTest, PrepareRefusesWhatCannotBeSentWell) {
  // Each case spoils one thing. In the second, a line break in the address would smuggle a further
  // SMTP command into the exchange; the address is refused, and CR and LF are each shown as a
  // question mark.
  const struct {
    const char* to;
    bool breakArchive;
    bool removeFile;
    const char* error;
  } cases[] = {
      {" ; ", false, false, "At least one recipient address is needed"},
      {"a@x.test;b@x.test\r\nRCPT TO:<c@x.test>", false, false, "Invalid address: b@x.test??RCPT TO:<c@x.test>"},
      {"a@x.test", true, false, "Problem compressing attachments"},
      {"a@x.test", false, true, "Cannot read the attachment Song Two.mid"},
  };
  for (const auto& c : cases) {
    MailDraft d = draft;
    d.to = c.to;
    // The path no longer names a file, while the error still gives the attachment's own name.
    if (c.removeFile) d.rows[1].path += ".gone";
    PrepareContext context;
    context.tempMailDir = mailDir;
    if (c.breakArchive) context.zipFiles = [](const auto&, const auto&) { return false; };
    PreparedMail mail;
    std::string error;
    EXPECT_EQ(PrepareMail(d, setup, context, mail, error), PrepareResult::Refused) << c.to;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST_F(SendTest, WithoutAttachmentsTheTextGoesAsTypedDotLinesIncluded) {
  draft.rows.clear();
  // In SMTP a lone dot ends the message, so a sender doubles the dot at the start of a line and
  // the receiver takes one off: "." travels as "..", and ".." as "...". Without the doubling the
  // mail would end after "Hi,".
  draft.body = {"Hi,", ".", "..", ".hidden?", "listen."};
  SmtpTestServer server;
  ASSERT_TRUE(Send(server).sent);
  const auto mail = ParseMail(server.MessagePath(1));
  // Without attachments there is neither a listing nor the program's closing lines.
  EXPECT_EQ(mail.body, "Hi,\n.\n..\n.hidden?\nlisten.\n");
  EXPECT_EQ(mail.from, "Name <me@x.test>");
  EXPECT_EQ(mail.subject, "Two tunes");
}

}  // namespace
}  // namespace tw
