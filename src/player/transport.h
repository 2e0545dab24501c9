#pragma once
// Which transport controls are enabled, and which glyph and hint the Pause and OneStop buttons show,
// from the player's state and the program.
#include <string>

#include "player/mymidi.h"

namespace tw {

enum class Glyph { Pause, Play, Stop };

inline constexpr char kHintPlayRestart[] = "Play|Restart play";
inline constexpr char kHintStopCurrent[] = "Stop|Stop current play";

// What the buttons show now; UpdateTransport changes it only where the rules say.
struct TransportFaces {
  int pauseTag = -1;  // 1 while Pause shows the play glyph (paused), 0 while it shows the pause glyph
  Glyph pauseGlyph = Glyph::Pause;
  int oneStopTag = -1;  // 1 while OneStop shows the play glyph (restart), 0 while it shows stop
  Glyph oneStopGlyph = Glyph::Stop;
  std::string oneStopHint = kHintStopCurrent;
};

struct TransportInput {
  TMidiPlayState state = mpsClosed;
  bool stopRequested = false;
  bool progActive = false;
  bool programErased = false;
  int count = 0;  // titles in the program
};

struct TransportButtons {
  bool music1 = false;  // the Program menu
  bool back = false, playNext = false, repeat = false, pause = false, oneStop = false;
  bool allStop = false, musicClear = false, shuffle = false, progView = false;
  TransportFaces faces;
};

// A title is running while it plays, seeks or is paused and the user has not stopped it.
bool TitleRunning(TMidiPlayState state, bool stopRequested);

TransportButtons UpdateTransport(const TransportInput& in, TransportFaces faces);

}  // namespace tw
