// The message as a mail reader sees it: python's email package reads back what the builder wrote.
#include "share/mailmessage.h"

#include <gtest/gtest.h>

#include "mail_parse.h"
#include "share/mailcompose.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::ParseMail;
using testing::ParsedMail;
using testing::TempDir;

// Writes the message, built with a fixed time, to a file and parses it before the temporary folder
// goes away at the end of the function.
ParsedMail RoundTrip(const MailMessage& m) {
  TempDir dir;
  testing::WriteBytes(dir.file("m.eml"), BuildMailMessage(m, 1'800'000'000));
  return ParseMail(dir.file("m.eml"));
}

MailMessage Plain() {
  MailMessage m;
  m.fromAddress = "me@x.test";
  m.fromName = "Name";
  m.to = {"a@x.test", "b@x.test"};
  m.subject = "Tunes";
  m.body = "Hello";
  return m;
}

// Semicolons separate; spaces and tabs around a piece are dropped, so a text of separators alone
// gives an empty list.
TEST(SplitRecipients, TrimsAndDropsEmptyPieces) {
  const struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"a@x.test", {"a@x.test"}},
      {"a@x.test; ;b@x.test ", {"a@x.test", "b@x.test"}},
      {";a@x.test;;", {"a@x.test"}},
      {"  a@x.test  ;\tb@x.test", {"a@x.test", "b@x.test"}},
      {" ; ; ", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitRecipients(c.text), c.want) << c.text;
}

TEST(MailMessage, HeadersAndTextReadBack) {
  MailMessage m = Plain();
  // Lines that begin with a dot have a meaning in mail transfer, but the built message must hold
  // them as they are. CRLF reads back as LF, and the text gains a final line break.
  m.body = "first\r\n.\r\n..\r\n.leading dot\r\nlast";
  const ParsedMail p = RoundTrip(m);
  EXPECT_EQ(p.from, "Name <me@x.test>");
  EXPECT_EQ(p.to, "a@x.test, b@x.test");
  EXPECT_EQ(p.subject, "Tunes");
  EXPECT_EQ(p.body, "first\n.\n..\n.leading dot\nlast\n");
  EXPECT_NE(p.headerNames.find("Date"), std::string::npos);
  EXPECT_NE(p.headerNames.find("Message-ID"), std::string::npos);
}

TEST(MailMessage, LineBreaksInSubjectOrNameAddNoHeader) {
  MailMessage m = Plain();
  m.subject = "Hi\r\nBcc: evil@x.test";
  m.fromName = "Me\nX-Injected: 1";
  const ParsedMail p = RoundTrip(m);
  // The whole list is compared, so an extra Bcc or X-Injected header would show. The breaks are
  // removed, not replaced, so Hi and Bcc run together; the colon puts the name in quotes.
  EXPECT_EQ(p.headerNames, "From,To,Subject,Date,Message-ID,MIME-Version,Content-Type,Content-Transfer-Encoding");
  EXPECT_EQ(p.subject, "HiBcc: evil@x.test");
  EXPECT_EQ(p.from, "\"MeX-Injected: 1\" <me@x.test>");
}

TEST(MailMessage, TextsOutsideTheCharacterSetReadBack) {
  const struct {
    int charSet;
    const char* subject;
    const char* name;
    const char* body;
  } cases[] = {
      {0, "Grüße aus Köln", "Zoë Brontë", "Café ünd Straße"},
      {1, "Grüße aus Köln", "Zoë Brontë", "Café ünd Straße"},
      {1, "Ноты для тебя", "Пётр", "Привет, мир"},  // not in Latin-1: UTF-8
      {0, "A very long subject with a non-ASCII word — repeated — repeated — repeated — repeated — end",
       "N", "x"},
  };
  // An ASCII line longer than a mail line may be goes quoted-printable and reads back whole.
  const std::string longLine(1200, 'y');
  {
    MailMessage m = Plain();
    // The equals sign and the space at the end of the text must both be escaped to survive
    // quoted-printable.
    m.body = longLine + "\r\n=end ";
    EXPECT_EQ(RoundTrip(m).body, longLine + "\n=end \n");
  }
  for (const auto& c : cases) {
    MailMessage m = Plain();
    m.charSet = c.charSet;
    m.subject = c.subject;
    m.fromName = c.name;
    m.body = c.body;
    const ParsedMail p = RoundTrip(m);
    EXPECT_EQ(p.subject, c.subject);
    EXPECT_EQ(p.from, std::string(c.name) + " <me@x.test>");
    EXPECT_EQ(p.body, std::string(c.body) + "\n");
  }
}

TEST(MailMessage, MimeAttachmentsKeepNamesAndBytes) {
  MailMessage m = Plain();
  std::string binary;
  // 7 shares no factor with 256, so the low bytes run through all 256 values, among them NUL, CR
  // and LF.
  for (int i = 0; i < 1000; ++i) binary += static_cast<char>(i * 7);
  m.attachments = {{"Song.mid", binary}, {"Sång (2).mid", "MThd"}, {"1MIDI files.zip", ""}};
  const ParsedMail p = RoundTrip(m);
  ASSERT_EQ(p.attachments.size(), 3u);
  EXPECT_EQ(p.attachments[0], std::make_pair(std::string("Song.mid"), binary));
  EXPECT_EQ(p.attachments[1], std::make_pair(std::string("Sång (2).mid"), std::string("MThd")));
  EXPECT_EQ(p.attachments[2].first, "1MIDI files.zip");
  EXPECT_EQ(p.body, "Hello\n");
}

TEST(MailMessage, UuBlocksDecode) {
  MailMessage m = Plain();
  m.encoding = 1;
  std::string binary;
  // 4099 bytes are 91 full lines of 45 and 4 left over, which is one group of 3 and a single byte.
  for (int i = 0; i < 4099; ++i) binary += static_cast<char>(i % 251);
  // Lengths around the 45-byte line and the 3-byte group.
  m.attachments = {{"a.mid", binary}, {"b.mid", "x"}, {"c.mid", std::string(45, '\0')}, {"d.mid", ""}};
  const ParsedMail p = RoundTrip(m);
  // With encoding 1 the tunes travel inside the body text, so the parser finds no MIME
  // attachments.
  EXPECT_TRUE(p.attachments.empty());
  ASSERT_EQ(p.uuBlocks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.uuBlocks[i], std::make_pair(m.attachments[i].name, m.attachments[i].data));
  // Searching backwards from position 0 is a prefix test: the first block follows the text after
  // one empty line.
  EXPECT_EQ(p.body.rfind("Hello\n\nbegin 644 a.mid\n", 0), 0u);
}

TEST(MailMessage, DateIsInMailForm) {
  // Both years pass because second 0 falls in 1969 in time zones west of Greenwich.
  EXPECT_TRUE(std::string(MailDate(0)).find("1970") != std::string::npos ||
              std::string(MailDate(0)).find("1969") != std::string::npos);
  EXPECT_EQ(Base64Encode("Man"), "TWFu\r\n");
  // A space before a line break or at the end becomes =20 and an equals sign =3D, while the line
  // break itself stays.
  EXPECT_EQ(QuotedPrintableEncode("a=b \r\nc "), "a=3Db=20\r\nc=20");
}

}  // namespace
}  // namespace tw
