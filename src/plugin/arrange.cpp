#include "plugin/arrange.h"

#include <algorithm>

namespace tw::plugin {

namespace {

int Size(int v) {
  return std::max(v, 0);
}

// A control never starts left of or above the panel; how far right or down it goes is the page's
// size to decide.
int Position(int v) {
  return std::max(v, 0);
}

}  // namespace

PanelLayout ArrangeControls(const PanelControlSizes& s) {
  PanelLayout out;
  const int reserved = s.barHeight + s.button1Height + 14;
  out.logo.top = 8;
  int w = (s.panelHeight - 4 - out.logo.top - reserved) * 37 / 9;
  w = Size(std::min({w, kLogoMaxWidth, s.panelWidth - 8}));
  out.logo.width = w;
  out.logo.left = Position((s.panelWidth - w) / 2);
  out.logo.height = Size((w - 4) * 9 / 37 + 4);

  int bw = std::max(out.logo.width, 2 * s.button1Width + 20);
  bw = Size(std::min(bw, s.panelWidth - 8));
  out.bar.width = bw;
  out.bar.height = Size(s.barHeight);
  out.bar.left = Position((s.panelWidth - bw) / 2);
  out.bar.top = Position(out.logo.width > 30 ? out.logo.top + out.logo.height + 3 : 7);

  out.button1 = {Position((s.panelWidth - s.button1Width - s.button2Width - 6) / 2),
                 Position(out.bar.top + out.bar.height + 1), Size(s.button1Width), Size(s.button1Height)};
  out.button2 = {Position(out.button1.left + out.button1.width + 6), out.button1.top, Size(s.button2Width),
                 Size(s.button1Height)};
  return out;
}

}  // namespace tw::plugin
