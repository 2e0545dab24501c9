#pragma once
// The arithmetic of where the effect displays, the meters and the sliders go; the widgets only apply it.
#include <array>

namespace tw {

struct DisplayRect {
  bool visible = false;
  int left = 0, top = 0, width = 0, height = 0;
};

// Which displays of the music panel are on (the check marks of its pop-up menu).
struct DisplayChoice {
  bool specBars = true;   // "Spectrum &bars"
  bool lights = false;    // "&Oscilloscope"
  bool specGraph = false; // "&Spectrograph"
};

enum DisplayIndex { kSpectrumBars = 0, kOscilloscope = 1, kSpectrograph = 2 };

// Stacks the checked displays in the fixed order spectrum bars, oscilloscope, spectrograph, equally
// high with 2 pixels between them, each displayLeft from both sides. With none checked the spectrum
// bars are checked (choice is changed) and fill the panel.
std::array<DisplayRect, 3> ArrangeVisualEffects(DisplayChoice& choice, int panelWidth, int panelHeight,
                                                int displayLeft);

// The two level meters stretch across the player panel, as far from its right edge as from its left.
int MeterWidth(int panelWidth, int meterLeft);

// A bass or treble slider ends 8 pixels before its panel's right edge.
int ToneSliderWidth(int panelWidth, int sliderLeft);

// How much of a position slider's groove shows as played: the part of width for position within
// [minValue, maxValue]; 0 for an empty range.
int GrooveFill(int position, int minValue, int maxValue, int width);

}  // namespace tw
