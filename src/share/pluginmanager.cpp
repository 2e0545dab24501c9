/*
 * Installs and removes our browser plug-in in the existing plug-in folders, and sets rival MIDI
 * plug-ins aside by renaming them or brings them back. The three command methods are the entry
 * points for the user: each refuses while a browser window is open, does its work under the
 * hourglass, refreshes the status and reports counts in a box. The registry carries state between
 * the steps, namely the folders touched and the copies set aside only while the program is open.
 * Box, registry and callbacks may be absent, and a failure on one file does not stop the others.
 */
#include "share/pluginmanager.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/plugindirs.h"
#include "platform/fileio.h"
#include "platform/registry.h"
#include "share/plugininfo.h"
#include "store/fileutils.h"

namespace tw {

namespace {

const char* const kCRLF = "\r\n";

// Runs the hourglass for a scope, also when an error escapes.
class Busy {
 public:
  explicit Busy(const std::function<void(bool)>& f) : f_(f) {
    if (f_) f_(true);
  }
  ~Busy() {
    if (f_) f_(false);
  }

 private:
  // Only a reference, so the callback must outlive the scope.
  const std::function<void(bool)>& f_;
};

}  // namespace

// Without a box the call answers as if OK had been pressed.
int PluginManager::Show(const std::string& text, MsgDlgType kind) const {
  return ctx_.box ? ctx_.box->ShowMessageDlg(text, kind, kButtonsOK, 0) : mrOk;
}

// Installed means present in each existing folder, so a single folder without the file makes the
// answer false. dirCount is set in either case, since CurrentStatus needs it to tell "not
// installed" from "no browser".
bool PluginManager::IsPluginInstalled(int& dirCount) const {
  std::vector<std::string> folders;
  GetExistingPluginDirs(folders, ctx_.registry);
  dirCount = static_cast<int>(folders.size());
  if (folders.empty()) return false;
  for (const auto& folder : folders) {
    if (!FileExists(folder + kOwnPluginFile)) return false;
  }
  return true;
}

int PluginManager::InstallPlugin() {
  std::vector<std::string> folders;
  GetExistingPluginDirs(folders, ctx_.registry);
  int copies = 0;
  for (const auto& folder : folders) {
    if (!ctx_.box || !CopyFileTo(ctx_.pluginSource, folder + kOwnPluginFile, *ctx_.box)) continue;
    ++copies;
    // Recorded only after a successful copy, so a folder where the copy failed is not noted here.
    if (ctx_.registry) RecordPluginFolder(*ctx_.registry, folder);
  }
  return copies;
}

int PluginManager::RemovePlugin() {
  std::vector<std::string> folders;
  GetExistingPluginDirs(folders, ctx_.registry);
  int removed = 0;
  for (const auto& folder : folders) {
    const std::string file = folder + kOwnPluginFile;
    if (!FileExists(file)) continue;
    if (::unlink(file.c_str()) == 0) {
      ++removed;
    } else if (ctx_.box) {
      ctx_.box->ShowMessageDlg("Unable to delete " + file + ": " + ErrnoText(errno), MsgDlgType::Error,
                               kButtonsCancel, 0);
    }
  }
  if (ctx_.registry) ForgetIdlePluginFolders(*ctx_.registry);
  return removed;
}

int PluginManager::CountConflictingPlugins() const {
  std::vector<std::string> files;
  FindInPluginDirs(kPluginMask, files, ctx_.registry);
  int count = 0;
  for (const auto& file : files) count += IsConflictingPlugin(file) ? 1 : 0;
  return count;
}

// Parsing the candidates is the slow part, so cancelled is polled before each one. A cancelled
// search returns an empty list, not the files found so far, and a caller cannot tell it from a
// search that found nothing.
std::vector<PluginFile> FindConflictingPlugins(const Registry* reg, const std::function<bool()>& cancelled) {
  std::vector<PluginFile> files, conflicting;
  FindPluginFiles(kPluginMask, files, reg);
  for (auto& file : files) {
    if (cancelled && cancelled()) return {};
    if (IsConflictingPlugin(file.path)) conflicting.push_back(std::move(file));
  }
  return conflicting;
}

// The hourglass covers both the search and the renaming.
int PluginManager::DisableConflictingPlugins(bool whileOpen) {
  Busy busy(ctx_.hourglass);
  return DisablePlugins(FindConflictingPlugins(ctx_.registry), whileOpen);
}

int PluginManager::DisablePlugins(const std::vector<PluginFile>& files, bool whileOpen) {
  int disabled = 0;
  for (const auto& file : files) {
    // A link is set aside itself: the plug-in it points at may not be ours to rename.
    const std::string backup = BackupPluginName(file.path, "TWX", "BAK");
    // Never over an existing set-aside copy: it may be the only copy of another version.
    if (RenameNoReplace(file.path, backup)) {
      ++disabled;
      if (ctx_.registry) {
        // The folder the search started from: a subfolder recorded as a plug-in folder of its own
        // would then lack our plug-in, and Install would copy it there.
        RecordPluginFolder(*ctx_.registry, file.folder);
        // Keyed by the new name, because that is the file a later restore has to find.
        if (whileOpen) ctx_.registry->WriteString(kWhileOpenKey, backup, "");
      }
    } else if (ctx_.box) {
      ctx_.box->ShowMessageDlg("Unable to rename " + file.path + " to " + backup, MsgDlgType::Error, kButtonsOK,
                               0);
    }
  }
  // Cleared on every call, even when nothing was renamed. DisableWhileOpen therefore has to set
  // the flag after this method returns; set before, it would be lost.
  SetDisableTempConPI(false);
  return disabled;
}

int PluginManager::DisablePluginsWhileOpen() {
  return DisableWhileOpen(FindConflictingPlugins(ctx_.registry));
}

int PluginManager::DisableWhileOpen(const std::vector<PluginFile>& files) {
  const int n = DisablePlugins(files, true);
  SetDisableTempConPI(true);
  return n;
}

int PluginManager::RestoreDisabledPlugins(bool onlyWhileOpen) {
  Busy busy(ctx_.hourglass);
  // The qualifier is needed: inside the class the bare name finds this member and hides the
  // namespace function.
  return tw::RestoreDisabledPlugins(ctx_.registry, onlyWhileOpen).restored;
}

PluginStatus PluginManager::CurrentStatus() const {
  PluginStatus s;
  // Fills s.dirCount, which the next lines read, so this call must come first. With two folders
  // and our file in only one, installed is false and dirCount is 2: Install is enabled and Remove
  // is not.
  const bool installed = IsPluginInstalled(s.dirCount);
  s.removeEnabled = installed;
  s.installEnabled = !installed && s.dirCount >= 1;
  if (s.removeEnabled) {
    s.caption = " Tunewright is installed as a Navigator plugin ";
  } else if (s.installEnabled) {
    s.caption = " Tunewright is NOT installed as a Navigator plugin ";
  } else {
    s.caption = " Netscape Navigator does not appear to be installed on your PC";
  }
  return s;
}

// True means the command must stop, and the user has already been told why. Without a window
// counter nothing is refused.
bool PluginManager::RefuseWhileBrowserOpen() {
  if (!ctx_.countBrowserWindows || ctx_.countBrowserWindows() <= 0) return false;
  if (ctx_.beep) ctx_.beep();
  Show("Please close your open Netscape window(s) and retry !", MsgDlgType::Error);
  return true;
}

bool PluginManager::InstallCommand() {
  if (RefuseWhileBrowserOpen()) return false;
  int n = 0, c = 0;
  {
    // The inner block ends the hourglass before the result box opens.
    Busy busy(ctx_.hourglass);
    n = InstallPlugin();
    c = n > 0 ? CountConflictingPlugins() : 0;
  }
  std::string found;
  if (c >= 2) {
    found = std::to_string(c) + " conflicting plugin were found.";
  } else if (c == 1) {
    found = "One conflicting plugin was found.";
  } else {
    found = "No conflicting plugins were found.";
  }
  StatusChanged();
  Show(std::to_string(n) + " instance(s) of Tunewright plugin have been installed." + kCRLF + kCRLF + found,
       MsgDlgType::Information);
  return true;
}

bool PluginManager::RemoveCommand() {
  if (RefuseWhileBrowserOpen()) return false;
  int n = 0, m = 0;
  // Captures the counts by reference, so it shows the values reached at the time it runs. If the
  // restore throws after two removals, the box says 2 removed and 0 re-enabled, and the error then
  // goes on to the caller.
  const auto report = [&] {
    StatusChanged();
    Show(std::to_string(n) + " instance(s) of Tunewright plugin have been removed, and" + kCRLF +
             std::to_string(m) + " conflicting plugin(s) (previously disabled) re-enabled.",
         MsgDlgType::Information);
  };
  try {
    // Declared inside the try, so the hourglass is off before either report is shown.
    Busy busy(ctx_.hourglass);
    n = RemovePlugin();
    m = RestoreDisabledPlugins(false);
  } catch (...) {
    report();
    throw;
  }
  report();
  // Reached only when both steps finished; after an error the flag keeps its value.
  SetDisableTempConPI(false);
  return true;
}

// The result says whether the command was carried out, not whether any plug-in was found: it is
// false only when an open browser blocked it.
bool PluginManager::ExecuteCommand(ConflictOption option) {
  if (RefuseWhileBrowserOpen()) return false;
  const std::string until = "until you choose the Re-enable option below";
  std::string text;
  switch (option) {
    case ConflictOption::Ignore:
      // Leaves at once, without a status refresh or a box.
      return true;
    case ConflictOption::DisableWhileOpen: {
      const int k = DisablePluginsWhileOpen();
      const std::string rest = std::string(" conflicting plugin") + (k == 1 ? " has" : " have") +
                               " been disabled while Tunewright is open," + kCRLF + until +
                               " or remove Tunewright as a plugin.";
      text = k == 0 ? "No conflicting plugins found !" : std::to_string(k) + rest;
      break;
    }
    case ConflictOption::DisableForGood: {
      const int k = DisableConflictingPlugins(false);
      const std::string rest = std::string(k == 1 ? " conflicting plugin has" : " conflicting plugins have") +
                               " been disabled " + until + kCRLF + "or remove Tunewright as a plugin.";
      text = k == 0 ? "No conflicting plugins found !" : std::to_string(k) + rest;
      break;
    }
    case ConflictOption::Reenable: {
      // Passing false does not limit the restore to the copies set aside while open, so those
      // disabled for good come back too. The flag is cleared afterwards even when none were found.
      const int k = RestoreDisabledPlugins(false);
      SetDisableTempConPI(false);
      if (k == 0) {
        text = "No disabled plugins found !";
      } else if (k == 1) {
        text = "1 conflicting plugin (previously disabled) has been re-enabled.";
      } else {
        text = std::to_string(k) + " conflicting plugins (previously disabled) have been re-enabled.";
      }
      break;
    }
  }
  StatusChanged();
  Show(text, MsgDlgType::Information);
  return true;
}

}  // namespace tw
