/*
 * Computes pixel positions and sizes from panel dimensions alone. Sizes are clamped at 0, so a
 * panel too small for its margins gives empty areas, not negative ones.
 */
#include "player/mixer/layout.h"

#include <algorithm>

namespace tw {

std::array<DisplayRect, 3> ArrangeVisualEffects(DisplayChoice& choice, int panelWidth, int panelHeight,
                                                int displayLeft) {
  int n = int(choice.specBars) + int(choice.lights) + int(choice.specGraph);
  if (n == 0) {
    choice.specBars = true;
    n = 1;
  }
  // Each display costs 2 pixels above it, plus 2 below the last. Height 100 with two displays
  // gives (100 - 4 - 2) / 2 = 47, with tops at 2 and 51.
  const int height = std::max(0, (panelHeight - 2 * n - 2) / n);
  const int width = std::max(0, panelWidth - 2 * displayLeft);
  const bool on[3] = {choice.specBars, choice.lights, choice.specGraph};
  std::array<DisplayRect, 3> rects{};
  int y = 2;
  for (int i = 0; i < 3; ++i) {
    rects[size_t(i)] = {on[i], displayLeft, y, width, height};
    if (on[i]) y += height + 2;
  }
  return rects;
}

int MeterWidth(int panelWidth, int meterLeft) { return std::max(0, panelWidth - 2 * meterLeft); }

int ToneSliderWidth(int panelWidth, int sliderLeft) { return std::max(0, panelWidth - sliderLeft - 8); }

int GrooveFill(int position, int minValue, int maxValue, int width) {
  if (maxValue <= minValue || width <= 0) return 0;
  // Widened before subtracting and multiplying so that large ranges do not overflow int. Position
  // 75 in 50..150 over width 200 fills 25 * 200 / 100 = 50.
  const long long done = std::clamp(position, minValue, maxValue) - static_cast<long long>(minValue);
  return static_cast<int>(done * width / (static_cast<long long>(maxValue) - minValue));
}

}  // namespace tw
