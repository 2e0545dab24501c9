#pragma once
// The MIDI defaults we replaced in mimeapps.list, kept in the program folder so that they can be
// put back: by File > Restore, and by the uninstall assistant before it removes ours.
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// One line each + CR LF: the desktop ids that were the default for .mid and for .rmi files.
inline constexpr const char* kOldMidKeyFile = "Old_MID_Key";
inline constexpr const char* kOldRmiKeyFile = "Old_RMI_Key";

// A backup line that may be written back into mimeapps.list: empty (there was no default) or desktop
// ids separated by ";" (a trailing ";" allowed), at most 255 bytes.
bool IsBackupLine(std::string_view line);
// The first line of a backup file when it is such a line; nullopt when the file is missing,
// unreadable or holds anything else.
std::optional<std::string> ReadKeptDefault(const std::string& path);

}  // namespace tw
