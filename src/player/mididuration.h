#pragma once
// What kind of file a path holds, and the estimated playing time of a MIDI file, as the library
// stores them when a tune is added.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tw {

// 1 for "MThd", 2 for "RIFF" (any form), 0 for other first four bytes; -1 when the file cannot be
// read or is shorter than 4 bytes. size is the file's size (0 when it cannot be opened). Reads only
// the first bytes.
int GetMidiFileKind(const std::string& fileName, int64_t& size);

// Playing time in whole seconds (truncated): -1 when the file cannot be read as MIDI, 0 when its
// tempo data cannot be walked (a division or a beat or bar length of 0). Never throws.
int GetMidiDuration(const std::string& fileName);
int GetMidiDuration(const uint8_t* data, size_t size);

}  // namespace tw
