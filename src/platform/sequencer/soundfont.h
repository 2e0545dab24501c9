#pragma once
// Which General MIDI SoundFont the built-in synthesizer loads.
#include <string>
#include <vector>

namespace tw {

// The SoundFont to load: the override when it is not empty (whether or not it exists, so that a wrong
// setting is reported rather than passed over), else Debian's default-GM.sf2 or .sf3 in one of the
// folders, else the first .sf2 or .sf3 file by name in the first folder that has one. Empty when there
// is none.
std::string FindSoundFont(const std::string& override, const std::vector<std::string>& folders);

// The usual sound-font folders of the system and of the user.
std::vector<std::string> SoundFontFolders();

}  // namespace tw
