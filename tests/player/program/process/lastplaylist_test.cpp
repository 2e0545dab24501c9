// "LastPlayList.txt" across runs of the real program: written at the end of a run while "Play last
// program on launch" is on, read and played at the next start, gone once the switch is off.
#include <gtest/gtest.h>
#include <signal.h>

#include "../../seq/render_support.h"
#include "../../seq/songs.h"
#include "platform/appdir.h"
#include "platform/fileio.h"
#include "program_harness.h"
#include "store/tmydb.h"
#include "store/tunezip.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;
using testing::WriteBytes;

// A library holding the tunes with these keys, each a short generated song.
void MakeLibrary(const std::string& home, std::initializer_list<int32_t> keys) {
  ASSERT_TRUE(EnsureLibraryFolder(home));
  const std::string work = home + "/make";
  ASSERT_TRUE(ForceDirectories(work));
  TMyDB db;
  db.Open(home + "/Music");
  for (int32_t key : keys) {
    const std::string tune = work + "/" + kTuneEntryName;
    WriteBytes(tune, testing::PulseSong({0}, {{0, 500000}}, 960 * 20));
    ASSERT_TRUE(ZipOneFile(tune, work + "/blob.zip"));
    TTuneRec rec;
    rec.FileType = "MIDI";
    rec.TuneKey = key;
    rec.Title = "Tune " + std::to_string(key);
    rec.CategoryKey = 1;
    rec.ArtistKey = 1;
    db.Append(rec, work + "/blob.zip", false);
  }
  db.Close();
}

pid_t StartAndWaitForPlay(ProgramHarness& h, size_t plays) {
  const pid_t pid = h.Start({});
  EXPECT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  EXPECT_TRUE(h.WaitForEvent("play", plays)) << h.Stderr(pid);
  return pid;
}

void End(ProgramHarness& h, pid_t pid) {
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
}

TEST(LastPlayList, WrittenAtExitAndPlayedAtTheNextStart) {
  ProgramHarness h;
  h.SetEnv("TUNEWRIGHT_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", h.rootPath() + "/out.wav");
  MakeLibrary(h.home, {12, 7});
  const std::string ini = h.home + "/Tunewright.ini";
  const std::string saved = h.home + "/LastPlayList.txt";
  WriteBytes(ini, "[Setup]\r\nPlayLastProg=1\r\n");
  // A line that is no key and the key of a tune that is gone are dropped when the program is read.
  WriteBytes(saved, "12\r\njunk\r\n7\r\n99\r\n12\r\n");

  pid_t pid = StartAndWaitForPlay(h, 1);
  EXPECT_EQ(h.Events("play").back().detail, "12");
  // The stored tune sounds: its pulse reaches the rendered audio.
  EXPECT_TRUE(testing::WaitUntil(
      [&] {
        const testing::RenderedAudio audio = testing::ReadWav(h.rootPath() + "/out.wav");
        return testing::Peak(audio, 0, static_cast<int64_t>(audio.level.size())) > 0.05f;
      },
      30000));
  End(h, pid);
  EXPECT_EQ(ReadBytes(saved), "12\r\n7\r\n12\r\n");

  pid = StartAndWaitForPlay(h, 2);
  EXPECT_EQ(h.Events("play").back().detail, "12");
  EXPECT_EQ(h.Events("play").back().pid, pid);
  End(h, pid);
  EXPECT_EQ(ReadBytes(saved), "12\r\n7\r\n12\r\n");

  // With the switch off, the next end leaves no saved program, and nothing played at the start.
  std::string settings = ReadBytes(ini);
  const size_t at = settings.find("PlayLastProg=1");
  ASSERT_NE(at, std::string::npos);
  settings.replace(at, 14, "PlayLastProg=0");
  WriteBytes(ini, settings);
  pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done", 3)) << h.Stderr(pid);
  End(h, pid);
  EXPECT_EQ(h.Events("play").size(), 2u);
  EXPECT_FALSE(FileExists(saved));
}

}  // namespace
}  // namespace tw
