/*
 * Finds the browser plug-in folders and the files in them, and puts back plug-ins that were set
 * aside under a backup name. Folders come from the environment, the home folder and the registry,
 * and are reduced to one entry each before the searches use them. The registry also lists
 * individual files under kWhileOpenKey, which can be restored without any search. Restoring ends
 * by dropping registry entries that no longer serve a purpose.
 */
#include "common/plugindirs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/findfiles.h"
#include "platform/fileio.h"
#include "platform/registry.h"

namespace tw {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string WithSlash(std::string folder) {
  // One spelling for each folder lets names be compared as text: "/a" and "/a/" both become "/a/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Adds folder unless it, or the folder it leads to, is listed already.
void AddFolder(std::vector<std::string>& list, std::vector<std::pair<dev_t, ino_t>>& seen, std::string folder) {
  // Relative paths are dropped, and so are the empty entries that a doubled or trailing colon in
  // the search path produces.
  if (folder.empty() || folder.front() != '/') return;
  folder = WithSlash(std::move(folder));
  if (std::find(list.begin(), list.end(), folder) != list.end()) return;
  struct stat st;
  // stat follows links, so a link to a listed folder has the same device and inode and is skipped.
  // A folder that does not exist is still listed, compared by name alone.
  if (::stat(folder.c_str(), &st) == 0) {
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) return;
    seen.push_back(id);
  }
  list.push_back(std::move(folder));
}

std::vector<std::string> RecordedFolders(const Registry& reg) { return reg.ValueNames(kPluginFoldersKey); }

// A plug-in file or a link to one, set aside or not: the link itself counts, wherever it points.
bool PluginFilePresent(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

}  // namespace

void GetNavigatorPluginDirs(std::vector<std::string>& list, const Registry* reg) {
  std::vector<std::string> found;
  std::vector<std::pair<dev_t, ino_t>> seen;
  const std::string path = Env("MOZ_PLUGIN_PATH");
  size_t start = 0;
  // For "/a:/b" the first pass takes 2 characters from 0 and moves start to 3; the second finds no
  // colon, takes "/b" and stops.
  while (start <= path.size() && !path.empty()) {
    const size_t colon = path.find(':', start);
    const size_t end = colon == std::string::npos ? path.size() : colon;
    AddFolder(found, seen, path.substr(start, end - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  const std::string home = Env("HOME");
  if (!home.empty()) AddFolder(found, seen, JoinPath(home, ".mozilla/plugins"));
  if (reg) {
    for (auto& folder : RecordedFolders(*reg)) AddFolder(found, seen, folder);
  }
  // Duplicates are removed within this call only; entries already in the caller's list are not
  // compared.
  list.insert(list.end(), found.begin(), found.end());
}

void GetExistingPluginDirs(std::vector<std::string>& list, const Registry* reg) {
  std::vector<std::string> all;
  GetNavigatorPluginDirs(all, reg);
  for (auto& folder : all) {
    if (DirectoryExists(folder)) list.push_back(folder);
  }
}

void FindPluginFiles(const std::string& mask, std::vector<PluginFile>& list, const Registry* reg,
                     std::vector<std::string>* unreadable) {
  std::vector<std::string> folders;
  GetExistingPluginDirs(folders, reg);
  for (const auto& folder : folders) {
    std::vector<std::string> files;
    FindFiles(folder, mask, files, unreadable, LinkFiles::List);
    // The search is recursive, so the folder stored with a file is the plug-in folder it was found
    // under, not necessarily its direct parent.
    for (auto& file : files) list.push_back({std::move(file), folder});
  }
}

void FindInPluginDirs(const std::string& mask, std::vector<std::string>& list, const Registry* reg,
                      std::vector<std::string>* unreadable) {
  std::vector<PluginFile> files;
  FindPluginFiles(mask, files, reg, unreadable);
  for (auto& file : files) list.push_back(std::move(file.path));
}

std::string BackupPluginName(const std::string& file, const std::string& prefix, const std::string& suffix) {
  return ExtractFilePath(file) + prefix + ExtractFileName(file) + suffix;
}

std::string PluginNameFromBackup(const std::string& file) {
  const std::string name = ExtractFileName(file);
  // Three characters come off each end: "abcplug.soxyz" has 13, so 7 are kept from position 3,
  // giving "plug.so". A name of six or fewer has nothing left, and only the folder part is
  // returned.
  if (name.size() <= 6) return ExtractFilePath(file);
  return ExtractFilePath(file) + name.substr(3, name.size() - 6);
}

void RecordPluginFolder(Registry& reg, const std::string& folder) {
  const std::string f = WithSlash(folder);
  if (reg.Read(kPluginFoldersKey, f)) return;
  reg.WriteString(kPluginFoldersKey, f, "");
}

// A recorded folder stays while it holds kOwnPluginFile or any set-aside plug-in, because a later
// restore finds it through this record.
void ForgetIdlePluginFolders(Registry& reg) {
  for (const auto& folder : RecordedFolders(reg)) {
    std::vector<std::string> held;
    if (DirectoryExists(folder)) {
      if (FileExists(JoinPath(folder, kOwnPluginFile))) continue;
      FindFiles(folder, kDisabledPluginMask, held, nullptr, LinkFiles::List);
      if (!held.empty()) continue;
    }
    reg.DeleteValue(kPluginFoldersKey, folder);
  }
  for (const auto& file : reg.ValueNames(kWhileOpenKey)) {
    if (!PluginFilePresent(file)) reg.DeleteValue(kWhileOpenKey, file);
  }
}

RestoreResult RestoreDisabledPlugins(Registry* reg, bool onlyWhileOpen) {
  RestoreResult result;
  std::vector<std::string> files;
  if (onlyWhileOpen) {
    if (reg) {
      for (auto& file : reg->ValueNames(kWhileOpenKey)) {
        // A record may be out of date, so the file must still be there and still carry a backup
        // name before it is renamed.
        if (PluginFilePresent(file) && MatchesMask(ExtractFileName(file), kDisabledPluginMask)) {
          files.push_back(file);
        }
      }
    }
  } else {
    FindInPluginDirs(kDisabledPluginMask, files, reg, &result.unreadable);
  }
  for (const auto& file : files) {
    if (RenameNoReplace(file, PluginNameFromBackup(file))) {
      ++result.restored;
      if (reg) reg->DeleteValue(kWhileOpenKey, file);
    } else {
      // A file that could not be renamed keeps its record while it is present, so a later restore
      // can try again.
      result.kept.push_back(file);
    }
  }
  // Runs after the renames, when folders whose last set-aside file was just restored can be
  // forgotten.
  if (reg) ForgetIdlePluginFolders(*reg);
  return result;
}

}  // namespace tw
