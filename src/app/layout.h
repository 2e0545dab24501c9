#pragma once
// The main window places its controls itself, in pixels, on every resize and whenever a part of it is
// shown or hidden. These are the placement rules as pure functions from sizes to rectangles, so the
// window only measures its controls, calls them and applies the result.
//
// Coordinates: the player area, the library area and the visual-effects panel are relative to the
// window's client area (the area between the menu and the status bar's top); the controls of each
// area are relative to that area; the separator's mouse positions are relative to the separator.
#include <array>
#include <optional>
#include <string>

#include "app/settings.h"

namespace tw {

struct Size {
  int width = 0;
  int height = 0;
};

// Neither side of the library area gets narrower than this by a drag or a saved width.
inline constexpr int kMinSideWidth = 140;
// Gaps of the library area: the album side's left, the category side's right edge, the bottom.
inline constexpr int kAlbPanelLeft = 5;
inline constexpr int kSeparatorWidth = 5;

// ---- The player area (TopPanel) -------------------------------------------------------------------

// Design places in the player area: the display's frame, and "Add + Play" at the row's left end.
inline constexpr int kPanel11Left = 3;
inline constexpr int kPanel11Top = 3;
inline constexpr int kPlayReplaceLeft = 5;

struct PlayerAreaInput {
  int clientWidth = 0;        // TopPanel spans the client width
  int statusBarTop = 0;       // where the library area ends
  Rect panel11;               // the player display's frame: its design left, top and height (width is set)
  int soundSliderWidth = 20;  // mmsMIDI, mmsBass, mmsTreble
  Size toolPanelRight;
  Rect toolPanelLeft;  // its design left is kept
  int mmSlider1Height = 0;
  Size playReplace, play, listPanel, playPanel, soundPanel;
};

struct PlayerAreaLayout {
  Rect topPanel, panel11;
  Rect mmsTreble, mmsBass, mmsMIDI;
  Rect toolPanelRight, toolPanelLeft;
  Rect mmSlider1;
  Rect playReplace, play, listPanel, playPanel, soundPanel;
  Rect dbPanel, musicPanel;  // the library area and the visual-effects panel behind it
};

PlayerAreaLayout ArrangePlayerArea(const PlayerAreaInput& in);

// ---- The library area (DBPanel) -------------------------------------------------------------------

enum ToolButton { kEditCat, kMailTitle, kArchive, kExportTitle, kPrintCat, kTrashCat, kToolButtonCount };

struct LibraryAreaInput {
  Size dbPanel;
  bool showTools = true;
  int albPanelWidth = 200;  // the lasting width of the album side (setting and separator)
  Size panel4;
  std::array<Size, kToolButtonCount> toolButtons{};
  Size getMIDIsPanel;
};

struct LibraryAreaLayout {
  Rect panel4;
  std::array<Rect, kToolButtonCount> toolButtons{};
  Rect getMIDIsPanel;
  // GetMIDIsPanel, Archive and PrintCat are shown exactly while the tools are.
  bool toolsVisible = true;
  Rect albPanel, separator, catPanel;
};

LibraryAreaLayout ArrangeLibraryArea(const LibraryAreaInput& in);

// The library area's own resize: when it gets narrower than the separator's left + 140, the separator
// moves to 140 pixels from its right edge and the album side narrows. Returns the album side's width.
int FitAlbPanelWidth(int dbPanelWidth, int albPanelWidth);

// A saved "AlbPanelWidth" as the album side may take it in a library area of dbPanelWidth: at least
// 140 wide, and narrowed as by the resize above (the album side wins in an area too narrow for both).
int ClampAlbPanelWidth(int savedWidth, int dbPanelWidth);

// ---- The whole window, as on every resize ---------------------------------------------------------

struct MainWindowLayout {
  PlayerAreaLayout player;
  LibraryAreaLayout library;  // library.albPanel.width is the album side's new lasting width
};

// The player area, then the library area's own resize rule, then the library area. The library
// area's size comes from the player area's result.
MainWindowLayout ArrangeMainWindow(const PlayerAreaInput& player, LibraryAreaInput library);

// The least room between two neighbours of a row that are not meant to touch.
inline constexpr int kRowGap = 4;

// The narrowest client width at which the rules above keep every control of both rows whole and
// apart: the player display at least displayMinWidth wide, the button groups and the music-toolbar
// switches of the player area kRowGap apart, and the library area's tool buttons clear of the
// new-album panel and the acquisition buttons. Controls of width 0 are absent.
int LeastClientWidth(const PlayerAreaInput& player, const LibraryAreaInput& library, int displayMinWidth);

// The progress bar beside the status bar's first panel (290 wide), centred in the bar's height.
Rect PlaceProgressBar(int statusBarWidth, int statusBarTop, int statusBarHeight, int barHeight);

// ---- The separator drag ---------------------------------------------------------------------------

// The division between the two sides at the moment of the press, and after the release.
struct SideDivision {
  int albWidth = 0;
  int sepLeft = 0;
  int catLeft = 0;
  int catWidth = 0;
};

// Nothing moves while the button is down: only a 4-pixel line follows the mouse, shown by the window
// as an overlay above the library area. The release moves the division by the distance dragged.
class SeparatorDrag {
 public:
  void Press(int x, const SideDivision& now);
  // A move to x over the separator (at sep, in library-area coordinates) in a window clientWidth
  // wide. The line follows only while its place stays 140 pixels from both window edges; true when
  // the line changed.
  bool Move(int x, const Rect& sep, int clientWidth);
  // The division after a release at x; nullopt when no drag was under way. The line is gone.
  std::optional<SideDivision> Release(int x);

  bool dragging() const { return dragging_; }
  // The line to show, in library-area coordinates; nullopt when none is shown.
  const std::optional<Rect>& line() const { return line_; }

 private:
  bool dragging_ = false;
  int pressX_ = 0;
  SideDivision atPress_;
  std::optional<Rect> line_;
};

// ---- The splash window and the about box ----------------------------------------------------------

// The main window's rectangle as the settings file holds it ([Format] Top, Left, Height, Width with
// the defaults 100, 100, 400 and 500); nullopt when there is no settings file or it cannot be read.
std::optional<Rect> SavedWindowRect(const std::string& iniPath);

// The splash's top-left: centred on the saved rectangle, or on the available area without one, and
// kept inside the available area (a file written on a larger screen cannot put it out of reach).
Rect PlaceSplash(const std::optional<Rect>& saved, Size splash, const Rect& available);

struct AboutBoxInput {
  Size picture;
  Size label2;          // the product line
  Size label4;          // the home-page link; 0 × 0 when it is hidden
  Size label6, label7;  // the promotion line and its link; 0 × 0 when hidden
  Size okButton;
};

struct AboutBoxLayout {
  Size client;
  Rect panel1, panel2, image2, label2, label4;
  Rect pnlCDS, label6, label7;  // pnlCDS is 0 high when both its labels are hidden
  Rect okButton;
};

AboutBoxLayout ArrangeAboutBox(const AboutBoxInput& in);

}  // namespace tw
