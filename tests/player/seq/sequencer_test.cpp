// The parts of the system sequencer that need no rendering: finding the SoundFont, unwrapping RIFF
// MIDI files, and what happens without a SoundFont or without an ALSA sequencer.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sequencer/fluidsequencer.h"
#include "platform/sequencer/soundfont.h"
#include "player/mymidi.h"
#include "player/songimage.h"
#include "songs.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// Exercises SoundFont lookup, RIFF unwrapping, and a player whose sequencer lacks its SoundFont or
// ALSA. The first two feed small made-up files and byte strings to free functions. The fixture
// puts a real FluidSequencer inside a TMyMidi and keeps a raw pointer to it, so a test can
// question both layers.
TEST(SoundFontSearch, PrefersTheOverrideThenTheDefaultThenTheFirstByName) {
  TempDir dir;
  const std::string user = dir.file("user"), system = dir.file("system"), empty = dir.file("empty");
  for (const auto& f : {user, system, empty}) std::filesystem::create_directory(f);
  WriteBytes(user + "/Zeta.SF2", "x");
  WriteBytes(user + "/beta.sf3", "x");
  WriteBytes(user + "/alpha.txt", "x");
  std::filesystem::create_directory(user + "/aaa.sf2");  // a folder, not a SoundFont

  // Upper-case Z sorts before lower-case b in byte order, and the extension matches in either
  // case; the text file, the folder and the empty directory are passed over.
  EXPECT_EQ(FindSoundFont("", {empty, user, system}), user + "/Zeta.SF2") << "first by name";
  WriteBytes(system + "/default-GM.sf3", "x");
  // A default in a later directory beats another SoundFont in an earlier one.
  EXPECT_EQ(FindSoundFont("", {empty, user, system}), system + "/default-GM.sf3");
  EXPECT_EQ(FindSoundFont("/nowhere/mine.sf2", {user, system}), "/nowhere/mine.sf2") << "reported, not passed over";
  EXPECT_EQ(FindSoundFont("", {empty, dir.file("missing")}), "");
}

TEST(RiffMidi, UnwrapsTheDataChunk) {
  const std::string smf = testing::Smf(0, 96, {testing::NoteTrack(96, testing::Meta(0, 0x01, "x"))});
  ASSERT_EQ(smf.size() % 2, 1u) << "an odd length, padded inside RIFF";
  const std::string riff = testing::RiffMidi(smf);
  struct Case {
    const char* name;
    std::string image;
    std::string smf;
  };
  // Chunks are padded to even length: the three bytes of "fmt " occupy four, and a reader skipping
  // only three would miss the data chunk. In the oversized case the song starts at byte 20, after
  // 12 bytes of RIFF header and 8 of chunk header. The cut at 16 leaves a chunk name without its
  // size.
  const std::vector<Case> cases = {
      {"plain file", smf, smf},
      {"little-endian sizes, a chunk after it", riff, smf},
      {"a chunk before it", "RIFF" + testing::Le32(0) + "RMID" + "fmt " + testing::Le32(3) + "abc" + std::string(1, '\0') +
                                "data" + testing::Le32(uint32_t(smf.size())) + smf,
       smf},
      {"size past the end: to the end", testing::Rmid(smf), testing::Rmid(smf).substr(20)},
      {"no data chunk", "RIFF" + testing::Le32(4) + "RMID", ""},
      {"cut inside the chunk list", riff.substr(0, 16), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(UnwrapRiffMidi(c.image)), c.smf) << c.name;
}

class SequencerWithout : public ::testing::Test {
 protected:
  // The raw pointer is taken before the move and is valid only while the returned player lives.
  std::unique_ptr<TMyMidi> MakePlayer(FluidSequencerOptions options) {
    options.audioFile = dir_.file("out.wav");
    auto fluid = std::make_unique<FluidSequencer>(std::move(options));
    fluid_ = fluid.get();
    auto midi = std::make_unique<TMyMidi>(std::move(fluid));
    midi->MidiFile = dir_.file("song.mid");
    WriteBytes(midi->MidiFile, testing::DensePulseSong());
    return midi;
  }
  TempDir dir_;
  FluidSequencer* fluid_ = nullptr;
};

TEST_F(SequencerWithout, ASoundFontSaysSoWhenPlayingStarts) {
  FluidSequencerOptions options;
  options.soundFont = dir_.file("gone.sf2");
  auto midi = MakePlayer(options);
  EXPECT_EQ(fluid_->WaitReady(), kSeqNoSoundFont);
  // Opening succeeds without a SoundFont; the error surfaces only when playing starts.
  ASSERT_EQ(midi->Open(), 0);
  try {
    midi->PlayFromStart();
    FAIL() << "played without a SoundFont";
  } catch (const EMidiPlayer& e) {
    EXPECT_EQ(e.Code(), kSeqNoSoundFont);
    EXPECT_NE(std::string(e.what()).find("TUNEWRIGHT_SOUNDFONT"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(options.soundFont), std::string::npos) << e.what();
  }
  EXPECT_EQ(midi->GetMode(), mpsStopped);
}

TEST_F(SequencerWithout, AnAlsaSequencerOffersOnlyTheBuiltInSynthesizer) {
  FluidSequencerOptions options;
  options.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  options.alsaSequencer = "tw-no-such-sequencer";
  auto midi = MakePlayer(options);
  // Starts non-empty to show that the list is cleared, and that finding no ports still counts as
  // success.
  std::vector<std::string> ports = {"stale"};
  EXPECT_TRUE(midi->GetOutPorts(&ports));
  EXPECT_TRUE(ports.empty());
  int id = 0;
  EXPECT_EQ(fluid_->Open(MakeSongImage(testing::DensePulseSong()), 0, id), kSeqBadPort);

  // The sequencer itself refuses port 0, but the player falls back to -1 and opens the song
  // anyway.
  midi->OutPort = 0;
  ASSERT_EQ(midi->Open(), 0) << midi->LastError();
  EXPECT_EQ(midi->OutPort, -1);
  EXPECT_NO_THROW(midi->PlayFromStart());
  EXPECT_EQ(midi->GetMode(), mpsPlaying);
}

}  // namespace
}  // namespace tw
