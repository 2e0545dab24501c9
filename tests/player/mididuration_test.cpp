/*
 * Checks song lengths, positions and file kinds on small MIDI files built in memory.
 * GetMidiDuration gives whole seconds straight from bytes or a file, while TMidiPosition walks
 * loaded TMidiData and tells milliseconds, bar, beat and tick. Expected values follow from ticks
 * per quarter note and tempo, with 600 ms per quarter where no tempo is set.
 */
#include "player/mididuration.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "player/midiposition.h"
#include "smf_builder.h"
#include "temp_dir.h"

namespace tw {
namespace {

using namespace tw::testing;

// A note that lasts `ticks`, which may exceed what one delta time holds.
std::string LongNote(int64_t ticks) {
  std::string events = NoteOn(0, 60);
  // A delta time holds at most 0x0FFFFFFF ticks, so a longer span is split over extra note-offs
  // that only carry time. 2,000,000,000 ticks take seven full steps and a rest of 120,951,815.
  for (; ticks > 0x0FFFFFFF; ticks -= 0x0FFFFFFF) events += NoteOff(0x0FFFFFFF, 60);
  return events + NoteOff(uint32_t(ticks), 60) + EndOfTrack();
}

// `ticks` at 500 ms per quarter note, then as many at 250.
std::string MidSongChange(uint32_t ticks) {
  // Delta times count from the previous event, so the note-off falls at twice `ticks`. With 4,800
  // ticks at 480 per quarter that is 10 x 500 + 10 x 250 = 7,500 ms.
  return Tempo(0, 500000) + NoteOn(0, 60) + Tempo(ticks, 250000) + NoteOff(ticks, 60) + EndOfTrack();
}

TEST(MidiDuration, FollowsTheFirstTracksTempoToTheLastChannelMessage) {
  // 9,600 ticks at 480 per quarter are 20 quarters, and at 600 ms each 12 seconds. At 468 ms, 128
  // quarters give 59,904 ms and so 59 seconds, where the unrounded tempo would give 60. In the
  // overflow row, 10,000,000 ticks x 600 no longer fits 32 bits before the division by 96. A
  // result of 0 means the file loads but its timing is unusable; -1 means it cannot be loaded or
  // its ticks pass the signed 32-bit range.
  struct Case {
    const char* name;
    std::string bytes;
    int seconds;
  } cases[] = {
      {"no tempo event: 600 ms per quarter", Smf(0, 480, {NoteTrack(9600)}), 12},
      {"500,000 us per quarter", Smf(0, 480, {NoteTrack(9600, Tempo(0, 500000))}), 10},
      {"tempo in whole ms: 468,750 us counts 468", Smf(0, 480, {NoteTrack(480 * 128, Tempo(0, 468750))}), 59},
      {"tempo change mid-song", Smf(0, 480, {MidSongChange(4800)}), 7},
      {"tempo of another track ignored", Smf(1, 480, {NoteTrack(9600), Tempo(0, 250000) + EndOfTrack()}), 12},
      {"trailing meta events ignored",
       Smf(0, 480, {NoteOn(0, 60) + NoteOff(9600, 60) + Meta(48000, 1, "fade") + EndOfTrack(4800)}), 12},
      {"meta-only track counts its first event",
       Smf(1, 480, {NoteTrack(960), Meta(19200, 3, "x") + EndOfTrack(4800)}), 24},
      {"59,999 ms truncates to 59", Smf(0, 600, {NoteTrack(59999)}), 59},
      {"no 32-bit overflow", Smf(0, 96, {NoteTrack(10000000)}), 62500},
      {"ticks near the 32-bit limit", Smf(0, 1, {LongNote(2000000000)}), 1200000000},
      {"SMPTE 25 fps x 40: 1,000 ticks a second, tempo ignored",
       Smf(0, 0xE728, {NoteTrack(5000, Tempo(0, 250000))}), 5},
      {"SMPTE 29.97 fps x 100", Smf(0, 0xE364, {NoteTrack(29970 * 2)}), 20},
      {"numerator 0", Smf(0, 480, {NoteTrack(9600, TimeSig(0, 0, 2))}), 0},
      {"denominator power 40", Smf(0, 480, {NoteTrack(9600, TimeSig(0, 4, 40))}), 0},
      {"division 0", Smf(0, 0, {NoteTrack(9600)}), 0},
      {"SMPTE with 0 ticks per frame", Smf(0, 0xE700, {NoteTrack(9600)}), 0},
      {"unreadable", "MThd" + Be32(2), -1},
      {"ticks beyond 32 bits", Smf(0, 96, {LongNote(int64_t{1} << 31)}), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetMidiDuration(Data(c.bytes), c.bytes.size()), c.seconds);
  }
}

TEST(MidiDuration, TimesAreExactMilliseconds) {
  // The tempo is cut to whole milliseconds here too: 20 quarters at 468 make 9,360 ms, not 9,375.
  // At 29.97 frames of 100 ticks, 2,997 ticks are one second.
  struct Case {
    std::string bytes;
    int64_t ms;
  } cases[] = {
      {Smf(0, 480, {MidSongChange(960)}), 1500},
      {Smf(0, 480, {NoteTrack(9600, Tempo(0, 468750))}), 9360},
      {Smf(0, 0xE364, {NoteTrack(2997)}), 1000},
  };
  for (const auto& c : cases) {
    TMidiData data;
    data.LoadFromMemory(Data(c.bytes), c.bytes.size());
    TMidiPosition position;
    position.SetMidiData(&data);
    EXPECT_EQ(position.GetDurationMs(), c.ms);
  }
}

TEST(MidiPosition, TellsBarBeatAndTickAndKeepsItsPlace) {
  const int q = 480;
  // Bars and beats count from 0, and the beat's length follows the denominator. In 6/8 a beat is
  // 240 ticks and a bar 1,440, so tick 2,170 is bar 1 with 730 left: beat 3, tick 10. In the last
  // row the signature changes halfway through the second 4/4 bar, which counts as whole, so the
  // three quarters after it reach bar 3; those 6 extra quarters add 3,600 ms.
  struct Case {
    const char* name;
    std::string before;
    int32_t target;
    int64_t bar, beat, tickInBeat, durationMs;
  } cases[] = {
      {"4/4 by default", "", q * 9 + 7, 2, 1, 7, 24000},
      {"3/4", TimeSig(0, 3, 2), q * 7 + 100, 2, 1, 100, 24000},
      {"6/8: eighth-note beats", TimeSig(0, 6, 3), q * 4 + 250, 1, 3, 10, 24000},
      {"2/2: half-note beats", TimeSig(0, 2, 1), q * 5, 1, 0, q, 24000},
      {"a begun bar counts whole", TimeSig(q * 6, 3, 2), q * 9, 3, 0, 0, 24000 + 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Smf(0, q, {NoteTrack(q * 40, c.before)});
    TMidiData data;
    data.LoadFromMemory(Data(bytes), bytes.size());
    TMidiPosition position;
    position.SetMidiData(&data);
    position.SetTick(c.target);
    EXPECT_EQ(position.Bar(), c.bar);
    EXPECT_EQ(position.Beat(), c.beat);
    EXPECT_EQ(position.TickInBeat(), c.tickInBeat);
    // The duration walks to the end and back; a backward seek starts again from the top.
    EXPECT_EQ(position.GetDurationMs(), c.durationMs);
    // Asking for the duration must not move the position, although it walks the whole song.
    EXPECT_EQ(position.Tick(), c.target);
    EXPECT_EQ(position.Bar(), c.bar);
    position.SetTick(0);
    EXPECT_EQ(position.TimeMs(), 0);
    EXPECT_EQ(position.Bar(), 0);
  }
}

TEST(MidiFileKind, ReadsOnlyTheFirstBytes) {
  TempDir dir;
  WriteBytes(dir.file("three"), "MTh");
  WriteBytes(dir.file("empty"), "");
  WriteBytes(dir.file("text.mid"), "hello world\n");
  WriteBytes(dir.file("wave.rmi"), "RIFF" + Le32(4) + "WAVE");
  WriteBytes(dir.file("song.mid"), Smf(0, 96, {NoteTrack(96)}));
  // 1 is a MIDI file, 2 a RIFF file whatever its form, 0 other content, and -1 a path with too few
  // bytes or nothing to read. The extension plays no part.
  struct Case {
    std::string path;
    int kind;
    int64_t size;
  } cases[] = {
      {dir.file("three"), -1, 3},
      {dir.file("empty"), -1, 0},
      {dir.file("missing"), -1, 0},
      {dir.path(), -1, 0},
      {dir.file("text.mid"), 0, 12},
      {dir.file("wave.rmi"), 2, 12},
      {dir.file("song.mid"), 1, int64_t(std::filesystem::file_size(dir.file("song.mid")))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A value no case expects, so the size must be set even when the kind is -1.
    int64_t size = -7;
    EXPECT_EQ(GetMidiFileKind(c.path, size), c.kind);
    EXPECT_EQ(size, c.size);
  }
}

TEST(MidiDuration, ReadsFilesByContent) {
  TempDir dir;
  const std::string smf = Smf(0, 480, {NoteTrack(9600)});
  // The extensions are swapped on purpose: the plain file is named RMI and the RIFF one mid. The
  // third file lacks its last byte, so its track is shorter than declared and loading fails.
  WriteBytes(dir.file("plain.RMI"), smf);
  WriteBytes(dir.file("riff.mid"), Rmid(smf));
  WriteBytes(dir.file("bad.mid"), smf.substr(0, smf.size() - 1));
  EXPECT_EQ(GetMidiDuration(dir.file("plain.RMI")), 12);
  EXPECT_EQ(GetMidiDuration(dir.file("riff.mid")), 12);
  EXPECT_EQ(GetMidiDuration(dir.file("bad.mid")), -1);
  EXPECT_EQ(GetMidiDuration(dir.file("missing.mid")), -1);
}

}  // namespace
}  // namespace tw
