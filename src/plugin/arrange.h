#pragma once
// Where the page panel's controls go for a given panel size: the logo as large as fits above the
// position bar and the two buttons, at most 374 pixels wide and keeping its 37:9 shape inside a
// 2-pixel bevel, the bar under it and the buttons side by side under the bar.
namespace tw::plugin {

struct PanelRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PanelRect&) const = default;
};

struct PanelControlSizes {
  int panelWidth = 0, panelHeight = 0;  // Panel1, the whole form
  int barHeight = 21;
  int button1Width = 35, button1Height = 23;
  int button2Width = 35;
};

struct PanelLayout {
  PanelRect logo;  // Panel2
  PanelRect bar;
  PanelRect button1, button2;
};

inline constexpr int kLogoMaxWidth = 374;
// Sizes and positions never go below 0, whatever size the page gives the embed.
PanelLayout ArrangeControls(const PanelControlSizes& sizes);

}  // namespace tw::plugin
