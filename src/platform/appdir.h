#pragma once
// The program folder: data files, settings and work folders of the user's library.
#include <string>

namespace tw {

// The library files that make a folder a library; a new folder is given all of them, empty.
extern const char* const kLibraryFiles[6];

// $TUNEWRIGHT_HOME, else $XDG_DATA_HOME/tunewright, else ~/.local/share/tunewright; with a trailing "/".
std::string ResolveAppDir();

// Creates a folder that does not exist yet, or takes an existing one that holds none of the library
// files, and seeds it with an empty library, as an installer would. A folder that holds some of them
// is left as it is (a missing file there is the caller's error to report).
bool EnsureLibraryFolder(const std::string& appDir, std::string* error = nullptr);

}  // namespace tw
