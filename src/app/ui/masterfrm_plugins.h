#pragma once
// The main window's side of the browser plug-in manager: File > "Manage Navigator plugin...", the
// first-run offer, and setting other MIDI plug-ins aside while the program runs.
#include <memory>
#include <string>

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

  TMasterFrm& frm_;
  std::unique_ptr<IMessageBox> box_;
  QAction* n22_ = nullptr;
  QAction* manageNPI_ = nullptr;
};

}  // namespace tw
