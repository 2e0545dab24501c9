/*
 * Opens a volume control for the user, trying the program's own window first and an external mixer
 * second. OpenVolumeControl takes each step through a hook; SystemVolumeControlHooks fills three
 * of them with a PATH search, a scan of /proc and RunAndWait. The command is worked out before the
 * check for a running copy, so without an installed mixer the answer is NoneAvailable.
 */
#include "player/mixer/volumecontrol.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "player/mixer/runandwait.h"

namespace tw {

bool ProgramInPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return false;
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty PATH entry, which a shell takes as the current folder, is passed over.
    if (folder.empty()) continue;
    const std::string file = folder + "/" + name;
    struct stat st {};
    // Execute permission alone would also admit a folder, hence the test for a regular file.
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool ProgramRunning(const std::string& name) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  const uid_t me = ::getuid();
  while (dirent* entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st {};
    // A process can end between the listing and this call; the failed stat then merely skips it.
    if (::stat(("/proc/" + pid).c_str(), &st) != 0 || st.st_uid != me) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string comName;
    // The kernel keeps 15 characters of the name.
    if (std::getline(comm, comName) && comName == name.substr(0, 15)) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

std::vector<std::string> ExternalVolumeControl(const std::function<bool(const std::string&)>& installed) {
  if (installed("pavucontrol")) return {"pavucontrol"};
  // alsamixer draws in a terminal, so it counts as available only together with one of the
  // terminals below.
  if (!installed("alsamixer")) return {};
  // Debian's chosen terminal first; each of these takes "-e program".
  for (const char* terminal : {"x-terminal-emulator", "xterm", "konsole", "xfce4-terminal"}) {
    if (installed(terminal)) return {terminal, "-e", "alsamixer"};
  }
  return {};
}

VolumeControlHooks SystemVolumeControlHooks() {
  VolumeControlHooks hooks;
  hooks.installed = ProgramInPath;
  hooks.running = ProgramRunning;
  hooks.run = RunAndWait;
  return hooks;
}

VolumeControlResult OpenVolumeControl(const VolumeControlHooks& hooks) {
  // showMixerWindow and beep may be unset; installed, running and run are called untested and must
  // be filled.
  if (hooks.showMixerWindow && hooks.showMixerWindow()) return VolumeControlResult::MixerWindow;
  const std::vector<std::string> command = ExternalVolumeControl(hooks.installed);
  if (command.empty()) return VolumeControlResult::NoneAvailable;
  // Its window cannot be raised from here; a second copy is not started, and the beep tells the user
  // it is open already.
  if (hooks.running("pavucontrol") || hooks.running("alsamixer")) {
    if (hooks.beep) hooks.beep();
    return VolumeControlResult::AlreadyRunning;
  }
  const int rc = hooks.run(command);
  // Quitting has its own code, tested first so that it is not reported as a failed start.
  if (rc == kRunAndWaitQuit) return VolumeControlResult::QuitDuringWait;
  return rc == 0 ? VolumeControlResult::ExternalEnded : VolumeControlResult::StartFailed;
}

}  // namespace tw
