#pragma once
// The browser plug-in manager without its window: installing and removing our plug-in in the
// browsers' plug-in folders, and setting aside other plug-ins that would take MIDI files from it.
#include <functional>
#include <string>
#include <vector>

#include "common/plugindirs.h"
#include "platform/messagebox.h"

namespace tw {

class Registry;

struct PluginManagerContext {
  Registry* registry = nullptr;  // folder and set-aside records; null: environment folders only
  IMessageBox* box = nullptr;
  std::string pluginSource;  // our plug-in as built or installed: <executable's folder>/../lib/NPtunewr.so
  // Open browser windows; each command is refused while there are any.
  std::function<int()> countBrowserWindows;
  std::function<void(bool busy)> hourglass;
  std::function<void()> beep;
  // The setting that says other plug-ins are set aside only while the program runs.
  bool* disableTempConPI = nullptr;
  // The folders changed: the window shows the new status before the report of the change.
  std::function<void()> statusChanged;
};

enum class ConflictOption { Ignore = 0, DisableWhileOpen = 1, DisableForGood = 2, Reenable = 3 };

struct PluginStatus {
  int dirCount = 0;
  bool installEnabled = false;
  bool removeEnabled = false;  // also the option buttons and Execute
  std::string caption;         // of the status group
};

class PluginManager {
 public:
  explicit PluginManager(PluginManagerContext ctx) : ctx_(std::move(ctx)) {}

  // True when at least one plug-in folder exists and our plug-in is in every existing one.
  bool IsPluginInstalled(int& dirCount) const;
  int InstallPlugin();
  int RemovePlugin();
  int CountConflictingPlugins() const;
  int DisableConflictingPlugins(bool whileOpen = false);
  int DisablePluginsWhileOpen();
  // The renaming halves of the two above, for plug-ins FindConflictingPlugins found elsewhere.
  int DisablePlugins(const std::vector<PluginFile>& files, bool whileOpen);
  int DisableWhileOpen(const std::vector<PluginFile>& files);
  // All set-aside plug-ins, or (onlyWhileOpen) those set aside while the program runs.
  int RestoreDisabledPlugins(bool onlyWhileOpen = false);
  PluginStatus CurrentStatus() const;

  // The dialog's commands, with their messages. Each returns false when refused (browser open).
  bool InstallCommand();
  bool RemoveCommand();
  bool ExecuteCommand(ConflictOption option);

 private:
  bool RefuseWhileBrowserOpen();
  void Hourglass(bool on) const {
    if (ctx_.hourglass) ctx_.hourglass(on);
  }
  void SetDisableTempConPI(bool on) const {
    if (ctx_.disableTempConPI) *ctx_.disableTempConPI = on;
  }
  int Show(const std::string& text, MsgDlgType kind) const;
  void StatusChanged() const {
    if (ctx_.statusChanged) ctx_.statusChanged();
  }

  PluginManagerContext ctx_;
};

// The plug-ins in the plug-in folders that would take MIDI files from ours. Only reads (each file
// within a budget), so it may run off the user-interface thread, with a registry of its own;
// cancelled, asked between files, ends it early with an empty result.
std::vector<PluginFile> FindConflictingPlugins(const Registry* reg, const std::function<bool()>& cancelled = {});

// Top-level windows whose title, upper-cased, holds "NETSCAPE", on the X display of $DISPLAY
// (0 without a display).
int CountNetscapeWindows();

}  // namespace tw
