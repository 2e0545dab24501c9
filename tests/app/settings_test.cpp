/*
 * Follows settings in memory from INI text through ReadSettings to a Settings value, on to
 * PlaceMainWindow for the window rectangle, and back through WriteSettings into an IniFile. Each
 * test builds its own IniFile and Settings, so the tests share no state and may run in any order.
 * The last test covers the conversion between stored colour integers and RGB parts.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(Settings, DefaultsWhenTheFileIsEmpty) {
  // The second argument comes back as shortCutDir when the file names none; the third marks a
  // first run.
  const Settings s = ReadSettings(IniFile(), "/lib/", true);
  const Settings d;
  EXPECT_TRUE(s.showAllHints && s.showTools && s.autoLooping && s.specBars && s.restartPosOnPortChange);
  EXPECT_FALSE(s.fullScanDone || s.visE || s.playLastProg || s.disableTempConPI);
  EXPECT_EQ(s.midiOutPort, -1);
  EXPECT_EQ(s.width, 585);
  EXPECT_EQ(s.height, 400);
  EXPECT_EQ(s.tabActiveColor, 0xC0C0C0);
  EXPECT_EQ(s.shortCutDir, "/lib/");
  EXPECT_TRUE(s.noReset());
  EXPECT_TRUE(s.lowsNot());
  EXPECT_EQ(s.top, d.top);
}

TEST(Settings, ReadsValuesAndDerivedChecks) {
  const IniFile ini = IniFile::Parse(
      "[Setup]\r\nShowAllHints=0\r\nLOWS_Normal=1\r\nLOWS_Minimized=1\r\nGMReset=1\r\nMIDIOutPort=two\r\n"
      "[Format]\r\nTop=-20\r\nLeft=4\r\n[Web]\r\nShortCutDir=/links\r\n");
  const Settings s = ReadSettings(ini, "/lib/", false);
  EXPECT_FALSE(s.showAllHints);
  EXPECT_TRUE(s.lowsNormal && s.lowsMinimized);
  EXPECT_FALSE(s.lowsNot());
  EXPECT_FALSE(s.noReset());
  // "two" is not a number, so the port falls back to -1, the same value as for a missing key.
  EXPECT_EQ(s.midiOutPort, -1);
  EXPECT_EQ(s.shortCutDir, "/links");
  // Both edges are too small and become 10: top from -20, left from 4. A left of 5 would stay.
  const Rect r = PlaceMainWindow(s, false, Rect{0, 0, 1920, 1080});
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.left, 10);
  // On a first run the saved position is not even read.
  EXPECT_EQ(ReadSettings(ini, "/lib/", true).top, 100);
}

TEST(Settings, WindowPlacement) {
  Settings s;
  struct Case {
    int left, top, width, height;
    bool firstRun;
    Rect expected;
  };
  const Rect screen{0, 0, 1280, 1024};
  // Centring halves the free space and drops the fraction: (1280 - 585) / 2 gives 347. Pulling
  // back leaves the far edge on the screen's: 1280 - 585 = 695. In the last case left ends at 0,
  // so the minimum of 10 must not be applied after the pull-back.
  const Case cases[] = {
      {5, 3, 585, 400, false, {5, 10, 585, 400}},           // 5 stays, 3 becomes 10
      {100, 100, 585, 400, true, {347, 312, 585, 400}},     // centred
      {5000, 3000, 585, 400, false, {695, 624, 585, 400}},  // pulled back onto the screen
      {100, 100, 9000, 200, false, {0, 100, 1280, 400}},    // too wide: screen width; minimum height
  };
  for (const auto& c : cases) {
    s.left = c.left;
    s.top = c.top;
    s.width = c.width;
    s.height = c.height;
    const Rect r = PlaceMainWindow(s, c.firstRun, screen);
    EXPECT_EQ(r.left, c.expected.left) << c.left << "," << c.top;
    EXPECT_EQ(r.top, c.expected.top) << c.left << "," << c.top;
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST(Settings, WriteKeepsGeometryWhenMaximisedAndAddsNeverReadKeys) {
  IniFile ini = IniFile::Parse("[Format]\r\nTop=33\r\nWidth=700\r\n[Setup]\r\nServer=mail\r\n");
  Settings s;
  s.top = 1;
  s.width = 900;
  s.lowsNormal = true;
  // True means maximised: Top stays 33 although s.top is 1, and the absent Left is not added.
  WriteSettings(ini, s, true);
  EXPECT_EQ(ini.ReadInteger("Format", "Top", 0), 33);
  EXPECT_EQ(ini.ReadInteger("Format", "Width", 0), 700);
  EXPECT_FALSE(ini.Value("Format", "Left").has_value());
  EXPECT_EQ(ini.ReadString("Setup", "StartNotification", ""), "1");
  EXPECT_EQ(ini.ReadString("Setup", "LOWS_Not", ""), "0");
  EXPECT_EQ(ini.ReadString("Setup", "Server", ""), "mail");  // the mail window's key stays
  WriteSettings(ini, s, false);
  EXPECT_EQ(ini.ReadInteger("Format", "Top", 0), 1);
  // Everything written reads back as it was.
  s.midiOutPort = 3;
  s.tabActiveFontColor = 0x123456;
  s.shortCutDir = "/a=b";
  WriteSettings(ini, s, false);
  // Going through Text and Parse checks the written form too; "/a=b" survives only if the line is
  // split at its first equals sign.
  const Settings back = ReadSettings(IniFile::Parse(ini.Text()), "/lib/", false);
  EXPECT_EQ(back.midiOutPort, 3);
  EXPECT_EQ(back.tabActiveFontColor, 0x123456);
  EXPECT_EQ(back.shortCutDir, "/a=b");
  EXPECT_TRUE(back.lowsNormal);
}

TEST(Settings, ColourValuesHoldRedInTheLowByte) {
  const Rgb red = RgbFromColorRef(255, 0xC0C0C0);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(red.b, 0);
  const Rgb blue = RgbFromColorRef(0xFF0000, 0);
  EXPECT_EQ(blue.b, 255);
  EXPECT_EQ(blue.r, 0);
  // The high byte is set, so the second argument supplies the colour: 0x008000 has green 0x80.
  const Rgb system = RgbFromColorRef(static_cast<int32_t>(0xFF00000F), 0x008000);  // no fixed colour
  EXPECT_EQ(system.g, 0x80);
  // 1 + (2 << 8) + (3 << 16) = 0x030201.
  EXPECT_EQ(ColorRefFromRgb(Rgb{1, 2, 3}), 0x030201);
}

}  // namespace
}  // namespace tw
