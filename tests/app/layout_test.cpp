/*
 * Checks the window geometry as plain arithmetic: sizes go in, rectangles come out, and no window
 * is needed. The player area is laid out first and leaves a rectangle for the library area below
 * it, which is then split into an album side, a separator and a category side. A saved album width
 * is clamped before that layout, and a resize fits it again. Only the separator drag keeps state,
 * from Press through Move to Release. The splash window and the about box are placed independently
 * of the rest.
 */
#include "app/layout.h"

#include <gtest/gtest.h>

#include <ostream>

#include "temp_dir.h"

namespace tw {

// Internal linkage: other test files of this program may compare rectangles too.
static bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
// gtest finds this by the type of its argument, so it must stay in the namespace of Rect. A failed
// comparison then prints the four numbers instead of raw bytes.
[[maybe_unused]] static void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

namespace {

// The player area of a window with a 89-pixel player display and the button groups' design sizes
// (widths 75 + 50 + 56 + 130 + 60 = 371).
PlayerAreaInput PlayerArea(int clientWidth) {
  PlayerAreaInput in;
  in.clientWidth = clientWidth;
  // With the 140-pixel top panel this leaves 358 - 140 = 218 for the library area, the height
  // LibraryArea uses too.
  in.statusBarTop = 358;
  // The width is 0 on purpose of the input: the layout works it out from the client width, and
  // only the height of 89 counts here.
  in.panel11 = Rect{2, 0, 0, 89};
  in.toolPanelRight = Size{52, 24};
  in.toolPanelLeft = Rect{4, 0, 52, 24};
  in.mmSlider1Height = 18;
  in.playReplace = Size{75, 28};
  in.play = Size{50, 28};
  in.listPanel = Size{56, 28};
  in.playPanel = Size{130, 28};
  in.soundPanel = Size{60, 28};
  return in;
}

// A library area whose six tool buttons are 34 wide (204 together) beside a 120-wide acquisition panel.
LibraryAreaInput LibraryArea(int width, int albPanelWidth, bool showTools = true) {
  LibraryAreaInput in;
  in.dbPanel = Size{width, 218};
  in.showTools = showTools;
  in.albPanelWidth = albPanelWidth;
  in.panel4 = Size{34, 25};
  in.toolButtons.fill(Size{34, 25});
  in.getMIDIsPanel = Size{120, 25};
  return in;
}

TEST(PlayerArea, SlidersStayRightAndTheExtraWidthIsShared) {
  struct Case {
    int width;
    int trebleLeft, bassLeft, midiLeft, panel11Width, sliderWidth, toolRightLeft;
    int listLeft, playPanelLeft, soundLeft;
  };
  // At 500 the right tool panel starts at 381, and the 5 pixels left over give a gap of 1. "Play"
  // ends at 130, so the groups start at 131, 131 + 56 + 1 = 188 and 188 + 130 + 1 = 319. The
  // fourth gap lies before the right tool panel. The sliders and that panel keep fixed distances
  // from the right edge.
  const Case cases[] = {
      {500, 477, 457, 437, 433, 432, 381, 131, 188, 319},        // gap (381 - 5 - 371) / 4 = 1
      {800, 777, 757, 737, 733, 732, 681, 206, 338, 544},        // gap 76
      {1100, 1077, 1057, 1037, 1033, 1032, 981, 281, 488, 769},  // gap 151
      {490, 467, 447, 427, 423, 422, 371, 129, 184, 313},        // gap -5 / 4 rounds toward zero: -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const PlayerAreaLayout l = ArrangePlayerArea(PlayerArea(c.width));
    EXPECT_EQ(l.mmsTreble.left, c.trebleLeft);
    EXPECT_EQ(l.mmsBass.left, c.bassLeft);
    EXPECT_EQ(l.mmsMIDI.left, c.midiLeft);
    EXPECT_EQ(l.panel11.width, c.panel11Width);
    EXPECT_EQ(l.mmSlider1.width, c.sliderWidth);
    EXPECT_EQ(l.toolPanelRight.left, c.toolRightLeft);
    EXPECT_EQ(l.playReplace.left, 5);
    EXPECT_EQ(l.play.left, 80);  // directly right of "Add + Play"
    EXPECT_EQ(l.listPanel.left, c.listLeft);
    EXPECT_EQ(l.playPanel.left, c.playPanelLeft);
    EXPECT_EQ(l.soundPanel.left, c.soundLeft);
    EXPECT_EQ(l.topPanel.width, c.width);
    EXPECT_EQ(l.dbPanel.width, c.width);
  }
}

TEST(PlayerArea, HeightsFollowThePlayerDisplay) {
  const PlayerAreaLayout l = ArrangePlayerArea(PlayerArea(800));
  // The 140 come from stacking: the display takes 89, the slider runs from 92 to 110, the buttons
  // from 111 to 139, and one pixel follows.
  EXPECT_EQ(l.topPanel, (Rect{0, 0, 800, 140}));
  EXPECT_EQ(l.mmsMIDI, (Rect{737, 4, 20, 130}));
  EXPECT_EQ(l.mmSlider1, (Rect{3, 92, 732, 18}));
  EXPECT_EQ(l.toolPanelRight.top, 117);
  EXPECT_EQ(l.toolPanelLeft, (Rect{4, 117, 52, 24}));  // keeps its design left
  for (const Rect& r : {l.playReplace, l.play, l.listPanel, l.playPanel, l.soundPanel}) EXPECT_EQ(r.top, 111);
  EXPECT_EQ(l.dbPanel, (Rect{0, 140, 800, 218}));
  // The two panels share one place, so they must get the same rectangle.
  EXPECT_EQ(l.musicPanel, l.dbPanel);
}

TEST(LibraryArea, ToolRowAndTwoSides) {
  struct Case {
    int width;
    int editCatLeft, getMIDIsLeft, catWidth;
  };
  // The tool row starts 112 left of the middle: 500 / 2 - 112 = 138. The acquisition panel ends 6
  // before the right edge: 500 - 120 - 6 = 374. The category side takes what is left after 210 and
  // a margin of 5, here 285.
  const Case cases[] = {{500, 138, 374, 285}, {800, 288, 674, 585}, {1100, 438, 974, 885}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const LibraryAreaLayout l = ArrangeLibraryArea(LibraryArea(c.width, 200));
    EXPECT_EQ(l.panel4, (Rect{6, 4, 34, 25}));
    EXPECT_EQ(l.getMIDIsPanel.left, c.getMIDIsLeft);
    for (int i = 0; i < kToolButtonCount; ++i) {
      EXPECT_EQ(l.toolButtons[i], (Rect{c.editCatLeft + 34 * i, 4, 34, 25})) << i;  // one row, no gaps
    }
    EXPECT_TRUE(l.toolsVisible);
    // 218 less the 32 of the tool row and a margin of 5 at the bottom gives 181.
    EXPECT_EQ(l.albPanel, (Rect{5, 32, 200, 181}));
    EXPECT_EQ(l.separator, (Rect{205, 32, 5, 181}));
    EXPECT_EQ(l.catPanel, (Rect{210, 32, c.catWidth, 181}));
  }
}

TEST(LibraryArea, WithoutToolsTheSidesStartAtTheTop) {
  const LibraryAreaLayout l = ArrangeLibraryArea(LibraryArea(800, 200, false));
  EXPECT_FALSE(l.toolsVisible);
  // The sides gain the 32 pixels of the hidden tool row: 218 - 5 = 213. Their horizontal places do
  // not change.
  EXPECT_EQ(l.albPanel, (Rect{5, 0, 200, 213}));
  EXPECT_EQ(l.catPanel, (Rect{210, 0, 585, 213}));
}

TEST(LibraryArea, SavedAlbumWidthIsKeptAt140AndNarrowedAsByAResize) {
  struct Case {
    int width, saved;
    int albWidth, catLeft, catWidth;
  };
  // A width of 5000 at 500 puts the separator at 500 - 140 = 360, so the album side gets 355. The
  // category side gets only 130, because the separator and the right margin take 5 each of those
  // 140. Where both limits cannot hold, the album minimum wins: at 200 the category side shrinks
  // to 45.
  const Case cases[] = {
      {500, 5000, 355, 365, 130}, {800, 5000, 655, 665, 130}, {1100, 5000, 955, 965, 130},
      {500, -50, 140, 150, 345},  {800, -50, 140, 150, 645},  {1100, -50, 140, 150, 945},
      {800, 300, 300, 310, 485},  // a sane width is kept
      {200, 300, 140, 150, 45},   // an area too narrow for both: the album side keeps its 140
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " " << c.saved);
    const LibraryAreaLayout l =
        ArrangeLibraryArea(LibraryArea(c.width, ClampAlbPanelWidth(c.saved, c.width)));
    EXPECT_EQ(l.albPanel.width, c.albWidth);
    EXPECT_EQ(l.catPanel.left, c.catLeft);
    EXPECT_EQ(l.catPanel.width, c.catWidth);
  }
}

// The separator starts 5 right of the album width. If fewer than 140 pixels remain from there to
// the right edge, the width becomes the area's width less 145. Unlike the clamping of a saved
// value, this has no minimum of 140 and may go down to 0.
TEST(LibraryArea, ShrinkingMovesTheSeparatorTo140FromTheRight) {
  EXPECT_EQ(FitAlbPanelWidth(800, 600), 600);  // 800 >= 605 + 140: untouched
  EXPECT_EQ(FitAlbPanelWidth(745, 600), 600);
  EXPECT_EQ(FitAlbPanelWidth(700, 600), 555);  // separator left 560 = 700 - 140
  EXPECT_EQ(FitAlbPanelWidth(100, 600), 0);    // never a negative width

  // A resize of the whole window applies it before the library area is laid out.
  const MainWindowLayout m = ArrangeMainWindow(PlayerArea(500), LibraryArea(0, 600));
  // The library input was built with a width of 0, so 355 = 500 - 145 shows that the width comes
  // from the player layout.
  EXPECT_EQ(m.library.albPanel.width, 355);
  EXPECT_EQ(m.library.separator.left, 360);
  EXPECT_EQ(m.library.catPanel.width, 130);
  // The 37 are the tool row's 32 and the bottom margin of 5.
  EXPECT_EQ(m.library.albPanel.height, m.player.dbPanel.height - 37);
}

TEST(LeastClientWidth, TheNarrowestWidthAtWhichBothRowsStayApart) {
  struct Case {
    const char* what;
    int displayMin, getMIDIsWidth, mailWidth;
    int least;
  };
  // First row: 67 + 52 + 5 + 371 = 495, and four gaps of 32 add 128, giving 623; at 622 the
  // division yields only 31. Second row: at 1003 both sides are 597, while at 1002 the left one
  // falls to 596. Without the mail button the tool row is 170 wide, which gives 969. In the last
  // row the display's 700 and the 67 beside it make 767.
  const Case cases[] = {
      // The left switch (24 wide) in the first gap needs gaps of 32: (W - 67 - 52 - 5 - 371) / 4 >= 32.
      {"the player row decides", 360, 120, 34, 623},
      // Centred tool row of 204 and acquisition buttons of 400: W - 406 >= W / 2 - 112 + 204 + 4.
      {"the tool row decides", 360, 400, 34, 1003},
      {"a hidden button takes no room in the tool row", 360, 400, 0, 969},
      {"the player display decides", 700, 120, 34, 767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both areas start with a width of 0, since the width is what the function has to find.
    PlayerAreaInput player = PlayerArea(0);
    // The switch stands kRowGap right of "Play", so the first gap must hold the switch and some
    // room around it.
    player.toolPanelLeft = Rect{5 + 75 + 50 + kRowGap, 0, 24, 24};
    LibraryAreaInput library = LibraryArea(0, 200);
    library.getMIDIsPanel.width = c.getMIDIsWidth;
    library.toolButtons[kMailTitle].width = c.mailWidth;
    EXPECT_EQ(LeastClientWidth(player, library, c.displayMin), c.least);
  }
}

TEST(StatusBar, ProgressBarBesideTheFirstPanel) {
  // The bar starts at 290 and ends 17 before the right edge: 800 - 290 - 17 = 493. Its top is half
  // the spare height plus 1: 378 + 3 + 1 = 382. In the next line the spare 3 halves to 1, giving
  // 2.
  EXPECT_EQ(PlaceProgressBar(800, 378, 22, 16), (Rect{290, 382, 493, 16}));
  EXPECT_EQ(PlaceProgressBar(500, 0, 19, 16), (Rect{290, 2, 193, 16}));
}

// ---- The separator drag ---------------------------------------------------------------------------

const SideDivision kDivision{300, 305, 310, 485};  // an 800-wide library area

// The movement is the release position less the press position, so -28 after a press at 2 means 30
// to the left. What one side loses the other gains: the two widths add up to 785 in these cases.
TEST(SeparatorDrag, ReleaseMovesTheDivisionWithin140Limits) {
  struct Case {
    const char* what;
    int releaseX;
    SideDivision expected;
  };
  const Case cases[] = {
      {"no movement", 2, kDivision},
      {"30 left", -28, {270, 275, 280, 515}},
      {"far left stops the album side at 140", -900, {140, 145, 150, 645}},
      {"40 right", 42, {340, 345, 350, 445}},
      {"far right stops the category side at 140", 2000, {645, 650, 655, 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeparatorDrag drag;
    drag.Press(2, kDivision);
    const std::optional<SideDivision> d = drag.Release(c.releaseX);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->albWidth, c.expected.albWidth);
    EXPECT_EQ(d->sepLeft, c.expected.sepLeft);
    EXPECT_EQ(d->catLeft, c.expected.catLeft);
    EXPECT_EQ(d->catWidth, c.expected.catWidth);
    // A release ends the drag and takes the line away, even when nothing moved.
    EXPECT_FALSE(drag.dragging());
    EXPECT_FALSE(drag.line());
  }
}

TEST(SeparatorDrag, AClickOnANarrowSideChangesNothing) {
  // After the window shrank the category side is 130 wide; a click must not push the division back.
  const SideDivision narrow{355, 360, 365, 130};
  SeparatorDrag drag;
  drag.Press(2, narrow);
  // No movement must skip the limits. Applying the 140 minimum to the category side here would
  // move the separator although the user only clicked.
  const auto d = drag.Release(2);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->sepLeft, 360);
  EXPECT_EQ(d->catWidth, 130);
  drag.Press(2, narrow);
  // From 2 to -8 is 10 to the left, which brings the category side from 130 to exactly 140.
  EXPECT_EQ(drag.Release(-8)->catWidth, 140);  // dragging left still works
  EXPECT_FALSE(drag.Release(-8));              // no press, no change
}

// Mouse positions are relative to the separator, so its left edge is added before the limits are
// checked: 305 + 355 = 660 and 305 - 165 = 140 are the last positions allowed. The line's left
// edge is 2 less than that sum.
TEST(SeparatorDrag, LineFollowsTheMouseOnlyInsideTheLimits) {
  const Rect sep{305, 32, 5, 181};
  SeparatorDrag drag;
  EXPECT_FALSE(drag.Move(2, sep, 800));  // no press: no line
  EXPECT_FALSE(drag.line());
  drag.Press(2, kDivision);
  EXPECT_TRUE(drag.Move(2, sep, 800));
  EXPECT_EQ(*drag.line(), (Rect{305, 32, 4, 178}));
  EXPECT_TRUE(drag.Move(355, sep, 800));  // 660 = 800 - 140: still allowed
  EXPECT_EQ(drag.line()->left, 658);
  EXPECT_FALSE(drag.Move(356, sep, 800));   // beyond: the line stays where it was
  EXPECT_FALSE(drag.Move(-166, sep, 800));  // 139 from the left edge
  EXPECT_EQ(drag.line()->left, 658);
  EXPECT_TRUE(drag.Move(-165, sep, 800));
  EXPECT_EQ(drag.line()->left, 138);
  drag.Release(-165);
  EXPECT_FALSE(drag.line());
}

// ---- The splash window and the about box ----------------------------------------------------------

TEST(Splash, CentredOnTheSavedWindowAndKeptOnTheScreen) {
  const Size splash{416, 401};
  const Rect screen{0, 0, 1280, 1024};
  struct Case {
    const char* what;
    std::optional<Rect> saved;
    Rect available;
    int left, top;
  };
  // Without a saved rectangle the splash is centred on the screen: (1280 - 416) / 2 = 432.
  // Otherwise it is centred on the saved one, 100 + 84 / 2 = 142, and then kept inside, at most at
  // 1280 - 416 = 864 and 1024 - 401 = 623. If the screen is too small, its left and top edges win.
  // The extreme values would overflow 32-bit sums, yet must end at the same limits.
  const Case cases[] = {
      {"no settings file: the screen", std::nullopt, screen, 432, 311},
      {"saved rectangle", Rect{100, 100, 500, 400}, screen, 142, 100},  // (400 - 401) div 2 = 0
      {"saved far off the screen", Rect{5000, 3000, 585, 400}, screen, 864, 623},
      {"saved left and above", Rect{-3000, -50, 500, 400}, screen, 0, 0},
      {"second screen", std::nullopt, Rect{1280, 0, 1920, 1080}, 2032, 339},
      {"screen smaller than the splash", Rect{100, 100, 500, 400}, Rect{0, 0, 400, 300}, 0, 0},
      {"extreme saved values", Rect{2147483647, -2147483647, 2147483647, 5}, screen, 864, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect r = PlaceSplash(c.saved, splash, c.available);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.width, 416);
  }
}

TEST(Splash, SavedRectangleFromTheSettingsFile) {
  testing::TempDir dir;
  const std::string ini = dir.file("Tunewright.ini");
  // No file means no rectangle, and PlaceSplash then uses the screen. A file without the window's
  // keys is different: it gives the defaults below.
  EXPECT_FALSE(SavedWindowRect(ini));
  testing::WriteBytes(ini, "[Setup]\r\nShowTools=1\r\n");
  EXPECT_EQ(*SavedWindowRect(ini), (Rect{100, 100, 500, 400}));  // 500, not the main window's 585
  testing::WriteBytes(ini, "[Format]\r\nTop=20\r\nLeft=30\r\nHeight=600\r\n");
  // Missing keys fall back one by one: the width is absent and stays 500 while the other three
  // come from the file.
  EXPECT_EQ(*SavedWindowRect(ini), (Rect{30, 20, 500, 600}));
}

TEST(AboutBox, InnerPanelFitsTheWiderOfPictureAndProductLine) {
  AboutBoxInput in;
  in.label2 = Size{200, 13};
  in.label4 = Size{150, 13};
  in.okButton = Size{75, 25};

  in.picture = Size{100, 80};  // narrower than the product line: the line's width + 20
  AboutBoxLayout l = ArrangeAboutBox(in);
  // The line of 200 plus 20 gives the inner panel's 220. The picture's panel is 100 + 4 wide and
  // centred: (220 - 104) / 2 = 58. The client adds 4 on either side, 228 in all, and the button is
  // centred in that: (228 - 75) / 2 = 76.
  EXPECT_EQ(l.panel1, (Rect{4, 4, 220, 161}));
  EXPECT_EQ(l.panel2, (Rect{58, 4, 104, 84}));
  EXPECT_EQ(l.image2, (Rect{2, 2, 100, 80}));
  EXPECT_EQ(l.label2, (Rect{10, 94, 200, 13}));
  EXPECT_EQ(l.label4, (Rect{35, 143, 150, 13}));
  EXPECT_EQ(l.pnlCDS.height, 0);  // no promotion configured
  EXPECT_EQ(l.okButton, (Rect{76, 169, 75, 25}));
  EXPECT_EQ(l.client.width, 228);
  EXPECT_EQ(l.client.height, 200);

  // The input is reused, so the earlier label and button sizes still apply. The picture's panel is
  // now 392 wide and 8 more make 400, well over the 220 of the product line.
  in.picture = Size{388, 352};  // wider: the picture's panel + 8
  in.label6 = Size{300, 13};
  in.label7 = Size{180, 13};
  l = ArrangeAboutBox(in);
  EXPECT_EQ(l.panel1.width, 400);
  EXPECT_EQ(l.panel2.left, 4);
  EXPECT_EQ(l.client.width, 408);
  EXPECT_EQ(l.pnlCDS, (Rect{4, l.panel1.top + l.panel1.height + 7, 400, 39}));
  EXPECT_EQ(l.label6, (Rect{50, 5, 300, 13}));
  EXPECT_EQ(l.label7, (Rect{110, 21, 180, 13}));
  // With the two promotion labels set, the button moves below their panel; without them it stood 4
  // below the inner panel.
  EXPECT_EQ(l.okButton.top, l.pnlCDS.top + l.pnlCDS.height + 4);
  EXPECT_EQ(l.client.height, l.okButton.top + 25 + 6);
}

}  // namespace
}  // namespace tw
