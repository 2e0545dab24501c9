#pragma once
// The built-in synthesizer's volume, bass and treble between runs. A sound card's mixer keeps its
// levels itself; the synthesizer's stand in for it, so they are kept in a small file of their own in
// the library folder, beside the settings file (whose sections other versions read and write).
//
// The file is text, one key a line after a first line that names it:
//   Tunewright synthesizer levels
//   Gain=0.2
//   BassDb=0
//   TrebleDb=0
// Gain is the synthesizer's output gain (0 to kMaxSynthGain), bass and treble the shelves in dB
// (-kMaxToneDb to kMaxToneDb); numbers are written with a point whatever the user's locale.
#include <string>

namespace tw {

inline constexpr char kSynthLevelsFileName[] = "SynthLevels.txt";

struct SynthLevels {
  double gain = 0.2;  // FluidSynth's own default
  double bassDb = 0;
  double trebleDb = 0;
  bool operator==(const SynthLevels&) const = default;
};

// The levels the file holds. A missing or unreadable file gives the defaults; a key that is missing or
// not a number keeps its default, and a value out of its range is brought to the nearest end of it.
SynthLevels LoadSynthLevels(const std::string& path);
std::string FormatSynthLevels(const SynthLevels& levels);
// Replaces the file atomically; false (with error) when it cannot be written.
bool SaveSynthLevels(const std::string& path, const SynthLevels& levels, std::string* error = nullptr);

}  // namespace tw
