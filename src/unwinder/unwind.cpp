/*
 * Takes back, step by step, what was set up outside the program folder. RunAllSteps calls the
 * steps in a fixed order, each wrapped by Step, and passes one report through them; a step adds a
 * line for what it could not undo instead of ending the run. RemoveShellIntegration also calls
 * RestoreKeptDefaults midway, so that the earlier defaults are back before our own are dropped.
 */
#include "unwinder/unwind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "common/plugindirs.h"
#include "platform/desktopfiles.h"
#include "platform/fileio.h"
#include "platform/keptdefaults.h"
#include "platform/registry.h"

namespace tw {

namespace {

constexpr const char* kDocumentClassKey = "HKEY_CLASSES_ROOT\\Tunewright.Document";
constexpr const char* kDocumentClass = "Tunewright.Document";

// Lines added before an exception stay in the report. The exception adds one more under the step's
// name, and whatever the step had not reached yet stays undone.
void Step(const char* name, const std::function<void()>& step, UnwindReport& report) {
  try {
    step();
  } catch (const std::exception& e) {
    report.left.push_back(std::string(name) + ": " + e.what());
  } catch (...) {
    report.left.push_back(std::string(name) + ": failed");
  }
}

}  // namespace

void DeletePluginFiles(const Registry* reg, UnwindReport& report) {
  std::vector<std::string> folders;
  GetExistingPluginDirs(folders, reg);
  for (const auto& folder : folders) {
    const std::string file = folder + kOwnPluginFile;
    struct stat st;
    // lstat does not follow links, so a symbolic link of that name is itself removed, even a
    // dangling one, and its target stays.
    if (::lstat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (::unlink(file.c_str()) != 0) report.left.push_back("could not delete " + file + ": " + ErrnoText(errno));
  }
}

void RestoreDisabledPluginFiles(Registry* reg, UnwindReport& report) {
  const RestoreResult r = RestoreDisabledPlugins(reg, false);
  for (const auto& folder : r.unreadable) report.left.push_back("could not enter the folder " + folder);
  for (const auto& file : r.kept) {
    report.left.push_back("left the set-aside plug-in " + file + ": " + PluginNameFromBackup(file) +
                          " exists again");
  }
}

void RestoreKeptDefaults(DesktopFiles& desktop, const std::string& appDir, UnwindReport& report) {
  MimeAppsFile apps;
  std::string error;
  if (!desktop.LoadMimeApps(apps, &error)) {
    report.left.push_back("could not restore the previous MIDI players: " + error);
    return;
  }
  bool changed = false;
  const std::pair<const char*, std::string> kept[] = {{kOldMidKeyFile, kMidiMimeType},
                                                      {kOldXMidKeyFile, kMidiAliasMimeType},
                                                      {kOldRmiKeyFile, desktop.RmiType()}};
  for (const auto& [file, type] : kept) {
    // A default the user chose since ours is theirs, not ours to replace: only lines naming ours.
    if (const auto k = ReadKeptDefault(JoinPath(appDir, file))) {
      // The |= evaluates its right side even when changed is already true; with || the types after
      // the first one put back would be skipped.
      changed |= PutBackDefault(apps, type, *k, true);
    }
  }
  // The file is written once, after all three types, and not at all when nothing was put back.
  if (changed && !desktop.SaveMimeApps(apps, &error)) {
    report.left.push_back("could not restore the previous MIDI players: " + error);
  }
}

void RemoveAutoStart(Registry& reg, UnwindReport& report) {
  std::string error;
  if (reg.KeyExists(kRunKey) && !reg.DeleteValue(kRunKey, kRunValue, &error)) {
    report.left.push_back("could not remove the start at login: " + error);
  }
  // Cleared so that a message from the registry cannot show up under a failure of the next call.
  error.clear();
  if (!DesktopFiles(XdgPaths::FromEnvironment()).RemoveAutostart(&error)) {
    report.left.push_back("could not remove the autostart entry: " + error);
  }
}

void RemoveShellIntegration(Registry& reg, const std::string& appDir, UnwindReport& report) {
  std::string error;
  if (reg.KeyExists(kDocumentClassKey) && !reg.DeleteKey(kDocumentClassKey, &error)) {
    report.left.push_back("could not remove the document class: " + error);
  }
  for (const char* ext : {"HKEY_CLASSES_ROOT\\.mid", "HKEY_CLASSES_ROOT\\.rmi"}) {
    const auto value = reg.ReadString(ext, "");
    // A default that names another class stays: if .mid holds "Other.Class", the comparison fails
    // and DeleteValue is not called.
    if (value && *value == kDocumentClass && !reg.DeleteValue(ext, "", &error)) {
      report.left.push_back(std::string("could not remove the default of ") + ext + ": " + error);
    }
  }
  DesktopFiles desktop(XdgPaths::FromEnvironment());
  // Must come before RemoveOwnDefaults: lines are put back only where they still name ours, and
  // after the removal there would be none to match.
  RestoreKeptDefaults(desktop, appDir, report);
  error.clear();
  if (!desktop.RemoveOwnDefaults(&error)) report.left.push_back("could not remove our defaults: " + error);
  error.clear();
  if (!desktop.Uninstall(&error)) report.left.push_back("could not remove our desktop entries: " + error);
}

UnwindReport RunAllSteps(Registry& reg, const std::string& appDir) {
  UnwindReport report;
  Step("plug-in files", [&] { DeletePluginFiles(&reg, report); }, report);
  Step("set-aside plug-ins", [&] { RestoreDisabledPluginFiles(&reg, report); }, report);
  Step("start at login", [&] { RemoveAutoStart(reg, report); }, report);
  Step("document class", [&] { RemoveShellIntegration(reg, appDir, report); }, report);
  return report;
}

}  // namespace tw
