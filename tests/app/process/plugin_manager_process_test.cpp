// The plug-in manager in the running program: other MIDI plug-ins are set aside while it runs and
// come back when it ends, and a first run with a plug-in folder opens the manager.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "claiming_elf.h"
#include "library_fixture.h"
#include "platform/fileio.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;

class PluginProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    plugins = h.rootPath() + "/plugins/";
    ForceDirectories(plugins);
    std::filesystem::copy_file(TW_NP_MIDI, plugins + "NPmidi.so");
    std::filesystem::copy_file(TW_NP_WAV, plugins + "NPwav.so");
    // A plug-in of another name that claims audio/x-midi only, in a subfolder.
    ForceDirectories(plugins + "karaoke");
    std::filesystem::copy_file(TW_NP_XMIDI, plugins + "karaoke/libkaraoke.so");
    h.SetEnv("MOZ_PLUGIN_PATH", plugins);
    h.SetEnv("HOME", h.rootPath() + "/user");
  }

  ProgramHarness h;
  std::string plugins;
};

TEST_F(PluginProcess, ConflictingPluginsAreSetAsideWhileTheProgramRuns) {
  ::mkdir(h.home.c_str(), 0700);
  testing::WriteFixtureLibrary(h.home + "/", {"Air"}, h.rootPath());
  testing::WriteBytes(h.home + "/Tunewright.ini",
                      "[Setup]\r\nDisableTempConPI=1\r\nFullScanDone=1\r\n[Format]\r\nWidth=800\r\nHeight=560\r\n");
  const std::string midiBytes = ReadBytes(plugins + "NPmidi.so");
  const std::string wavBytes = ReadBytes(plugins + "NPwav.so");
  const std::string karaokeBytes = ReadBytes(plugins + "karaoke/libkaraoke.so");
  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("plugins-set-aside")) << h.Stderr(pid);
  EXPECT_EQ(h.Events("plugins-set-aside").back().detail, "2");
  EXPECT_TRUE(FileExists(plugins + "TWXNPmidi.soBAK"));
  EXPECT_FALSE(FileExists(plugins + "NPmidi.so"));
  EXPECT_TRUE(FileExists(plugins + "karaoke/TWXlibkaraoke.soBAK"));
  EXPECT_FALSE(FileExists(plugins + "karaoke/libkaraoke.so"));
  EXPECT_EQ(ReadBytes(plugins + "NPwav.so"), wavBytes);
  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
  EXPECT_EQ(ReadBytes(plugins + "NPmidi.so"), midiBytes);
  EXPECT_EQ(ReadBytes(plugins + "karaoke/libkaraoke.so"), karaokeBytes);
  EXPECT_FALSE(FileExists(plugins + "TWXNPmidi.soBAK"));
  EXPECT_FALSE(FileExists(plugins + "karaoke/TWXlibkaraoke.soBAK"));
}

TEST_F(PluginProcess, AFileThatClaimsEndlessSymbolsNeitherBlocksTheStartNorTheHandOver) {
  ::mkdir(h.home.c_str(), 0700);
  testing::WriteFixtureLibrary(h.home + "/", {"Air"}, h.rootPath());
  testing::WriteBytes(h.home + "/Tunewright.ini",
                      "[Setup]\r\nDisableTempConPI=1\r\nFullScanDone=1\r\n[Format]\r\nWidth=800\r\nHeight=560\r\n");
  // Generated, sparse: 25 MB on paper, a few pages on disk.
  const testing::ClaimingElf elf = testing::MakeClaimingElf(4096, uint64_t{1} << 20);
  testing::WriteBytes(plugins + "NPaaa.so", elf.head);
  std::filesystem::resize_file(plugins + "NPaaa.so", elf.size);
  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done", 1, 60000)) << h.Stderr(pid);
  EXPECT_EQ(h.Run({"Z/after.mid"}, 60000), 0);
  ASSERT_TRUE(h.WaitForEvent("request", 1, 60000));
  // The search still ends, and sets aside the plug-in that does take MIDI files.
  ASSERT_TRUE(h.WaitForEvent("plugins-set-aside", 1, 60000));
  EXPECT_TRUE(FileExists(plugins + "TWXNPmidi.soBAK"));
  EXPECT_TRUE(FileExists(plugins + "NPaaa.so"));
  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid, 60000), 0) << h.Stderr(pid);
  EXPECT_TRUE(FileExists(plugins + "NPmidi.so"));
}

TEST_F(PluginProcess, AFirstRunWithAPluginFolderOpensTheManagerBeforeTheScanQuestion) {
  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  const auto lines = h.DialogLines();
  size_t manager = lines.size(), scan = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("Manage Navigator plugin") != std::string::npos && manager == lines.size()) manager = i;
    if (lines[i].find("Scan your system") != std::string::npos && scan == lines.size()) scan = i;
  }
  EXPECT_LT(manager, lines.size());
  EXPECT_LT(manager, scan);
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid), 0);
  EXPECT_TRUE(FileExists(plugins + "NPmidi.so"));  // nothing was chosen, nothing changed
}

}  // namespace
}  // namespace tw
