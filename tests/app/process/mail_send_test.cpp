// A tune handed over with "M" by a second start, sent through the mail window with the keyboard to a
// local server: what arrives, and what the settings file and the log hold after the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "library_fixture.h"
#include "mail_parse.h"
#include "platform/inifile.h"
#include "platform/zip.h"
#include "program_harness.h"
#include "share/mailsetup.h"
#include "virtual_display.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;
using testing::SmtpTestServer;
using testing::VirtualDisplay;
using testing::WallMs;

// Searches all the statuses logged so far, not just the latest, so one that was quickly replaced
// by another still counts. The whole text must match.
bool WaitForStatus(const ProgramHarness& h, const std::string& text, int timeoutMs) {
  return testing::WaitUntil(
      [&] {
        for (const auto& t : h.Events("mail-status")) {
          if (t.detail == text) return true;
        }
        return false;
      },
      timeoutMs);
}

// Two processes take part: the first keeps running and owns the mail window, the second only hands
// over the tune and ends. The files in the home folder are checked after the first has ended too.
TEST(MailProcess, AMailRequestIsSentThroughTheWindow) {
  if (!testing::OnPath("Xvfb") || !testing::OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  SmtpTestServer server;
  ASSERT_GT(server.port(), 0);
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty());
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  const std::string home = h.home + "/";
  testing::WriteFixtureLibrary(home, {"Air"}, h.rootPath());
  // Kept apart from the window's keys so that the end of the test can parse the same text again as
  // the expected mail setup.
  const std::string setupKeys = "[Setup]\r\nServer=" + server.address() +
                                "\r\nEMail Address=me@x.test\r\nName=Name\r\nRAS=0\r\nLog File=smtp.log\r\n"
                                "CharSet=0\r\nEncoding=0\r\n";
  testing::WriteBytes(home + "Tunewright.ini", "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n" + setupKeys);
  display.Use(h);
  const pid_t first = h.Start({});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(first);

  const std::string song = h.rootPath() + "/Song One.mid";
  const std::string bytes = testing::TinyMidi();
  testing::WriteBytes(song, bytes);
  // The "M" is joined straight to the path, making one argument. The second start must exit with 0
  // by itself, while the attachment is reported in the events afterwards.
  const pid_t second = h.Start({"M" + song});
  ASSERT_EQ(h.Wait(second), 0);
  ASSERT_TRUE(h.WaitForEvent("mail-attached")) << h.Stderr(first);
  ASSERT_EQ(h.Events("mail-attached").front().detail, "1");

  ASSERT_TRUE(display.Tool("search --sync --onlyvisible --name 'Mail the attached 1 title' windowfocus --sync"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window takes the focus it was given
  // The stray spaces and the empty entry between the semicolons are deliberate: the envelope below
  // must hold just the two addresses.
  display.Tool("type --delay 10 'a@x.test; ;b@x.test '");
  display.Tool("key Tab");
  display.Tool("type --delay 10 'Song for you'");
  display.Tool("key --clearmodifiers alt+f");
  // Gives the menu time to open, since the "s" that follows is meant for it and not for the text
  // field.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  display.Tool("key s");
  ASSERT_TRUE(WaitForStatus(h, "Mail sent", 30000)) << h.Stderr(first);

  EXPECT_EQ(server.Envelope(1), R"({"mail_from": "me@x.test", "rcpt_tos": ["a@x.test", "b@x.test"]})");
  const auto mail = testing::ParseMail(server.MessagePath(1));
  EXPECT_EQ(mail.subject, "Song for you");
  EXPECT_EQ(mail.from, "Name <me@x.test>");
  ASSERT_EQ(mail.attachments.size(), 1u);
  EXPECT_EQ(mail.attachments[0].first, "1MIDI files.zip");
  // ZipReader opens a path, so the attachment's bytes go to disk first. Entry name and content are
  // then compared with the song, proving that it arrived unchanged under its own file name.
  testing::WriteBytes(h.rootPath() + "/got.zip", mail.attachments[0].second);
  ZipReader zip;
  ASSERT_TRUE(zip.Open(h.rootPath() + "/got.zip"));
  ASSERT_EQ(zip.EntryCount(), 1);
  EXPECT_EQ(zip.EntryName(0), "Song One.mid");
  std::string written;
  ::mkdir((h.rootPath() + "/out").c_str(), 0700);
  ASSERT_TRUE(zip.ExtractEntry(0, h.rootPath() + "/out", 1 << 20, written));
  EXPECT_EQ(ReadBytes(written), bytes);

  // The program has to end before its settings are read, as the check is on what it leaves behind.
  h.Signal(first, SIGTERM);
  ASSERT_EQ(h.Wait(first), 0) << h.Stderr(first);
  IniFile ini;
  ASSERT_TRUE(ini.Load(home + "Tunewright.ini"));
  // Both sides go through ReadMailSetup, so the comparison covers the mail setup alone, whatever
  // else the run wrote to the settings file.
  EXPECT_EQ(ReadMailSetup(ini), ReadMailSetup(IniFile::Parse(setupKeys)));
  struct stat st{};
  ASSERT_EQ(::stat((home + "smtp.log").c_str(), &st), 0);
  // Reading and writing for the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string log = ReadBytes(home + "smtp.log");
  // Finding the DATA command shows that the session was logged; only then does the absence of the
  // subject below mean that the mail's text stays out of the log.
  EXPECT_NE(log.find("> DATA"), std::string::npos);
  EXPECT_EQ(log.find("Song for you"), std::string::npos);
  EXPECT_EQ(log.find("MIDI(s)"), std::string::npos);
}

}  // namespace
}  // namespace tw
