/*
 * Derives the enabled state of the transport buttons afresh from each input, while the glyphs and
 * hint carry over from call to call. The caller must pass the returned faces back in next time,
 * because the tags in them decide whether a glyph is set again.
 */
#include "player/transport.h"

namespace tw {

bool TitleRunning(TMidiPlayState state, bool stopRequested) {
  return (state == mpsPlaying || state == mpsSeeking || state == mpsPaused) && !stopRequested;
}

TransportButtons UpdateTransport(const TransportInput& in, TransportFaces faces) {
  TransportButtons b;
  const bool running = TitleRunning(in.state, in.stopRequested);
  const bool active = in.progActive;
  b.music1 = active;
  b.back = active && in.count > 1;
  b.playNext = b.back;
  b.repeat = active;
  b.pause = running;

  if (in.state == mpsPaused) {
    if (faces.pauseTag != 1) {
      faces.pauseTag = 1;
      faces.pauseGlyph = Glyph::Play;
    }
  } else if (faces.pauseTag != 0) {
    // The initial tag of -1 matches neither state, so the first call sets the glyph whichever
    // branch it takes.
    faces.pauseTag = 0;
    faces.pauseGlyph = Glyph::Pause;
  }

  b.oneStop = running || active;
  if (running) {
    // Without an active program the stop glyph is set again even when the tag is already 0.
    if (faces.oneStopTag != 0 || !active) {
      faces.oneStopTag = 0;
      faces.oneStopGlyph = Glyph::Stop;
    }
  } else if (faces.oneStopTag != 1 && active) {
    faces.oneStopTag = 1;
    faces.oneStopGlyph = Glyph::Play;
    faces.oneStopHint = kHintPlayRestart;
  }
  if (in.programErased) {
    // The glyph stays as it is; the next click is a stop, not a restart.
    faces.oneStopTag = 0;
    faces.oneStopHint = kHintStopCurrent;
  }

  b.allStop = in.count > 0 || running;
  b.musicClear = in.count > 0;
  b.shuffle = b.musicClear && in.count > 1;
  b.progView = b.musicClear;
  b.faces = faces;
  return b;
}

}  // namespace tw
