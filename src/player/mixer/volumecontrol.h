#pragma once
// The volume command: the program's own mixer window, or when that cannot be shown the desktop's mixer
// program (pavucontrol when installed, else alsamixer in a terminal), run while the program goes on.
#include <functional>
#include <string>
#include <vector>

namespace tw {

// An executable regular file of that name in a folder of PATH.
bool ProgramInPath(const std::string& name);
// A process of the current user whose program has that name.
bool ProgramRunning(const std::string& name);

// The command that starts the desktop's mixer program; empty when there is none.
std::vector<std::string> ExternalVolumeControl(const std::function<bool(const std::string&)>& installed);

enum class VolumeControlResult {
  MixerWindow,     // the own window is shown
  AlreadyRunning,  // the desktop's mixer program was open already (a beep says so)
  ExternalEnded,   // the desktop's mixer program ran and has ended
  QuitDuringWait,  // the application is quitting; the shut-down goes on
  NoneAvailable,   // no mixer program is installed
  StartFailed,     // it is installed but could not be started
};

struct VolumeControlHooks {
  // Creates the mixer window when there is none, restores and shows it and brings it to the front;
  // false when it could not be (the hook has closed a half-made window).
  std::function<bool()> showMixerWindow;
  std::function<bool(const std::string&)> installed;
  std::function<bool(const std::string&)> running;
  std::function<void()> beep;
  std::function<int(const std::vector<std::string>&)> run;
};

// The defaults for every hook but showMixerWindow and beep.
VolumeControlHooks SystemVolumeControlHooks();

VolumeControlResult OpenVolumeControl(const VolumeControlHooks& hooks);

}  // namespace tw
