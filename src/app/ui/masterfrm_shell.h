#pragma once
// The main window's desktop commands: registering the document class at start, the default MIDI
// player (set and restore) in the File menu and the start at login in the Settings menu. The work is
// ShellIntegration's; this class owns its menu items and messages.
#include <memory>
#include <string>

#include "platform/desktopfiles.h"
#include "platform/registry.h"
#include "share/shellintegration.h"

class QAction;
class QMenu;

namespace tw {

class TMasterFrm;
struct Settings;

class TMasterShell {
 public:
  // Adds the menu items and fills the start-up hooks; the Settings menu must exist already.
  explicit TMasterShell(TMasterFrm& frm);
  TMasterShell(const TMasterShell&) = delete;
  TMasterShell& operator=(const TMasterShell&) = delete;

  // The start at login checks from the settings; the default-player items from the desktop.
  void ApplySettings();
  void CollectSettings(Settings& s) const;

  void MIDIdefaultClick();
  void MIDIrestoreClick();
  void Normal1Click() { SetLaunch(true, false); }
  void Minimized1Click() { SetLaunch(false, true); }
  void Not1Click() { SetLaunch(false, false); }

  ShellIntegration& shell() { return shell_; }

 private:
  void SetLaunch(bool normal, bool minimized);
  // Our entries of an earlier version claim MIDI files and could not be rewritten (why).
  void TellStaleEntries(const std::string& why);
  void ShowLaunchChecks(bool normal, bool minimized);

  TMasterFrm& frm_;
  Registry registry_;
  DesktopFiles desktop_;
  ShellIntegration shell_;
  std::string exePath_;
  QAction* midiDefault_ = nullptr;
  QAction* midiRestore_ = nullptr;
  QMenu* launch_ = nullptr;
  QAction* normal1_ = nullptr;
  QAction* minimized1_ = nullptr;
  QAction* not1_ = nullptr;
};

}  // namespace tw
