/*
 * Parses settings text leniently, edits it in place and writes it back without losing lines the
 * reader does not know. Typed reads return the caller's default when the section or key is missing
 * or an integer does not convert. Text and Save give the lines with CRLF ends, whatever ends came
 * in. The fixture serves both the reading test and the byte-for-byte round trip, so a change to it
 * must be made in both.
 */
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Written by hand the way old files look: CRLF, odd case, blanks, a comment, keys we do not know.
constexpr std::string_view kFixture =
    "; written by an older version\r\n"
    "[setup]\r\n"
    "showallhints = 0\r\n"
    "Server=smtp.example.org\r\n"
    "EMail Address=\"me@example.org\"\r\n"
    "MIDIOutPort=abc\r\n"
    "\r\n"
    "[FORMAT]\r\n"
    "Top=-20\r\n"
    "left=4\r\n"
    "TabActiveColor=$FF\r\n"
    "TabActiveFontColor=0x00FF00\r\n"
    "[Custom]\r\n"
    "Anything=goes\r\n";

// The defaults differ from the values in the file wherever a key should be found, so a failed
// lookup cannot pass. Quotes around a value are removed on reading, and blanks around the equals
// sign do not matter.
TEST(IniFile, ReadsCrLfFileIgnoringCase) {
  const IniFile ini = IniFile::Parse(kFixture);
  EXPECT_FALSE(ini.ReadBool("Setup", "ShowAllHints", true));
  EXPECT_EQ(ini.ReadString("SETUP", "email address", ""), "me@example.org");
  EXPECT_EQ(ini.ReadInteger("Setup", "MIDIOutPort", -1), -1);  // not a number: the default
  EXPECT_EQ(ini.ReadInteger("Format", "TOP", 0), -20);
  EXPECT_EQ(ini.ReadInteger("format", "TabActiveColor", 0), 255);
  EXPECT_EQ(ini.ReadInteger("format", "TabActiveFontColor", 0), 0x00FF00);
  EXPECT_EQ(ini.ReadString("Setup", "Missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("Nowhere", "Server", "def"), "def");
}

TEST(IniFile, IntegerForms) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // Hex may use all 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1, while $100000000
  // needs a 33rd bit and is refused. Decimal must fit the signed range: 2147483648 is one too
  // many. An empty case means no value, not zero.
  const Case cases[] = {
      {"42", 42},
      {" -7 ", -7},
      {"$10", 16},
      {"0x1f", 31},
      {"0XFF", 255},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"2147483648", {}},
      {"$100000000", {}},
      {"12abc", {}},
      {"", {}},
      {"$", {}},
      {"0x", {}},
      {"1.5", {}},
      {"-2147483648", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(IniFile, RoundTripKeepsWhatItDoesNotKnow) {
  TempDir dir;
  const std::string path = dir.file("Tunewright.ini");
  WriteBytes(path, kFixture);
  IniFile ini;
  ASSERT_TRUE(ini.Load(path));
  ini.WriteBool("SETUP", "ShowAllHints", true);  // replaces the existing key, keeping its spelling
  ini.WriteInteger("Format", "Width", 600);      // new key at the end of its section
  ini.WriteString("Web", "ShortCutDir", "/x");   // new section at the end
  ASSERT_TRUE(ini.Save(path));
  // Compared as raw bytes, since parsing again would hide changes. The rewritten line loses the
  // blanks around its equals sign, while untouched lines keep theirs, quotes included.
  EXPECT_EQ(ReadBytes(path),
            "; written by an older version\r\n"
            "[setup]\r\n"
            "showallhints=1\r\n"
            "Server=smtp.example.org\r\n"
            "EMail Address=\"me@example.org\"\r\n"
            "MIDIOutPort=abc\r\n"
            "\r\n"
            "[FORMAT]\r\n"
            "Top=-20\r\n"
            "left=4\r\n"
            "TabActiveColor=$FF\r\n"
            "TabActiveFontColor=0x00FF00\r\n"
            "Width=600\r\n"
            "[Custom]\r\n"
            "Anything=goes\r\n"
            "[Web]\r\n"
            "ShortCutDir=/x\r\n");
}

TEST(IniFile, LongValuesAndLineBreaksInValues) {
  IniFile ini;
  const std::string longPath = "/" + std::string(5000, 'a');
  ini.WriteString("Web", "ShortCutDir", longPath);
  // A value with a line break must not become a second line that plants a key.
  ini.WriteString("Setup", "Name", "x\r\nFullScanDone=1");
  // Only parsing the written text again can show whether the value broke into two lines. CR and LF
  // become one blank apiece, hence the two blanks in the expected name.
  const IniFile again = IniFile::Parse(ini.Text());
  EXPECT_EQ(again.ReadString("Web", "ShortCutDir", ""), longPath);
  EXPECT_FALSE(again.ReadBool("Setup", "FullScanDone", false));
  EXPECT_EQ(again.ReadString("Setup", "Name", ""), "x  FullScanDone=1");
}

TEST(IniFile, LoadMissingIsEmptyButUnreadableIsAnError) {
  TempDir dir;
  IniFile ini;
  // A missing file counts as empty settings, so a first start is no error.
  EXPECT_TRUE(ini.Load(dir.file("none.ini")));
  EXPECT_FALSE(ini.SectionExists("Setup"));
  std::string error;
  EXPECT_FALSE(ini.Load(dir.path(), &error));  // a folder is not a settings file
  EXPECT_FALSE(error.empty());
}

TEST(IniFile, LineEndsOfAllKinds) {
  const IniFile ini = IniFile::Parse("[A]\nx=1\r[B]\r\ny=2\n\n");
  EXPECT_EQ(ini.ReadInteger("a", "X", 0), 1);
  EXPECT_EQ(ini.ReadInteger("b", "Y", 0), 2);
  // A lone CR ends a line and CR LF counts once. The second of the two final LFs is an empty line
  // of its own, and it is kept.
  EXPECT_EQ(ini.Text(), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n\r\n");
}

}  // namespace
}  // namespace tw
