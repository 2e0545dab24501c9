// The mail keys of [Setup]: bad values read as their defaults, a save keeps the file's other keys.
#include "share/mailsetup.h"

#include <gtest/gtest.h>

#include "platform/inifile.h"
#include "temp_dir.h"

namespace tw {
namespace {

TEST(MailSetup, BadValuesReadAsDefaults) {
  const std::string longText(300, 'x');
  // Each é takes two bytes in UTF-8. The limit of 255 counts characters, so the name keeps 510 of
  // its 600 bytes; a cut at 255 bytes would split a character.
  std::string longUtf8;
  for (int i = 0; i < 300; ++i) longUtf8 += "é";
  const struct {
    std::string line;
    MailSetup want;
  } cases[] = {
      {"CharSet=2\r\nEncoding=-1\r\nRAS=-5", {}},
      {"CharSet=1\r\nEncoding=1\r\nRAS=3", {"", "", "", 3, "", 1, 1}},
      {"CharSet=x\r\nEncoding=0x1", {"", "", "", 0, "", 0, 1}},
      {"Server=" + longText + "\r\nName=" + longUtf8,
       {std::string(255, 'x'), "", longUtf8.substr(0, 510), 0, "", 0, 0}},
  };
  // Each value falls back by itself: in the third case CharSet=x reads as 0, while Encoding=0x1 is
  // taken as hexadecimal 1.
  for (const auto& c : cases) {
    EXPECT_EQ(ReadMailSetup(IniFile::Parse("[Setup]\r\n" + c.line + "\r\n")), c.want) << c.line;
  }
}

TEST(MailSetup, SaveRereadsTheFileAndWritesTheSevenKeys) {
  testing::TempDir dir;
  const std::string ini = dir.file("Tunewright.ini");
  testing::WriteBytes(ini, "[Setup]\r\nShowTools=0\r\nServer=old\r\n[Format]\r\nTop=7\r\n");
  const MailSetup setup{"smtp.x.test:2525", "me@x.test", "Me", 0, "smtp.log", 1, 0};
  ASSERT_TRUE(SaveMailSetup(ini, setup));
  IniFile back;
  ASSERT_TRUE(back.Load(ini));
  EXPECT_EQ(ReadMailSetup(back), setup);
  // The default passed here differs from the stored 0, so a key lost in the save would show.
  EXPECT_EQ(back.ReadInteger("Setup", "ShowTools", 1), 0);
  EXPECT_EQ(back.ReadInteger("Format", "Top", 0), 7);
  EXPECT_EQ(LoadMailSetup(ini), setup);
}

TEST(MailSetup, RelativeLogNamesLieInTheProgramFolder) {
  // A relative name is appended to the folder, an absolute one is kept, and an empty one stays
  // empty instead of turning into the folder itself.
  EXPECT_EQ(MailLogPath("/home/u/tw/", "smtp.log"), "/home/u/tw/smtp.log");
  EXPECT_EQ(MailLogPath("/home/u/tw/", "/var/log/x.log"), "/var/log/x.log");
  EXPECT_EQ(MailLogPath("/home/u/tw/", ""), "");
}

}  // namespace
}  // namespace tw
