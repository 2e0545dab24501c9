#pragma once
// The MIDI defaults we replaced in mimeapps.list, kept in the program folder so that they can be
// put back: by File > Restore, and by the uninstall assistant before it removes ours.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class MimeAppsFile;

// One line each + CR LF: the desktop ids that were the default for .mid and for .rmi files. When the
// key stood on more than one line of mimeapps.list (a repeated group or key, each of which we
// replace), the value of each of those lines follows, in file order, one line each.
inline constexpr const char* kOldMidKeyFile = "Old_MID_Key";
inline constexpr const char* kOldRmiKeyFile = "Old_RMI_Key";
// The same for audio/x-midi, which .mid files also stand for (see kMidiAliasMimeType). Kept beside
// Old_MID_Key, and like it left in place by a restore.
inline constexpr const char* kOldXMidKeyFile = "Old_XMID_Key";

// A backup line that may be written back into mimeapps.list: empty (there was no default) or desktop
// ids separated by ";" (a trailing ";" allowed), at most 255 bytes.
bool IsBackupLine(std::string_view line);

struct KeptDefault {
  std::string value;               // the first line: the default the desktop used ("" when none)
  std::vector<std::string> lines;  // each line's own value, when the key stood on more than one
};

// The text of a backup file for the values of the key's lines, in file order (none: there was no
// default). The desktop takes the last line, so that one comes first.
std::string KeptDefaultText(const std::vector<std::string>& values);
// A backup file's kept default when its first line is a backup line; nullopt when the file is
// missing, unreadable or holds anything else. The lines after the first count only when they are
// backup lines, two or more, the last of them the first line (a file written by an earlier version
// holds one line).
std::optional<KeptDefault> ReadKeptDefault(const std::string& path);

// Gives the type's lines in [Default Applications] back what they held before ours went in: each
// line its own value when as many lines stand as were kept, else the kept default (no default
// before: the line goes). onlyOurs: only lines that name our entry change (a default chosen since
// stays); else every line does, except that with no default to give back only ours go. True when
// anything changed.
bool PutBackDefault(MimeAppsFile& apps, std::string_view type, const KeptDefault& kept, bool onlyOurs);

}  // namespace tw
