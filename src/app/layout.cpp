#include "app/layout.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/inifile.h"

namespace tw {

namespace {

// Integer division as the layout rules use it: rounds toward zero, also for negative widths.
constexpr int Div(int a, int b) {
  return a / b;
}

// Keeps a span of length len inside [lo, lo + room); a span longer than the room starts at lo.
int KeepInside(int pos, int len, int lo, int room) {
  return std::max(lo, std::min(pos, lo + room - len));
}

}  // namespace

PlayerAreaLayout ArrangePlayerArea(const PlayerAreaInput& in) {
  PlayerAreaLayout out;
  const int p11h = in.panel11.height;
  out.topPanel = Rect{0, 0, in.clientWidth, p11h + 51};

  const int sw = in.soundSliderWidth;
  const int soundTop = 4;
  const int soundHeight = out.topPanel.height - soundTop - 6;
  out.mmsTreble = Rect{out.topPanel.width - sw - 3, soundTop, sw, soundHeight};
  out.mmsBass = Rect{out.mmsTreble.left - sw, soundTop, sw, soundHeight};
  out.mmsMIDI = Rect{out.mmsBass.left - sw, soundTop, sw, soundHeight};

  out.panel11 = in.panel11;
  out.panel11.width = out.mmsMIDI.left - 4;

  out.toolPanelRight = Rect{out.panel11.width - in.toolPanelRight.width, p11h + 28, in.toolPanelRight.width,
                            in.toolPanelRight.height};
  out.toolPanelLeft = in.toolPanelLeft;
  out.toolPanelLeft.top = out.toolPanelRight.top;

  // The button groups share the free width of the row: a quarter between each pair of groups from
  // Play on, and the last quarter before the music toolbar switch.
  const int rowTop = p11h + 22;

  // The position slider ends where the button row begins.
  const int sliderTop = p11h + 3;
  out.mmSlider1 = Rect{3, sliderTop, out.panel11.width - 1, std::min(in.mmSlider1Height, rowTop - sliderTop)};

  const int left = kPlayReplaceLeft;
  const int used =
      in.playReplace.width + in.play.width + in.listPanel.width + in.playPanel.width + in.soundPanel.width;
  const int gap = Div(out.toolPanelRight.left - left - used, 4);
  out.playReplace = Rect{left, rowTop, in.playReplace.width, in.playReplace.height};
  out.play = Rect{out.playReplace.left + out.playReplace.width, rowTop, in.play.width, in.play.height};
  out.listPanel = Rect{out.play.left + out.play.width + gap, rowTop, in.listPanel.width, in.listPanel.height};
  out.playPanel =
      Rect{out.listPanel.left + out.listPanel.width + gap, rowTop, in.playPanel.width, in.playPanel.height};
  out.soundPanel =
      Rect{out.playPanel.left + out.playPanel.width + gap, rowTop, in.soundPanel.width, in.soundPanel.height};

  const int dbTop = out.topPanel.top + out.topPanel.height;
  out.dbPanel = Rect{0, dbTop, in.clientWidth, in.statusBarTop - dbTop};
  out.musicPanel = out.dbPanel;
  return out;
}

LibraryAreaLayout ArrangeLibraryArea(const LibraryAreaInput& in) {
  LibraryAreaLayout out;
  const int w = in.dbPanel.width;
  const int top = 4;
  out.panel4 = Rect{6, top, in.panel4.width, in.panel4.height};
  out.getMIDIsPanel =
      Rect{w - in.getMIDIsPanel.width - 6, top, in.getMIDIsPanel.width, in.getMIDIsPanel.height};

  int sum = 0;
  for (const Size& b : in.toolButtons) sum += b.width;
  int x = Div(w, 2) - Div(sum, 2) - 10;
  for (int i = 0; i < kToolButtonCount; ++i) {
    out.toolButtons[i] = Rect{x, top, in.toolButtons[i].width, in.toolButtons[i].height};
    x += in.toolButtons[i].width;
  }

  // Without the tools the two sides start at the top and cover the remaining tool buttons.
  out.toolsVisible = in.showTools;
  const int sideTop = in.showTools ? 32 : 0;
  const int sideHeight = in.dbPanel.height - sideTop - 5;
  out.albPanel = Rect{kAlbPanelLeft, sideTop, in.albPanelWidth, sideHeight};
  out.separator = Rect{out.albPanel.left + out.albPanel.width, sideTop, kSeparatorWidth, sideHeight};
  const int catLeft = out.separator.left + out.separator.width;
  out.catPanel = Rect{catLeft, sideTop, w - catLeft - 5, sideHeight};
  return out;
}

int FitAlbPanelWidth(int dbPanelWidth, int albPanelWidth) {
  const int sepLeft = kAlbPanelLeft + albPanelWidth;
  if (dbPanelWidth >= sepLeft + kMinSideWidth) return albPanelWidth;
  // A width cannot be negative, however narrow the area.
  return std::max(0, dbPanelWidth - kMinSideWidth - kAlbPanelLeft);
}

int ClampAlbPanelWidth(int savedWidth, int dbPanelWidth) {
  return std::max(kMinSideWidth, FitAlbPanelWidth(dbPanelWidth, savedWidth));
}

MainWindowLayout ArrangeMainWindow(const PlayerAreaInput& player, LibraryAreaInput library) {
  MainWindowLayout out;
  out.player = ArrangePlayerArea(player);
  library.dbPanel = Size{out.player.dbPanel.width, out.player.dbPanel.height};
  library.albPanelWidth = FitAlbPanelWidth(library.dbPanel.width, library.albPanelWidth);
  out.library = ArrangeLibraryArea(library);
  return out;
}

namespace {

// True when the controls of a row, taken from the left, stand at least kRowGap apart; the pairs
// that the rules put side by side (touching) are given as one rectangle.
bool RowApart(std::vector<Rect> row) {
  std::erase_if(row, [](const Rect& r) { return r.width <= 0; });
  std::sort(row.begin(), row.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i].left < row[i - 1].left + row[i - 1].width + kRowGap) return false;
  }
  return true;
}

Rect Span(const Rect& first, const Rect& last) {
  return Rect{first.left, first.top, last.left + last.width - first.left, first.height};
}

bool Fits(int clientWidth, PlayerAreaInput player, LibraryAreaInput library, int displayMinWidth) {
  player.clientWidth = clientWidth;
  library.albPanelWidth = kMinSideWidth;
  const MainWindowLayout m = ArrangeMainWindow(player, library);
  const PlayerAreaLayout& p = m.player;
  if (p.panel11.width < displayMinWidth) return false;
  // The switch at the right ends where the display does, left of the sliders.
  if (p.toolPanelRight.left + p.toolPanelRight.width > p.mmsMIDI.left) return false;
  if (!RowApart({Span(p.playReplace, p.play), p.toolPanelLeft, p.listPanel, p.playPanel, p.soundPanel,
                 p.toolPanelRight}))
    return false;
  const LibraryAreaLayout& l = m.library;
  // The tool buttons form one block; hidden ones (width 0) take no room in it.
  Rect tools{};
  for (const Rect& b : l.toolButtons) {
    if (b.width <= 0) continue;
    tools = tools.width <= 0 ? b : Span(tools, b);
  }
  return RowApart({l.panel4, tools, l.getMIDIsPanel}) && l.panel4.left >= 0 && tools.left >= 0;
}

}  // namespace

int LeastClientWidth(const PlayerAreaInput& player, const LibraryAreaInput& library, int displayMinWidth) {
  // Widening only adds to every gap of both rules, so the first width that fits is the least.
  constexpr int kWidest = 1 << 15;
  for (int w = 0; w < kWidest; ++w) {
    if (Fits(w, player, library, displayMinWidth)) return w;
  }
  return kWidest;
}

Rect PlaceProgressBar(int statusBarWidth, int statusBarTop, int statusBarHeight, int barHeight) {
  return Rect{290, statusBarTop + Div(statusBarHeight - barHeight, 2) + 1, statusBarWidth - 290 - 17,
              barHeight};
}

// ---- The separator drag ---------------------------------------------------------------------------

void SeparatorDrag::Press(int x, const SideDivision& now) {
  dragging_ = true;
  pressX_ = x;
  atPress_ = now;
  line_.reset();
}

bool SeparatorDrag::Move(int x, const Rect& sep, int clientWidth) {
  if (!dragging_) return false;
  const int at = sep.left + x;
  if (at < kMinSideWidth || at > clientWidth - kMinSideWidth) return false;
  // A 4-pixel line under the mouse, as high as the separator less its lower border.
  const Rect next{at - 2, sep.top, 4, sep.height - 3};
  if (line_ && line_->left == next.left && line_->top == next.top && line_->height == next.height)
    return false;
  line_ = next;
  return true;
}

std::optional<SideDivision> SeparatorDrag::Release(int x) {
  if (!dragging_) return std::nullopt;
  dragging_ = false;
  line_.reset();
  SideDivision d = atPress_;
  // A limit stops the move at 140 pixels; it never moves the division the other way, so a click
  // without movement changes nothing even when a side is already narrower than 140.
  if (x < pressX_) {
    const int dist = std::max(0, std::min(pressX_ - x, atPress_.albWidth - kMinSideWidth));
    d.albWidth -= dist;
    d.sepLeft -= dist;
    d.catLeft -= dist;
    d.catWidth += dist;
  } else {
    const int dist = std::max(0, std::min(x - pressX_, atPress_.catWidth - kMinSideWidth));
    d.catLeft += dist;
    d.catWidth -= dist;
    d.sepLeft += dist;
    d.albWidth += dist;
  }
  return d;
}

// ---- The splash window and the about box ----------------------------------------------------------

std::optional<Rect> SavedWindowRect(const std::string& iniPath) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(iniPath, ec)) return std::nullopt;
  IniFile ini;
  if (!ini.Load(iniPath)) return std::nullopt;
  return Rect{ini.ReadInteger("Format", "Left", 100), ini.ReadInteger("Format", "Top", 100),
              ini.ReadInteger("Format", "Width", 500), ini.ReadInteger("Format", "Height", 400)};
}

Rect PlaceSplash(const std::optional<Rect>& saved, Size splash, const Rect& available) {
  const Rect& on = saved ? *saved : available;
  // 64-bit sums: a saved value near the 32-bit limits must not overflow.
  const auto centre = [](int start, int len, int inner) {
    const long long v = static_cast<long long>(start) + (static_cast<long long>(len) - inner) / 2;
    return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
  };
  Rect r{centre(on.left, on.width, splash.width), centre(on.top, on.height, splash.height), splash.width,
         splash.height};
  if (available.width > 0) r.left = KeepInside(r.left, r.width, available.left, available.width);
  if (available.height > 0) r.top = KeepInside(r.top, r.height, available.top, available.height);
  return r;
}

AboutBoxLayout ArrangeAboutBox(const AboutBoxInput& in) {
  AboutBoxLayout out;
  out.image2 = Rect{2, 2, in.picture.width, in.picture.height};
  out.panel2 = Rect{0, 4, in.picture.width + 4, in.picture.height + 4};
  // Wide enough for the product line when the picture is narrower than it.
  const int p1w = out.panel2.width < in.label2.width ? in.label2.width + 20 : out.panel2.width + 8;
  out.panel1 = Rect{4, 4, p1w, 0};
  out.panel2.left = Div(p1w - out.panel2.width, 2);
  out.client.width = p1w + 8;

  const auto centred = [p1w](Size s, int top) { return Rect{Div(p1w - s.width, 2), top, s.width, s.height}; };
  out.label2 = centred(in.label2, out.panel2.top + out.panel2.height + 6);
  out.label4 = centred(in.label4, out.label2.top + 3 * (in.label2.height + 3) + 1);
  out.panel1.height = out.label4.top + out.label4.height + 5;

  const int cdsTop = out.panel1.top + out.panel1.height + 7;
  const bool promotion = in.label6.height > 0 || in.label7.height > 0;
  out.pnlCDS = Rect{out.panel1.left, cdsTop, p1w, 0};
  if (promotion) {
    out.label6 = centred(in.label6, 5);
    out.label7 = centred(in.label7, out.label6.top + out.label6.height + 3);
    out.pnlCDS.height = out.label7.top + out.label7.height + 5;
  }
  const int belowPanels = promotion ? out.pnlCDS.top + out.pnlCDS.height : out.panel1.top + out.panel1.height;
  // The Close button sits below the panels, centred, one panel margin above the bottom.
  out.okButton = Rect{Div(out.client.width - in.okButton.width, 2), belowPanels + out.panel1.top,
                      in.okButton.width, in.okButton.height};
  out.client.height = out.okButton.top + out.okButton.height + out.panel1.top + 2;
  return out;
}

}  // namespace tw
