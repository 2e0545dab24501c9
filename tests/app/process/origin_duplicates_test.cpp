// The duplicate test by origin through the real program: a file is stored once however often it is
// handed over, and two files are two tunes even where their stored origins are cut to one text.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library_fixture.h"
#include "platform/fileio.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::MidiWithPitch;
using testing::ProgramHarness;
using testing::WriteBytes;

std::vector<TTuneRec> LiveTunes(const std::string& dex) {
  std::vector<TTuneRec> all, live;
  EXPECT_TRUE(ReadRecordFile(dex, all));
  for (const auto& r : all)
    if (r.Live) live.push_back(r);
  return live;
}

TEST(OriginDuplicates, OneTunePerFileWhateverItsName) {
  ProgramHarness h;
  h.SetEnv("TUNEWRIGHT_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", h.rootPath() + "/out.wav");
  ASSERT_TRUE(ForceDirectories(h.home));
  WriteBytes(h.home + "/Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\n");
  const std::string latin1 = h.rootPath() + "/caf\xE9 \xFF.mid";  // not UTF-8
  WriteBytes(latin1, MidiWithPitch(60));
  // Two files whose paths share their first 255 bytes (and more).
  std::string deep = h.rootPath();
  for (int i = 0; i < 3; ++i) {
    deep += "/" + std::string(100, static_cast<char>('a' + i));
    ASSERT_TRUE(ForceDirectories(deep));
  }
  const std::string longA = deep + "/first.mid", longB = deep + "/second.mid";
  WriteBytes(longA, MidiWithPitch(62));
  WriteBytes(longB, MidiWithPitch(64));

  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(h.Run({"Z", latin1}), 0);
  ASSERT_EQ(h.Run({"Z", longA}), 0);
  ASSERT_EQ(h.Run({"Z", longB}), 0);
  ASSERT_EQ(h.Run({"P", longA}), 0);
  ASSERT_TRUE(h.WaitForEvent("play", 1)) << h.Stderr(pid) << testing::ReadBytes(h.dialogs);
  ASSERT_EQ(h.Run({"P", longB}), 0);
  // The first title may end and be played again before the second request runs: wait for a play
  // of another title (never coming, when "P" of the second path played the first).
  const std::string firstPlayed = h.Events("play").at(0).detail;
  const auto other = [&] {
    for (const auto& p : h.Events("play"))
      if (p.detail != firstPlayed) return p.detail;
    return std::string();
  };
  testing::WaitUntil([&] { return !other().empty(); }, 30000);
  const std::string secondPlayed = other();
  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);

  const std::vector<TTuneRec> tunes = LiveTunes(h.home + "/Music.dex");
  ASSERT_EQ(tunes.size(), 3u);  // the Latin-1 name once, and both long paths
  EXPECT_EQ(tunes[1].Origin.substr(0, 255), longA.substr(0, 255));
  EXPECT_EQ(tunes[2].Origin.substr(0, 255), longB.substr(0, 255));
  EXPECT_EQ(firstPlayed, std::to_string(tunes[1].TuneKey));
  EXPECT_EQ(secondPlayed, std::to_string(tunes[2].TuneKey));
}

}  // namespace
}  // namespace tw
