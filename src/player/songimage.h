#pragma once
// A MIDI file image made ready for the sequencer: checked by the reader, RIFF unwrapped, and timed by
// the exact tempo map of all its tracks.
#include <string>

#include "platform/sequencer/sequencer.h"

namespace tw {

// Throws the reader's exceptions (EMidiData, EVirtualMemory) for a file it cannot read.
SongImage MakeSongImage(const std::string& fileImage);

}  // namespace tw
