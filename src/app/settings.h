#pragma once
// The user settings of the main window: read once when the window is first shown, written once at the
// end of the run, in the sections [Setup], [Visual], [Format] and [Web] of "Tunewright.ini".
#include <cstdint>
#include <string>

#include "platform/inifile.h"

namespace tw {

inline constexpr const char* kIniFileName = "Tunewright.ini";

struct Settings {
  bool showTools = true;
  bool fullScanDone = false;
  bool showAllHints = true;
  bool showAlbTabs = true;
  bool showCatTabs = true;
  bool remindToScan = false;
  bool visE = false;
  bool specBars = true;
  bool lights = false;
  bool specGraph = false;
  bool logAmp = false;
  bool autoLooping = true;
  int32_t midiOutPort = -1;  // -1: the built-in synthesizer
  bool doRestartOnPortChange = false;
  bool restartPosOnPortChange = true;
  bool gmgsReset = false;
  bool gsgmReset = false;
  bool gmReset = false;
  bool gsReset = false;
  bool lowsNormal = false;
  bool lowsMinimized = false;
  bool playLastProg = false;
  bool disableTempConPI = false;
  int32_t albPanelWidth = 200;
  int32_t top = 100;
  int32_t left = 100;
  int32_t height = 400;
  int32_t width = 585;
  int32_t tabActiveColor = 0xC0C0C0;      // a colour value as stored: 0x00BBGGRR
  int32_t tabActiveFontColor = 0x008000;  // green
  std::string shortCutDir;

  // The reset menu's "None" is checked exactly when no reset is chosen.
  bool noReset() const { return !gmgsReset && !gsgmReset && !gmReset && !gsReset; }
  // "Not" of the launch-at-login menu: neither a normal nor a minimised launch.
  bool lowsNot() const { return !lowsNormal && !lowsMinimized; }
};

// Reads every key with its default; "ShortCutDir" defaults to appDir. On a first run the saved
// position is not read (the window is centred instead).
Settings ReadSettings(const IniFile& ini, const std::string& appDir, bool firstRun);

// Writes every key in the order of the settings table. The window geometry ("AlbPanelWidth", "Top",
// "Left", "Height", "Width") is left as the file has it when the window is maximised, so a maximised
// end keeps the last normal geometry. "StartNotification" and "LOWS_Not" are written though never read.
void WriteSettings(IniFile& ini, const Settings& s, bool maximised);

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

inline constexpr int kMinWindowWidth = 500;
inline constexpr int kMinWindowHeight = 400;

// Where the main window opens: centred in the available area on a first run; otherwise the saved
// position with a top or left below 5 read as 10. Size and position are then kept inside the
// available area, so a file written on a larger screen cannot put the window out of reach.
Rect PlaceMainWindow(const Settings& s, bool firstRun, const Rect& available);

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};
// A stored colour value holds red in its low byte (0x00BBGGRR). A value outside 0..0xFFFFFF (a
// Windows system colour) has no fixed colour and gives the fallback.
Rgb RgbFromColorRef(int32_t value, int32_t fallback);
int32_t ColorRefFromRgb(const Rgb& c);

}  // namespace tw
