/*
 * Checks the conversion between ticks and time in both directions, for divisions in ticks per
 * quarter and in SMPTE frames. Maps are either parsed from built song bytes through MapOf or
 * constructed directly from a division and a list of tempo changes. The last test leaves the built
 * songs and compares files on disk with a table of known lengths.
 */
#include "player/tempomap.h"

#include <gtest/gtest.h>

#include <fstream>

#include "player/mididuration.h"
#include "smf_builder.h"

namespace tw {
namespace {

using namespace tw::testing;

TempoMap MapOf(const std::string& bytes) {
  TMidiData data;
  data.LoadFromMemory(Data(bytes), bytes.size());
  return TempoMap::FromMidiData(data);
}

TEST(TempoMap, ConvertsTicksToMicrosecondsOverAllTracks) {
  // In the second case 960 ticks at 500,000 us per quarter take 1,000,000 us and the next 960 at
  // 250,000 take 500,000, together 1,500,000.
  struct Case {
    const char* name;
    TempoMap map;
    int64_t tick, us;
  } cases[] = {
      {"500,000 us per quarter until a tempo event", MapOf(Smf(0, 480, {NoteTrack(960)})), 960, 1000000},
      {"a change in another track counts",
       MapOf(Smf(1, 480, {NoteTrack(1920), Tempo(960, 250000) + EndOfTrack()})), 1920, 1500000},
      {"at one tick the later track wins",
       MapOf(Smf(1, 480, {NoteTrack(480, Tempo(0, 1000000)), Tempo(0, 250000) + EndOfTrack()})), 480, 250000},
      {"short tempo events are skipped", MapOf(Smf(0, 480, {NoteTrack(480, Meta(0, 0x51, Bytes({1, 2})))})),
       480, 500000},
      // Summing truncated segments would give 999,999.
      {"exact across changes", TempoMap(3, {{1, 1000000}, {2, 1000000}, {0, 1000000}}), 3, 1000000},
      {"SMPTE 25 fps x 40, tempo ignored", MapOf(Smf(0, 0xE728, {NoteTrack(480, Tempo(0, 1000000))})), 1000,
       1000000},
      {"SMPTE 29.97 fps x 100", TempoMap(0xE364, {}), 2997, 1000000},
      {"SMPTE 30 fps x 80", TempoMap(0xE250, {}), 2400, 1000000},
      {"negative ticks are the start", TempoMap(480, {}), -5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.map.TickToUs(c.tick), c.us);
    EXPECT_EQ(c.map.TickToMs(c.tick), c.us / 1000);
  }
}

TEST(TempoMap, TimeToTickIsTheInverse) {
  const TempoMap maps[] = {
      TempoMap(480, {{960, 250000}, {1000, 0}, {1200, 333333}, {5000, 1}}),  // a tempo of 0 stops time
      TempoMap(7, {{3, 16777215}}),
      TempoMap(0xE364, {}),
  };
  for (const TempoMap& map : maps) {
    for (int64_t tick = 0; tick < 6000; tick += 7) {
      const int64_t us = map.TickToUs(tick);
      // Ticks can share a time, so the way back may land later. In the first map time stands still
      // from tick 1000 to 1200: tick 1001 is at about 1,020,833 us, and that time leads back to
      // 1200.
      EXPECT_GE(map.UsToTick(us), tick);
      // The answer is the last tick at that time: the next one is later.
      EXPECT_LE(map.TickToUs(map.UsToTick(us)), us);
      EXPECT_GT(map.TickToUs(map.UsToTick(us) + 1), us);
    }
    EXPECT_EQ(map.UsToTick(-1), 0);
    // So many milliseconds do not fit in 64 bits as microseconds; the answer must stop at the
    // highest tick.
    EXPECT_EQ(map.MsToTick(INT64_MAX), TempoMap::kMaxTick);
  }
  EXPECT_EQ(TempoMap(480, {}).MsToTick(1500), 1440);
}

TEST(TempoMap, ADivisionWithoutTicksHasNoTime) {
  // 0xE700 is 25 frames per second with 0 ticks per frame, so either division would mean dividing
  // by zero.
  for (uint16_t division : {uint16_t{0}, uint16_t{0xE700}}) {
    const TempoMap map(division, {{10, 500000}});
    EXPECT_FALSE(map.HasTime());
    EXPECT_EQ(map.TickToUs(1000), 0);
    EXPECT_EQ(map.UsToTick(1000), 0);
  }
}

TEST(TempoMap, SongEndsAtTheLastEventOfAnyTrack) {
  TMidiData data;
  // The second track ends at 50 + 400 = 450, beyond the first at 100: the end-of-track event
  // counts, not just the notes.
  const std::string bytes = Smf(1, 96, {NoteTrack(100), NoteOn(0, 1) + NoteOff(50, 1) + EndOfTrack(400)});
  data.LoadFromMemory(Data(bytes), bytes.size());
  EXPECT_EQ(SongEndTick(data), 450);
}

// Generated songs against lengths computed once with python3-mido (data/mido_lengths.py): the tempo
// map must agree to the microsecond; where the duration estimate's own rules coincide with mido's
// (whole-millisecond tempos, all in the first track, set at tick 0) so must the estimate.
TEST(TempoMap, AgreesWithMidoOnGeneratedSongs) {
  const std::string folder = TW_SOURCE_DIR "/tests/player/data/";
  std::ifstream table(folder + "mido_lengths.txt");
  std::string name;
  int64_t midoUs = 0;
  int songs = 0;
  while (table >> name >> midoUs) {
    SCOPED_TRACE(name);
    ++songs;
    TMidiData data;
    data.SetFileName(folder + name);
    data.SetActive(true);
    EXPECT_NEAR(TempoMap::FromMidiData(data).TickToUs(SongEndTick(data)), midoUs, 2);
    if (name.starts_with("wholems")) {
      // The estimate is in whole seconds, so the table's microseconds are cut down to match.
      EXPECT_EQ(GetMidiDuration(folder + name), midoUs / 1000000);
    }
  }
  // Without the table the loop runs zero times and the test would pass having compared nothing.
  EXPECT_GT(songs, 0) << "the table of mido lengths is missing";
}

}  // namespace
}  // namespace tw
