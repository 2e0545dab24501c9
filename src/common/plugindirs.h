#pragma once
// The browser plug-in folders and the set-aside names of plug-ins, shared by the main program's
// plug-in manager and the uninstall assistant.
//
// Browsers look for plug-ins in the folders of $MOZ_PLUGIN_PATH and in ~/.mozilla/plugins. Both
// depend on the environment a program was started in, so every folder into which we copied our
// plug-in or in which we set another one aside is also recorded in the registry store: the exit,
// the Remove command and the uninstall assistant find them wherever they are started from.
#include <string>
#include <vector>

namespace tw {

class Registry;

inline constexpr const char* kOwnPluginFile = "NPtunewr.so";
// A browser loads every shared library in its plug-in folders, whatever the name: most are lib*.so.
inline constexpr const char* kPluginMask = "*.so";
// A plug-in set aside: "TWX" + its name + "BAK". The mask also finds the NP*.so plug-ins that earlier
// versions, which looked at those alone, set aside as TWXNP*.soBAK.
inline constexpr const char* kDisabledPluginMask = "TWX*.soBAK";
// Folders we wrote into (value names = folders) and plug-ins set aside only while the program runs
// (value names = their set-aside paths).
inline constexpr const char* kPluginFoldersKey = "HKEY_CURRENT_USER\\Software\\Tunewright\\PluginManager\\Folders";
inline constexpr const char* kWhileOpenKey = "HKEY_CURRENT_USER\\Software\\Tunewright\\PluginManager\\WhileOpen";

// Appends the plug-in folders, each ending with "/", repeats (by the folder they lead to) dropped:
// the absolute pieces of $MOZ_PLUGIN_PATH (":"-separated), "$HOME/.mozilla/plugins", then the folders
// recorded in the registry store (reg may be null). Relative or empty pieces are skipped.
void GetNavigatorPluginDirs(std::vector<std::string>& list, const Registry* reg);
// The same, keeping only the folders that exist.
void GetExistingPluginDirs(std::vector<std::string>& list, const Registry* reg);

// Appends every file matching mask (ASCII case ignored) in the existing plug-in folders and their
// subfolders: regular files and symbolic links (a browser loads a plug-in through a link too; links
// to folders are never entered). A folder (or subfolder) that cannot be entered is passed over and,
// when unreadable is given, appended there.
void FindInPluginDirs(const std::string& mask, std::vector<std::string>& list, const Registry* reg,
                      std::vector<std::string>* unreadable = nullptr);

// A file found in the plug-in folders and the plug-in folder whose search found it (the file may lie
// in a subfolder of it).
struct PluginFile {
  std::string path;
  std::string folder;
};
void FindPluginFiles(const std::string& mask, std::vector<PluginFile>& list, const Registry* reg,
                     std::vector<std::string>* unreadable = nullptr);

// "/dir/libfoo.so" -> "/dir/" + prefix + "libfoo.so" + suffix.
std::string BackupPluginName(const std::string& file, const std::string& prefix, const std::string& suffix);
// "/dir/TWXlibfoo.soBAK" -> "/dir/libfoo.so": the name without its first 3 and last 3 characters.
std::string PluginNameFromBackup(const std::string& file);

// Remembers a folder we wrote into (our plug-in copied there, or a plug-in set aside there).
void RecordPluginFolder(Registry& reg, const std::string& folder);
// Forgets recorded folders that hold neither our plug-in nor a set-aside plug-in.
void ForgetIdlePluginFolders(Registry& reg);

struct RestoreResult {
  int restored = 0;
  std::vector<std::string> kept;        // set-aside copies left (their own name is taken, or rename failed)
  std::vector<std::string> unreadable;  // folders that could not be searched
};
// Gives set-aside plug-ins their own names back, never over an existing file. onlyWhileOpen: only
// those recorded as set aside while the program runs; else every one found. Records are updated.
RestoreResult RestoreDisabledPlugins(Registry* reg, bool onlyWhileOpen);

}  // namespace tw
