#pragma once
// A private desktop for one test: XDG data and config homes, one system data folder and one system
// config folder (after them /usr/share, for the system MIME database), and a way to run the desktop's
// own tools (gio, xdg-mime, desktop-file-validate, the cache tools) against it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/desktopfiles.h"
#include "spawn_args.h"
#include "temp_dir.h"

namespace tw::testing {

// Runs a program with exactly env and waits for it; its exit status, and what it printed (stdout and
// stderr, through outFile) in out.
inline int RunWithEnv(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                      const std::string& outFile, std::string* out) {
  std::vector<std::string> args = argv;
  std::vector<char*> a = NullTerminated(args);
  std::vector<std::string> envStore = EnvironmentTexts(env);
  std::vector<char*> e = NullTerminated(envStore);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (out) *out = ReadBytes(outFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DesktopWorld {
 public:
  explicit DesktopWorld(std::vector<std::string> desktops = {}) {
    xdg.dataHome = dir.file("data");
    xdg.configHome = dir.file("config");
    xdg.dataDirs = {dir.file("sysdata"), "/usr/share"};
    xdg.configDirs = {dir.file("sysconfig")};
    xdg.desktops = std::move(desktops);
    for (const auto& d : {xdg.dataHome, xdg.configHome, xdg.dataDirs[0], xdg.configDirs[0]}) {
      std::filesystem::create_directories(d);
    }
  }

  // Writes a file of the world (folders made as needed).
  void Put(const std::string& path, std::string_view bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, bytes);
  }
  // An installed program: an executable stub and its desktop entry in the system data folder.
  void InstallOther(const std::string& id, const std::string& mimeTypes = "audio/midi;audio/x-rmid;") const {
    const std::string exe = dir.file("bin/" + id + ".sh");
    Put(exe, "#!/bin/sh\n");
    ::chmod(exe.c_str(), 0755);
    Put(dir.file("sysdata/applications/" + id), "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" +
                                                    exe + " %f\nMimeType=" + mimeTypes + "\n");
  }
  // The system data folder's mimeinfo.cache, as a package install makes it.
  void UpdateSystemCache() const {
    Run({"update-desktop-database", dir.file("sysdata/applications")});
  }

  std::map<std::string, std::string> Env() const {
    std::map<std::string, std::string> env = EnvironmentWith({});
    env["XDG_DATA_HOME"] = xdg.dataHome;
    env["XDG_CONFIG_HOME"] = xdg.configHome;
    env["XDG_DATA_DIRS"] = xdg.dataDirs[0] + ":" + xdg.dataDirs[1];
    env["XDG_CONFIG_DIRS"] = xdg.configDirs[0];
    std::string desktops;
    for (const auto& d : xdg.desktops) desktops += (desktops.empty() ? "" : ":") + d;
    env["XDG_CURRENT_DESKTOP"] = desktops;
    env.erase("DBUS_SESSION_BUS_ADDRESS");
    env["GIO_USE_VFS"] = "local";
    return env;
  }

  // Runs a program in the world; its exit status, and what it printed (stdout and stderr) in out.
  int Run(const std::vector<std::string>& argv, std::string* out = nullptr) const {
    return RunWithEnv(argv, Env(), dir.file("run.out"), out);
  }

  // The default `gio mime` reports for the type ("" when it reports none).
  std::string GioDefault(const std::string& type) const {
    std::string out;
    Run({"gio", "mime", type}, &out);
    const std::string lead = "Default application for";
    const size_t at = out.find(lead);
    if (at == std::string::npos) return {};
    const size_t colon = out.find(": ", at);
    const size_t end = out.find('\n', colon);
    return out.substr(colon + 2, end - colon - 2);
  }

  TempDir dir;
  XdgPaths xdg;
};

}  // namespace tw::testing
