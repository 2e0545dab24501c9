// Where the page panel's controls go, for the design size and for the sizes pages give an embed.
#include <gtest/gtest.h>

#include "plugin/arrange.h"

namespace tw::plugin {
namespace {

TEST(ArrangeControls, BySize) {
  const struct {
    int width, height;
    PanelRect logo, bar, button1, button2;
  } cases[] = {
      // The design size: a 374 by 94 logo centred at the top, the bar under it, the buttons under that.
      {559, 309, {92, 8, 374, 94}, {92, 105, 374, 21}, {241, 127, 35, 23}, {282, 127, 35, 23}},
      // 200 high: (200 - 4 - 8 - 58) * 37 / 9 = 534, limited to 374.
      {600, 200, {113, 8, 374, 94}, {113, 105, 374, 21}, {262, 127, 35, 23}, {303, 127, 35, 23}},
      // Lower: the logo shrinks and keeps its shape.
      {559, 150, {115, 8, 328, 82}, {115, 93, 328, 21}, {241, 115, 35, 23}, {282, 115, 35, 23}},
      // Too small for a logo: no negative size, the bar at top 7, nothing left of the panel.
      {40, 30, {20, 8, 0, 4}, {4, 7, 32, 21}, {0, 29, 35, 23}, {41, 29, 35, 23}},
      {0, 0, {0, 8, 0, 4}, {0, 7, 0, 21}, {0, 29, 35, 23}, {41, 29, 35, 23}},
      // Wide embeds keep everything centred, the buttons apart: (2100 - 76) / 2 = 1012, (5000 - 374) / 2 = 2313.
      {2100, 309, {863, 8, 374, 94}, {863, 105, 374, 21}, {1012, 127, 35, 23}, {1053, 127, 35, 23}},
      {5000, 3000, {2313, 8, 374, 94}, {2313, 105, 374, 21}, {2462, 127, 35, 23}, {2503, 127, 35, 23}},
  };
  for (const auto& c : cases) {
    PanelControlSizes s;
    s.panelWidth = c.width;
    s.panelHeight = c.height;
    const PanelLayout l = ArrangeControls(s);
    const auto show = [](const PanelRect& r) {
      return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
             std::to_string(r.height);
    };
    EXPECT_EQ(show(l.logo), show(c.logo)) << c.width << "x" << c.height;
    EXPECT_EQ(show(l.bar), show(c.bar)) << c.width << "x" << c.height;
    EXPECT_EQ(show(l.button1), show(c.button1)) << c.width << "x" << c.height;
    EXPECT_EQ(show(l.button2), show(c.button2)) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace tw::plugin
