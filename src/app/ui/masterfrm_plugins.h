#pragma once
// The main window's side of the browser plug-in manager: File > "Manage Navigator plugin...", the
// first-run offer, and setting other MIDI plug-ins aside while the program runs.
#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "share/pluginmanager.h"

class QAction;

namespace tw {

class TMasterFrm;

class TMasterPlugins {
 public:
  // Adds the menu entry (hidden until FormShow finds a plug-in folder) and fills the start-up and
  // exit hooks.
  explicit TMasterPlugins(TMasterFrm& frm);
  ~TMasterPlugins();

  // Shows the menu entry and its separator exactly when a plug-in folder exists.
  void RefreshMenu();
  void ManageNPIClick();

 private:
  PluginManagerContext Context();
  // Reading other plug-ins can take a while (a plug-in folder may hold anything): it runs on a
  // thread of its own, and only the renaming comes back to this one.
  void StartSettingAside();
  void SetAside(const std::vector<PluginFile>& found);

  TMasterFrm& frm_;
  QObject results_;  // receives the search's result; what is still queued goes with it
  std::thread search_;
  std::atomic<bool> exiting_{false};
  std::unique_ptr<IMessageBox> box_;
  QAction* n22_ = nullptr;
  QAction* manageNPI_ = nullptr;
};

}  // namespace tw
