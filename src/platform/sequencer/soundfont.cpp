/*
 * Picks a SoundFont path by name alone, without opening the file. The folder list puts the user's
 * folder before the system's, and the search goes through it twice: first for the default names,
 * then for whatever SoundFont a folder holds.
 */
#include "platform/sequencer/soundfont.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/fileio.h"
#include "platform/text.h"

namespace tw {

namespace {

// The case of the extension does not matter, and a bare ".sf2" is refused because nothing stands
// before the extension.
bool IsSoundFontName(const std::string& name) {
  const std::string lower = AsciiLowerCopy(name);
  return lower.size() > 4 && (lower.ends_with(".sf2") || lower.ends_with(".sf3"));
}

std::string FirstSoundFontIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms do not throw on a file system error: a missing folder gives no names, and
  // an error midway ends the scan with the names found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsSoundFontName(name) && FileExists(it->path().string())) names.push_back(name);
  }
  if (names.empty()) return {};
  // Directory order is unspecified, so the smallest name is taken to make the choice repeatable.
  // The comparison is by bytes: "Z.sf2" comes before "a.sf2".
  return JoinPath(folder, *std::min_element(names.begin(), names.end()));
}

}  // namespace

std::string FindSoundFont(const std::string& override, const std::vector<std::string>& folders) {
  if (!override.empty()) return override;
  for (const std::string& folder : folders) {
    for (const char* name : {"default-GM.sf2", "default-GM.sf3"}) {
      const std::string path = JoinPath(folder, name);
      if (FileExists(path)) return path;
    }
  }
  // Starts only after every folder was tried for the default names, so a default in the last
  // folder wins over another font in the first.
  for (const std::string& folder : folders) {
    std::string found = FirstSoundFontIn(folder);
    if (!found.empty()) return found;
  }
  return {};
}

std::vector<std::string> SoundFontFolders() {
  std::vector<std::string> folders;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome && *dataHome) {
    folders.push_back(JoinPath(dataHome, "soundfonts"));
  } else if (home && *home) {
    folders.push_back(JoinPath(home, ".local/share/soundfonts"));
  }
  for (const char* f : {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3", "/usr/share/soundfonts",
                        "/usr/local/share/soundfonts"}) {
    folders.emplace_back(f);
  }
  return folders;
}

}  // namespace tw
