// The program on a desktop: the first run's default-player question, what gio and xdg-mime then
// report, the entries and the document class for a program in an awkward folder, a tune opened
// through an entry, and a second start that finds everything in place and writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "desktop_world.h"
#include "library_fixture.h"
#include "platform/registry.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;
using testing::WallMs;
using testing::WriteBytes;

bool WaitForFile(const std::string& path, int timeoutMs = 30000) {
  return testing::WaitUntil([&] { return ::access(path.c_str(), F_OK) == 0; }, timeoutMs);
}

bool StoreHolds(const std::string& dex, const std::string& title) {
  std::vector<TTuneRec> all;
  if (!ReadRecordFile(dex, all)) return false;
  for (const auto& r : all) {
    if (r.Live && r.Title == title) return true;
  }
  return false;
}

struct Stamp {
  ino_t inode;
  long long ns;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {st.st_ino, static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

TEST(Desktop, FirstRunMakesTheDefaultPlayerThatTheDesktopUses) {
  ProgramHarness h;
  const std::string folder = h.rootPath() + "/tw bin $x 'q' [1]";
  std::filesystem::create_directories(folder);
  const std::string exe = folder + "/tunewright";
  std::error_code ec;
  std::filesystem::create_hard_link(ProgramHarness::ProgramPath(), exe, ec);
  if (ec) std::filesystem::copy_file(ProgramHarness::ProgramPath(), exe);
  h.program = exe;
  h.SetEnv("XDG_CURRENT_DESKTOP", "");
  h.SetEnv("TUNEWRIGHT_ANSWERS", "7,6");  // no scan; yes, the default player
  const auto& env = h.Environment();
  const std::string data = env.at("XDG_DATA_HOME");
  auto toolEnv = testing::EnvironmentWith(env);
  toolEnv.erase("DBUS_SESSION_BUS_ADDRESS");
  toolEnv["GIO_USE_VFS"] = "local";
  const auto run = [&](const std::vector<std::string>& argv) {
    std::string out;
    const int rc = testing::RunWithEnv(argv, toolEnv, h.rootPath() + "/tool.out", &out);
    return std::to_string(rc) + " " + out;
  };

  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  const auto dialogs = h.DialogLines();
  ASSERT_EQ(dialogs.size(), 3u) << h.Stderr(pid);
  EXPECT_EQ(dialogs[1], "3|1027|202|Make Tunewright your default MIDI player (recommended) ?");
  EXPECT_EQ(dialogs[2], "2|4|0|Tunewright has been set your default MIDI Player.");
  ASSERT_TRUE(WaitForFile(data + "/applications/mimeinfo.cache"));
  ASSERT_TRUE(WaitForFile(data + "/mime/mime.cache"));

  EXPECT_NE(
      run({"gio", "mime", "audio/midi"}).find("Default application for “audio/midi”: tunewright.desktop"),
      std::string::npos);
  // xdg-mime is not asked here: it reads the Exec key's first word without its quotes, so it cannot
  // find a program in this folder (the shell integration's tests ask it about a plain path).
  for (const char* id : {"tunewright.desktop", "tunewright-mail.desktop", "tunewright-zip.desktop"}) {
    EXPECT_EQ(run({"desktop-file-validate", data + "/applications/" + id}), "0 ") << id;
  }
  const Registry registry(env.at("TUNEWRIGHT_REGISTRY"));
  EXPECT_EQ(registry.ReadString("HKEY_CLASSES_ROOT\\Tunewright.Document\\Shell\\Open\\Command", ""),
            "\"" + exe + "\" P\"%1\"");

  // "Zip into database" from the desktop reaches the running program through a second start.
  const std::string tune = h.rootPath() + "/x y [1].mid";
  WriteBytes(tune, testing::TinyMidi());
  EXPECT_EQ(run({"gio", "launch", data + "/applications/tunewright-zip.desktop", tune}), "0 ");
  ASSERT_TRUE(h.WaitForEvent("request", 1)) << h.Stderr(pid);
  EXPECT_EQ(h.Requests().front(), "1 Z" + tune);
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
  EXPECT_TRUE(StoreHolds(h.home + "/Music.dex", "x y [1]"));

  // The next start finds every file as it left it: nothing written, no cache tool started.
  const std::vector<std::string> files = {
      data + "/applications/tunewright.desktop",    data + "/applications/tunewright-zip.desktop",
      data + "/mime/packages/tunewright.xml",       data + "/icons/hicolor/256x256/apps/tunewright.png",
      env.at("XDG_CONFIG_HOME") + "/mimeapps.list", env.at("TUNEWRIGHT_REGISTRY")};
  std::vector<Stamp> before;
  for (const auto& f : files) before.push_back(StampOf(f));
  const size_t tools = h.Events("desktop-tool").size();
  EXPECT_EQ(tools, 2u);
  const pid_t again = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done", 2)) << h.Stderr(again);
  EXPECT_EQ(h.Events("desktop-tool").size(), tools);
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(StampOf(files[i]), before[i]) << files[i];
  h.Signal(again, SIGTERM);
  EXPECT_EQ(h.Wait(again), 0) << h.Stderr(again);
}

}  // namespace
}  // namespace tw
