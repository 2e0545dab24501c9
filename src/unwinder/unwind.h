#pragma once
// What the uninstall assistant undoes outside the program folder: the copies of our browser plug-in,
// the plug-ins set aside for it, the start at login and the desktop's document class entries. The
// program folder (library, settings, the saved associations) is only read, never changed: the
// user's tunes stay.
#include <string>
#include <vector>

namespace tw {

class DesktopFiles;
class Registry;

inline constexpr const char* kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValue = "Tunewright";

// Each step appends a line for every thing it had to leave behind.
struct UnwindReport {
  std::vector<std::string> left;
};

// Deletes our plug-in from every plug-in folder (a folder of that name is left alone).
void DeletePluginFiles(const Registry* reg, UnwindReport& report);
// Gives every set-aside plug-in its name back; folders that cannot be entered and set-aside copies
// whose own name is taken again are reported.
void RestoreDisabledPluginFiles(Registry* reg, UnwindReport& report);
// Puts back the MIDI defaults kept in appDir ("Old_MID_Key", "Old_XMID_Key", "Old_RMI_Key") into
// each line of mimeapps.list that still names ours, each line what it held; a default chosen since
// stays.
void RestoreKeptDefaults(DesktopFiles& desktop, const std::string& appDir, UnwindReport& report);
// Removes the start-at-login value and its autostart entry.
void RemoveAutoStart(Registry& reg, UnwindReport& report);
// Removes the document class and the file-type defaults that name it (the kept ones put back first),
// and our desktop entries.
void RemoveShellIntegration(Registry& reg, const std::string& appDir, UnwindReport& report);

// All steps, each on its own: a failure in one never stops the next. appDir: the program folder.
UnwindReport RunAllSteps(Registry& reg, const std::string& appDir);

}  // namespace tw
