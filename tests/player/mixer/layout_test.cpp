/*
 * Checks the layout arithmetic of the effects panel with plain numbers: how the visible displays
 * share the height, and how sliders and meters turn values into pixels. The edge cases are panels
 * too small, empty ranges and large values.
 */
#include "player/mixer/layout.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ArrangeVisualEffects, StacksTheCheckedDisplaysInFixedOrder) {
  struct Case {
    DisplayChoice choice;
    int panelHeight;
    // top of each display, -1 hidden
    int tops[3];
    int height;
  } cases[] = {
      {{true, true, true}, 249, {2, 84, 166}, 80},
      {{false, true, true}, 249, {-1, 2, 125}, 121},
      {{false, false, true}, 249, {-1, -1, 2}, 245},
      {{true, false, true}, 100, {2, -1, 51}, 47},
      {{true, true, true}, 5, {2, 4, 6}, 0},  // a panel too small leaves nothing negative
  };
  // Not const, since the function may change the choice it is given. Displays have 2 pixels above,
  // between and below them: for three in 249 that is (249 - 8) / 3 = 80, with tops at 2, 84 and
  // 166.
  for (auto& c : cases) {
    const auto rects = ArrangeVisualEffects(c.choice, 600, c.panelHeight, 10);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << c.panelHeight << " display " << i);
      EXPECT_EQ(rects[size_t(i)].visible, c.tops[i] >= 0);
      if (c.tops[i] < 0) continue;
      EXPECT_EQ(rects[size_t(i)].top, c.tops[i]);
      EXPECT_EQ(rects[size_t(i)].height, c.height);
      EXPECT_EQ(rects[size_t(i)].left, 10);
      EXPECT_EQ(rects[size_t(i)].width, 580);
    }
  }
}

TEST(ArrangeVisualEffects, NoneCheckedChecksTheSpectrumBars) {
  DisplayChoice none{false, false, false};
  const auto rects = ArrangeVisualEffects(none, 300, 249, 4);
  // The choice is corrected in the caller's variable too, so the check boxes can follow.
  EXPECT_TRUE(none.specBars);
  EXPECT_TRUE(rects[kSpectrumBars].visible);
  EXPECT_EQ(rects[kSpectrumBars].height, 245);
  EXPECT_FALSE(rects[kOscilloscope].visible);
  EXPECT_FALSE(rects[kSpectrograph].visible);
}

TEST(Layout, GrooveMeterAndToneSlider) {
  EXPECT_EQ(GrooveFill(30, 0, 120, 400), 100);
  EXPECT_EQ(GrooveFill(0, 0, 120, 400), 0);
  EXPECT_EQ(GrooveFill(120, 0, 120, 400), 400);
  EXPECT_EQ(GrooveFill(5, 5, 5, 400), 0);          // empty range
  EXPECT_EQ(GrooveFill(60, 20, 100, 400), 200);    // measured from the minimum
  EXPECT_EQ(GrooveFill(500, 0, 120, 400), 400);    // never past the groove
  // 2,000,000,000 * 400 does not fit in 32 bits; the exact quotient 380.95 is cut to 380.
  EXPECT_EQ(GrooveFill(2000000000, 0, 2100000000, 400), 380);  // no overflow
  EXPECT_EQ(MeterWidth(516, 8), 500);
  // Two margins of 8 exceed the width of 10, and the result stops at 0.
  EXPECT_EQ(MeterWidth(10, 8), 0);
  EXPECT_EQ(ToneSliderWidth(460, 130), 322);
}

}  // namespace
}  // namespace tw
