/*
 * Carries the settings between an IniFile and a Settings value, and turns stored geometry and
 * colours into forms a window can use. ReadSettings and WriteSettings must agree on section and
 * key names, or a setting is lost between runs. Both work on the IniFile they are handed; loading
 * and saving it is the caller's job. ReadSettings adds no range checks of its own, so odd numbers
 * are dealt with at use, by PlaceMainWindow and RgbFromColorRef.
 */
#include "app/settings.h"

#include <algorithm>

namespace tw {

namespace {

constexpr const char* kSetup = "Setup";
constexpr const char* kVisual = "Visual";
constexpr const char* kFormat = "Format";
constexpr const char* kWeb = "Web";

}  // namespace

// Each key but the last falls back to the value s already holds, which keeps those defaults in one
// place, the initialisers of Settings.
Settings ReadSettings(const IniFile& ini, const std::string& appDir, bool firstRun) {
  Settings s;
  s.fullScanDone = ini.ReadBool(kSetup, "FullScanDone", s.fullScanDone);
  s.showAllHints = ini.ReadBool(kSetup, "ShowAllHints", s.showAllHints);
  s.showAlbTabs = ini.ReadBool(kSetup, "ShowAlbTabs", s.showAlbTabs);
  s.showCatTabs = ini.ReadBool(kSetup, "ShowCatTabs", s.showCatTabs);
  s.showTools = ini.ReadBool(kSetup, "ShowTools", s.showTools);
  s.remindToScan = ini.ReadBool(kSetup, "RemindToScan", s.remindToScan);
  s.visE = ini.ReadBool(kVisual, "VisE", s.visE);
  s.specBars = ini.ReadBool(kVisual, "SpecBars", s.specBars);
  s.lights = ini.ReadBool(kVisual, "Lights", s.lights);
  s.specGraph = ini.ReadBool(kVisual, "SpecGraph", s.specGraph);
  s.logAmp = ini.ReadBool(kVisual, "LogAmp", s.logAmp);
  s.autoLooping = ini.ReadBool(kSetup, "AutoLooping", s.autoLooping);
  s.midiOutPort = ini.ReadInteger(kSetup, "MIDIOutPort", s.midiOutPort);
  s.doRestartOnPortChange = ini.ReadBool(kSetup, "DoRestartOnPortChange", s.doRestartOnPortChange);
  s.restartPosOnPortChange = ini.ReadBool(kSetup, "RestartPosOnPortChange", s.restartPosOnPortChange);
  s.gmgsReset = ini.ReadBool(kSetup, "GMGSReset", s.gmgsReset);
  s.gsgmReset = ini.ReadBool(kSetup, "GSGMReset", s.gsgmReset);
  s.gmReset = ini.ReadBool(kSetup, "GMReset", s.gmReset);
  s.gsReset = ini.ReadBool(kSetup, "GSReset", s.gsReset);
  s.lowsNormal = ini.ReadBool(kSetup, "LOWS_Normal", s.lowsNormal);
  s.lowsMinimized = ini.ReadBool(kSetup, "LOWS_Minimized", s.lowsMinimized);
  s.playLastProg = ini.ReadBool(kSetup, "PlayLastProg", s.playLastProg);
  s.disableTempConPI = ini.ReadBool(kSetup, "DisableTempConPI", s.disableTempConPI);
  s.albPanelWidth = ini.ReadInteger(kFormat, "AlbPanelWidth", s.albPanelWidth);
  s.height = ini.ReadInteger(kFormat, "Height", s.height);
  s.width = ini.ReadInteger(kFormat, "Width", s.width);
  // On a first run top and left stay at 100. Width and height are read either way, because
  // centring needs a size.
  if (!firstRun) {
    s.top = ini.ReadInteger(kFormat, "Top", s.top);
    s.left = ini.ReadInteger(kFormat, "Left", s.left);
  }
  s.tabActiveColor = ini.ReadInteger(kFormat, "TabActiveColor", s.tabActiveColor);
  s.tabActiveFontColor = ini.ReadInteger(kFormat, "TabActiveFontColor", s.tabActiveFontColor);
  // The member starts out empty, so its default has to come from the caller.
  s.shortCutDir = ini.ReadString(kWeb, "ShortCutDir", appDir);
  return s;
}

// Changes ini in memory only. Keys not named here are left alone, which is why the caller loads
// the current file into ini first.
void WriteSettings(IniFile& ini, const Settings& s, bool maximised) {
  ini.WriteBool(kSetup, "ShowTools", s.showTools);
  ini.WriteBool(kSetup, "FullScanDone", s.fullScanDone);
  ini.WriteBool(kSetup, "ShowAllHints", s.showAllHints);
  ini.WriteBool(kSetup, "ShowAlbTabs", s.showAlbTabs);
  ini.WriteBool(kSetup, "ShowCatTabs", s.showCatTabs);
  ini.WriteBool(kSetup, "RemindToScan", s.remindToScan);
  ini.WriteBool(kVisual, "VisE", s.visE);
  ini.WriteBool(kVisual, "SpecBars", s.specBars);
  ini.WriteBool(kVisual, "Lights", s.lights);
  ini.WriteBool(kVisual, "SpecGraph", s.specGraph);
  ini.WriteBool(kVisual, "LogAmp", s.logAmp);
  ini.WriteBool(kSetup, "AutoLooping", s.autoLooping);
  ini.WriteInteger(kSetup, "MIDIOutPort", s.midiOutPort);
  ini.WriteBool(kSetup, "DoRestartOnPortChange", s.doRestartOnPortChange);
  ini.WriteBool(kSetup, "RestartPosOnPortChange", s.restartPosOnPortChange);
  ini.WriteBool(kSetup, "GMGSReset", s.gmgsReset);
  ini.WriteBool(kSetup, "GSGMReset", s.gsgmReset);
  ini.WriteBool(kSetup, "GMReset", s.gmReset);
  ini.WriteBool(kSetup, "GSReset", s.gsReset);
  ini.WriteBool(kSetup, "StartNotification", true);
  ini.WriteBool(kSetup, "LOWS_Normal", s.lowsNormal);
  ini.WriteBool(kSetup, "LOWS_Minimized", s.lowsMinimized);
  ini.WriteBool(kSetup, "LOWS_Not", s.lowsNot());
  ini.WriteBool(kSetup, "PlayLastProg", s.playLastProg);
  ini.WriteBool(kSetup, "DisableTempConPI", s.disableTempConPI);
  // If the file has no geometry yet, skipping these keys leaves the next run on the defaults.
  if (!maximised) {
    ini.WriteInteger(kFormat, "AlbPanelWidth", s.albPanelWidth);
    ini.WriteInteger(kFormat, "Top", s.top);
    ini.WriteInteger(kFormat, "Left", s.left);
    ini.WriteInteger(kFormat, "Height", s.height);
    ini.WriteInteger(kFormat, "Width", s.width);
  }
  ini.WriteInteger(kFormat, "TabActiveColor", s.tabActiveColor);
  ini.WriteInteger(kFormat, "TabActiveFontColor", s.tabActiveFontColor);
  ini.WriteString(kWeb, "ShortCutDir", s.shortCutDir);
}

Rect PlaceMainWindow(const Settings& s, bool firstRun, const Rect& available) {
  Rect r;
  r.width = std::max(s.width, kMinWindowWidth);
  r.height = std::max(s.height, kMinWindowHeight);
  // The screen limit comes after the minimum and wins over it: in an area 380 high the window is
  // 380 high, not 400. An area without a size sets no limit.
  if (available.width > 0) r.width = std::min(r.width, available.width);
  if (available.height > 0) r.height = std::min(r.height, available.height);
  if (firstRun) {
    r.top = available.top + (available.height - r.height) / 2;
    r.left = available.left + (available.width - r.width) / 2;
    return r;
  }
  // A saved 4 becomes 10, while 5 stays 5.
  r.top = s.top < 5 ? 10 : s.top;
  r.left = s.left < 5 ? 10 : s.left;
  // The width was cut to the area above, so the upper bound cannot fall below the lower one, which
  // std::clamp requires. With an area from 0 to 1280 and a width of 585, a saved left of 2000
  // becomes 695.
  if (available.width > 0) {
    r.left = std::clamp(r.left, available.left, available.left + available.width - r.width);
  }
  if (available.height > 0) {
    r.top = std::clamp(r.top, available.top, available.top + available.height - r.height);
  }
  return r;
}

Rgb RgbFromColorRef(int32_t value, int32_t fallback) {
  const auto pick = [](int32_t v) { return v >= 0 && v <= 0xFFFFFF; };
  // The fallback is checked too; when both are out of range the result is 0, black.
  const int32_t v = pick(value) ? value : (pick(fallback) ? fallback : 0);
  const auto bits = static_cast<uint32_t>(v);
  // 0xC08040 gives r 0x40, g 0x80 and b 0xC0.
  return Rgb{static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) & 0xFF),
             static_cast<uint8_t>((bits >> 16) & 0xFF)};
}

// The inverse of RgbFromColorRef for values in range. The top byte stays zero, so the result is
// never negative and reads back without the fallback.
int32_t ColorRefFromRgb(const Rgb& c) {
  return static_cast<int32_t>(uint32_t{c.r} | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16));
}

}  // namespace tw
