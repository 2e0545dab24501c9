/*
 * Turns times, player state and settings into the texts and check marks that the panel and the
 * port dialog show. Apart from FlashCycle, which counts timer ticks between calls, the functions
 * keep no state, and the width of a text comes from the caller's measure function.
 */
#include "player/panelstate.h"

#include <cstdio>

namespace tw {

std::string FormatSeconds(int seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  } else {
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as 1:02:05.
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return text;
}

void FlashCycle::Start(int durationMs, int intervalMs) {
  flashing_ = true;
  onColor_ = true;
  ticks_ = 0;
  // With 1000 ms and an interval of 250 the budget is 4: four ticks return true and the fifth ends
  // the flashing. An interval of 0 gives budget 0, so the first tick ends it.
  budget_ = intervalMs > 0 ? durationMs / intervalMs : 0;
}

bool FlashCycle::Tick() {
  if (!flashing_) return false;
  onColor_ = !onColor_;
  if (++ticks_ > budget_) {
    Stop();
    return false;
  }
  return true;
}

void FlashCycle::Stop() {
  flashing_ = false;
  onColor_ = true;
  ticks_ = 0;
}

namespace {

// Length of the first UTF-8 character at text[at].
size_t CharLength(const std::string& text, size_t at) {
  // Continuation bytes have the form 10xxxxxx and stay with their lead byte, so a cut never splits
  // a character.
  size_t n = 1;
  while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

std::string FitCaption(const std::string& text, int width, const std::function<int(const std::string&)>& measure) {
  if (measure(text) <= width) return text;
  size_t prefix = 0;
  // With one unit per character and width 10, "Moonlight" followed by more text grows to 5
  // characters, since 4 + 6 still fits and 5 + 6 does not; the result is "Moonl...".
  while (prefix < text.size() && measure(text.substr(0, prefix) + "......") <= width) {
    prefix += CharLength(text, prefix);
  }
  return text.substr(0, prefix) + "...";
}

std::string PanelStatusWord(TMyMidi* player, const std::string& shown) {
  if (!player) return "Idle";
  // GetMode would answer mpsSeeking here; keeping the shown word avoids a brief change on the
  // panel.
  if (player->Busy()) return shown;
  switch (player->GetMode()) {
    case mpsStopped: return "Stopped";
    case mpsPlaying: return "Playing";
    case mpsPaused: return "Paused";
    case mpsSeeking: return "Seeking";
    case mpsError: return "MIDI Error";
    default: return "Idle";
  }
}

std::vector<std::string> PortChoices(const std::vector<std::string>& portLines) {
  std::vector<std::string> choices = {kBuiltInSynthesizer};
  for (const std::string& line : portLines) {
    // Only the first comma separates, so "0,A,B" yields the device name "A,B".
    const size_t comma = line.find(',');
    choices.push_back(comma == std::string::npos ? line : line.substr(comma + 1));
  }
  return choices;
}

PortSwitchState SwitchGroupFor(bool portChanged, bool doRestartOnPortChange, bool restartPosOnPortChange,
                               TMidiPlayState mode) {
  PortSwitchState state;
  // The buttons are one group: the one checked last unchecks the others.
  state.positionChecked = restartPosOnPortChange;
  // When both settings are on, the current position wins and restart stays unchecked.
  state.restartChecked = portChanged && doRestartOnPortChange && !restartPosOnPortChange;
  state.clearAfterEnds = state.positionChecked || state.restartChecked;
  state.enabled = portChanged && (mode == mpsPlaying || mode == mpsPaused);
  if (state.enabled) state.caption = " When to use new MIDI output port? ";
  return state;
}

}  // namespace tw
