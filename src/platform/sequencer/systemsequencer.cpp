/*
 * Builds the FluidSequencer from two environment variables, read anew at each call; an unset one
 * leaves the default of FluidSequencerOptions in force, and the overload without a tap passes an
 * empty one.
 */
#include <cstdlib>

#include "platform/sequencer/fluidsequencer.h"

namespace tw {

std::unique_ptr<ISequencer> CreateSystemSequencer() { return CreateSystemSequencer(nullptr); }

std::unique_ptr<ISequencer> CreateSystemSequencer(
    std::function<void(const float* left, const float* right, int frames)> tap) {
  FluidSequencerOptions options;
  options.tap = std::move(tap);
  if (const char* font = std::getenv("TUNEWRIGHT_SOUNDFONT")) options.soundFont = font;
  if (const char* file = std::getenv("TUNEWRIGHT_AUDIO_FILE")) options.audioFile = file;
  return std::make_unique<FluidSequencer>(std::move(options));
}

}  // namespace tw
