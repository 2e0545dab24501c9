#pragma once
// What the player panel and the output-port dialog show, worked out without widgets.
#include <functional>
#include <string>
#include <vector>

#include "player/mymidi.h"

namespace tw {

// The elapsed and total times of the panel: m:ss under an hour (0:09, 59:59), h:mm:ss from an hour on.
// A negative count shows as 0:00.
std::string FormatSeconds(int seconds);

// The colour cycle of a flashing label: it starts on its on colour, changes colour on every tick, and
// ends on its on colour once the ticks exceed its duration divided by the interval.
class FlashCycle {
 public:
  void Start(int durationMs, int intervalMs);
  // One tick of the flash timer; false when this tick ended the flashing.
  bool Tick();
  void Stop();
  bool Flashing() const { return flashing_; }
  bool ShowsOnColor() const { return onColor_; }

 private:
  bool flashing_ = false;
  bool onColor_ = true;
  int ticks_ = 0;
  int budget_ = 0;
};

// The caption of a label of the given width: the whole text when it fits, else the shortest prefix P,
// grown one character at a time, for which P followed by six dots is wider than width, followed by
// "...". measure gives the width of a text in the label's font.
std::string FitCaption(const std::string& text, int width, const std::function<int(const std::string&)>& measure);

// The panel's status word from the player's state; while the player is busy, the word shown now.
std::string PanelStatusWord(TMyMidi* player, const std::string& shown);

// The entries of the output-port dialog: the built-in synthesizer (port -1) first, then the device
// names of GetOutPorts lines (the text after the first comma). Entry i is port i - 1.
inline constexpr char kBuiltInSynthesizer[] = "Built-in synthesizer (MIDI mapper)";
std::vector<std::string> PortChoices(const std::vector<std::string>& portLines);

// The "when to use the new port" group of the dialog.
struct PortSwitchState {
  bool restartChecked = false;   // "&Restart play now at beginning of title"
  bool positionChecked = false;  // "Restart play at current &position in title"
  bool clearAfterEnds = false;   // uncheck "Activate port after current title &ends play"
  bool enabled = false;
  std::string caption;
};
PortSwitchState SwitchGroupFor(bool portChanged, bool doRestartOnPortChange, bool restartPosOnPortChange,
                               TMidiPlayState mode);

}  // namespace tw
