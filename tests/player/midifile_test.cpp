/*
 * Feeds the MIDI reader hand-built byte strings and checks either the exact error it raises or the
 * events, ticks and blocks it stores. LoadError turns an exception into text, so good and bad
 * input can share one table; the tests that use real files set a name and switch the song active
 * instead. A load fills a TMidiData, whose tracks are then read by index. The last test builds
 * tracks directly, without the reader.
 */
#include "player/midifile.h"

#include <gtest/gtest.h>

#include "smf_builder.h"
#include "temp_dir.h"

namespace tw {
namespace {

using namespace tw::testing;

// The text of the error a load raises, or "" when it loads.
std::string LoadError(TMidiData& data, const std::string& bytes) {
  try {
    data.LoadFromMemory(Data(bytes), bytes.size());
    return "";
  } catch (const std::exception& e) {
    // The text is copied into the returned string, as the pointer from what() dies with the
    // exception.
    return e.what();
  }
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The limits are missed by one. Eight deltas of 0x0FFFFFFF make tick 2,147,483,640, and the end
// event's 8 more give 2,147,483,648, one past the largest signed 32-bit value. The long sysex has
// 65,535 filler bytes plus the closing 0xF7, so 65,536. The RIFF size of 16 covers RMID, LIST, its
// length and INFO at four bytes each, so the wrapper is consistent and lacks just the data chunk.
TEST(MidiReader, RefusesMalformedFilesWithTheirError) {
  const std::string note = NoteOn(0, 60);
  // The delta decodes to 1 * 128^4 = 268,435,456, one more than the 0x0FFFFFFF that the four bytes
  // allowed by the MIDI file format can carry.
  const std::string fiveByteDelta = Bytes({0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100});
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"not MThd", "MThx" + Be32(6) + Bytes({0, 0, 0, 0, 0, 96}), "Invalid MIDI file ID"},
      {"shorter than an id", "MTh", "Invalid MIDI file ID"},
      {"header length 5", "MThd" + Be32(5) + Bytes({0, 0, 0, 0, 0, 96}), "Invalid MIDI header size"},
      {"header length beyond the file", "MThd" + Be32(0xFFFFFFF0) + Bytes({0, 0, 0, 1, 0, 96}),
       "Invalid MIDI header size"},
      {"65,535 tracks announced, 2 present", Header(1, 65535, 96) + Track(EndOfTrack()) + Track(EndOfTrack()),
       "Too many tracks"},
      {"3 tracks announced, 2 present", Header(1, 3, 96) + Track(EndOfTrack()) + Track(EndOfTrack()),
       "Invalid track start ID"},
      {"other chunk where a track belongs", Header(0, 1, 96) + Chunk("XFIH", "") + Track(EndOfTrack()),
       "Invalid track start ID"},
      {"track longer than the file", Header(0, 1, 96) + "MTrk" + Be32(100) + EndOfTrack(),
       "Unexpected end of file"},
      {"data byte without running status", Smf(0, 96, {Bytes({0, 60, 100}) + EndOfTrack()}),
       "Error in Running Status"},
      {"open sysex not continued", Smf(0, 96, {Bytes({0, 0xF0, 2, 0x7E, 0x7F}) + note + EndOfTrack()}),
       "Error in Sysex"},
      {"empty sysex counts as open", Smf(0, 96, {Bytes({0, 0xF0, 0}) + note + EndOfTrack()}),
       "Error in Sysex"},
      {"padding after the end of track", Smf(0, 96, {note + EndOfTrack() + Bytes({0})}),
       "Unexpected end of track"},
      {"5-byte delta time", Smf(0, 96, {fiveByteDelta + EndOfTrack()}), "Invalid variable-length quantity"},
      {"5-byte meta length", Smf(0, 96, {Bytes({0, 0xFF, 1, 0x81, 0x80, 0x80, 0x80, 0}) + EndOfTrack()}),
       "Invalid variable-length quantity"},
      {"note cut by the chunk end", Smf(0, 96, {Bytes({0, 0x90, 60})}), "Event exceeds track chunk"},
      {"delta cut by the chunk end", Smf(0, 96, {note + Bytes({0x81})}), "Event exceeds track chunk"},
      {"meta data beyond the chunk", Smf(0, 96, {Bytes({0, 0xFF, 1, 20, 'a'})}), "Event exceeds track chunk"},
      {"ticks beyond 32 bits",
       Smf(0, 96, {Repeat(Vlq(0x0FFFFFFF) + Bytes({0x90, 60, 1}), 8) + EndOfTrack(8)}),
       "Tick count exceeds 32 bits"},
      {"sysex longer than 65,535 bytes",
       Smf(0, 96,
           {Bytes({0, 0xF0}) + Vlq(65536) + std::string(65535, '\x01') + Bytes({0xF7}) + EndOfTrack()}),
       "Event data too long"},
      {"RIFF MIDI without a data chunk", "RIFF" + Le32(16) + "RMID" + "LIST" + Le32(4) + "INFO",
       "Unable to descend into "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMidiData data;
    // LoadError returns a std::string, so this compares the text and not two pointers.
    EXPECT_EQ(LoadError(data, c.bytes), c.error);
    // A failed load leaves nothing behind.
    EXPECT_FALSE(data.Active());
    EXPECT_EQ(data.TrackCount(), 0);
    EXPECT_EQ(data.Tracks(0), nullptr);
    // 180 is what an object reports before it has loaded anything; the 96 from a row's header must
    // not remain.
    EXPECT_EQ(data.PPQN(), 180);
  }
}

// A header may be longer than its six standard bytes, and the surplus has to come back unchanged.
// The last row announces no tracks and still loads, so Active tells that a load succeeded, not
// that there is anything to play.
TEST(MidiReader, KeepsHeaderAndExtraBytes) {
  struct Case {
    std::string extra;
    int tracks;
  } cases[] = {{"", 1}, {Bytes({0xAB, 0xCD}), 1}, {"", 0}};
  for (const auto& c : cases) {
    std::string bytes = Header(1, c.tracks, 480, c.extra);
    if (c.tracks) bytes += Track(EndOfTrack());
    TMidiData data;
    ASSERT_EQ(LoadError(data, bytes), "");
    EXPECT_TRUE(data.Active());
    EXPECT_EQ(data.PPQN(), 480);
    EXPECT_EQ(data.Format(), 1);
    EXPECT_EQ(data.TrackCount(), c.tracks);
    EXPECT_EQ(data.Tracks(0) != nullptr, c.tracks == 1);
    EXPECT_EQ(std::string(data.ExtraHeader().begin(), data.ExtraHeader().end()), c.extra);
  }
}

// The bytes 5, 62, 80 carry no status and take 0x93 from the first note, across the text and the
// sysex. Ticks add up: 0 for the note, 10 for text and sysex, 10 + 5 = 15 for the second note. The
// seven events are note, text, sysex, note, two program changes and the end of track.
TEST(MidiReader, RunningStatusSurvivesMetaAndSysex) {
  const std::string events = NoteOn(0, 60, 100, 3) + Meta(10, 0x01, "hi") +
                             Bytes({0, 0xF0, 3, 0x7E, 0x7F, 0xF7}) + Bytes({5, 62, 80}) +
                             Bytes({0, 0xC3, 7}) + Bytes({0, 9}) + EndOfTrack();
  TMidiData data;
  ASSERT_EQ(LoadError(data, Smf(0, 96, {events})), "");
  const TMidiTrack& t = *data.Tracks(0);
  ASSERT_EQ(t.Count(), 7);
  const TMidiEventRec& text = t.Event(1);
  EXPECT_EQ(text.tick, 10);
  // The block of a meta event starts with its type byte, so the length is 3: 0x01, h and i.
  EXPECT_EQ(text.length, 3);
  // The hex escape ends at h because that is no hex digit; a text starting with a to f would be
  // swallowed by it.
  EXPECT_EQ(std::string(t.Block(text).begin(), t.Block(text).end()), "\x01hi");
  // A sysex block leaves out the 0xF0 and the length byte but keeps the closing 0xF7.
  EXPECT_EQ(std::string(t.Block(t.Event(2)).begin(), t.Block(t.Event(2)).end()), Bytes({0x7E, 0x7F, 0xF7}));
  const TMidiEventRec& second = t.Event(3);
  EXPECT_EQ(second.tick, 15);
  EXPECT_EQ(second.status, 0x93);
  EXPECT_EQ(second.data[0], 62);
  EXPECT_EQ(second.data[1], 80);
  // A channel message holds its bytes in data and has no block.
  EXPECT_EQ(second.length, 0);
  // A one-byte message under running status.
  EXPECT_EQ(t.Event(5).status, 0xC3);
  EXPECT_EQ(t.Event(5).data[0], 9);
  EXPECT_EQ(t.Event(5).data[1], 0);
}

// The note is the probe: after a sysex that is still open it would raise "Error in Sysex", as the
// table of malformed files shows.
TEST(MidiReader, SysexBlocksCloseOnlyWithF7) {
  const std::string note = NoteOn(0, 60);
  const std::string cases[] = {
      Bytes({0, 0xF0, 3, 0x7E, 0x7F, 0xF7}) + note,                              // closed at once
      Bytes({0, 0xF0, 2, 0x7E, 0x7F}) + Bytes({0, 0xF7, 2, 0x09, 0xF7}) + note,  // continued, then closed
      Bytes({0, 0xF0, 0}) + Bytes({0, 0xF7, 1, 0xF7}) + note,                    // empty, then closed
  };
  for (const auto& events : cases) {
    TMidiData data;
    EXPECT_EQ(LoadError(data, Smf(0, 96, {events + EndOfTrack()})), "");
  }
}

TEST(MidiReader, AddsTheMissingEndOfTrack) {
  TMidiData data;
  // The first track is a chunk of length zero, so the end event added at tick 0 is all it holds.
  ASSERT_EQ(LoadError(data, Smf(1, 96, {"", NoteOn(0, 60) + NoteOff(960, 60)})), "");
  const TMidiTrack& empty = *data.Tracks(0);
  ASSERT_EQ(empty.Count(), 1);
  EXPECT_EQ(empty.Event(0).tick, 0);
  EXPECT_EQ(empty.Block(empty.Event(0))[0], 0x2F);
  // Inserted after the events of its tick except the track's last, which keeps its place.
  const TMidiTrack& notes = *data.Tracks(1);
  ASSERT_EQ(notes.Count(), 3);
  EXPECT_EQ(notes.Event(1).status, 0xFF);
  EXPECT_EQ(notes.Event(1).tick, 960);
  EXPECT_EQ(notes.Event(2).status, 0x80);
}

// The capacity includes the end of track. The first row has 1 + (cap - 2) + 1 = cap events and
// fits; the second has one more.
TEST(MidiReader, HoldsAtMostTheTrackCapacity) {
  const size_t cap = TMidiTrack::kMaxEvents;
  const std::string first = Bytes({0, 0xC0, 5});
  const std::string more = Bytes({0, 5});
  struct Case {
    std::string events;
    const char* error;
  } cases[] = {
      {first + Repeat(more, cap - 2) + EndOfTrack(), ""},
      {first + Repeat(more, cap - 1) + EndOfTrack(), "Size exceeds capacity"},
      {first + Repeat(more, cap - 1), "Size exceeds capacity"},  // full, and the end event must be added
  };
  for (const auto& c : cases) {
    TMidiData data;
    EXPECT_EQ(LoadError(data, Smf(0, 96, {c.events})), c.error);
    // An empty error marks the row that loads. After a refused load Tracks(0) is null and must not
    // be dereferenced.
    if (!*c.error) {
      EXPECT_EQ(data.Tracks(0)->Count(), int(cap));
    }
  }
}

TEST(MidiReader, EveryCutOfAValidFileFailsCleanly) {
  const std::string smf =
      Smf(1, 480,
          {Tempo(0, 500000) + TimeSig(0, 3, 2) + Meta(0, 0x03, "Conductor") + EndOfTrack(960),
           Bytes({0, 0xF0, 5, 0x7E, 0x7F, 9, 1, 0xF7}) + NoteOn(0, 60) + Bytes({0x83, 0x60, 60, 0}) +
               Bytes({0, 0xE0, 0, 0x40}) + NoteOff(200, 60) + EndOfTrack()});
  for (const std::string& full : {smf, Rmid(smf)}) {
    // One object takes the full file and then the cuts, so a failure also has to cope with what
    // earlier loads left in it.
    TMidiData data;
    ASSERT_EQ(LoadError(data, full), "");
    // Stops short of the full size, which does load. At cut 0 the vector is empty and its data()
    // may be null, and that too must end in an exception.
    for (size_t cut = 0; cut < full.size(); ++cut) {
      // A private copy, so that the sanitizers see any read past the cut.
      std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_THROW(data.LoadFromMemory(prefix.data(), prefix.size()), std::exception) << "cut at " << cut;
    }
  }
}

TEST(MidiReader, ContentNotExtensionChoosesTheFormat) {
  TempDir dir;
  const std::string smf = Smf(0, 96, {NoteTrack(96)});
  const std::pair<const char*, std::string> files[] = {
      {"plain.rmi", smf}, {"wrapped.mid", Rmid(smf)}, {"wrapped.RMI", Rmid(smf)}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    WriteBytes(dir.file(name), bytes);
    TMidiData data;
    data.SetFileName(dir.file(name));
    // Switching active is what reads the file, so the name has to be set first.
    data.SetActive(true);
    EXPECT_TRUE(data.Active());
    EXPECT_EQ(data.Tracks(0)->Count(), 3);
  }
}

// One object passes through its states in order: new, empty song, loaded file, cleared, failed
// open. PPQN going from 180 to 480 and back shows that the file was read and then dropped.
TEST(MidiReader, ActiveLoadsClearsOrStartsAnEmptySong) {
  TMidiData data;
  EXPECT_FALSE(data.Active());
  EXPECT_EQ(data.Format(), 1);
  EXPECT_EQ(data.PPQN(), 180);
  data.SetActive(true);  // no file name: an empty song
  EXPECT_TRUE(data.Active());
  EXPECT_EQ(data.TrackCount(), 0);

  TempDir dir;
  WriteBytes(dir.file("a.mid"), Smf(0, 480, {NoteTrack(96)}));
  data.SetActive(false);
  data.SetFileName(dir.file("a.mid"));
  data.SetActive(true);
  EXPECT_EQ(data.PPQN(), 480);
  data.SetActive(false);
  EXPECT_EQ(data.PPQN(), 180);
  EXPECT_EQ(data.Tracks(0), nullptr);

  data.SetFileName(dir.file("missing.mid"));
  try {
    data.SetActive(true);
    // The check sits in the handler, so without this line a load that succeeds would go unnoticed.
    FAIL() << "a missing file loaded";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to open " + dir.file("missing.mid"));
  }
  EXPECT_FALSE(data.Active());
}

// The end event starts at tick 0, is pushed to 10 by the first insert and to 50 by the fourth.
// Note 64 then goes in behind 61 but ahead of 63.
TEST(MidiTrack, InsertsAfterEqualTicksAndKeepsTheLastEventLast) {
  TMidiTrack track;
  track.AddMetaEvent(0, 0x2F, {});
  track.InsertEvent(10, 0x90, 60, 1);  // the end of track moves up to 10 and stays last
  track.InsertEvent(10, 0x90, 61, 1);
  track.InsertEvent(0, 0x90, 62, 1);  // at the front
  track.InsertEvent(50, 0x90, 63, 1);
  track.InsertEvent(10, 0x90, 64, 1);  // after the other tick-10 events
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < track.Count(); ++i) got.emplace_back(track.Event(i).tick, track.Event(i).data[0]);
  EXPECT_EQ(got,
            (std::vector<std::pair<int, int>>{{0, 62}, {10, 60}, {10, 61}, {10, 64}, {50, 63}, {50, 0}}));
  // Among equal ticks the last index is given, here 3 of 1 to 3. Without an exact match it is the
  // next later event, 63 at index 4, and past the last tick -1.
  EXPECT_EQ(track.FindTick(10), 3);
  EXPECT_EQ(track.FindTick(15), 4);
  EXPECT_EQ(track.FindTick(51), -1);
  EXPECT_THROW(track.Event(track.Count()), std::out_of_range);

  TMidiTrack open;  // no end-of-track event last: nothing can go after the last tick
  // The first insert into an empty track is accepted and makes this note the last event.
  open.InsertEvent(10, 0x90, 60, 1);
  try {
    open.InsertEvent(11, 0x90, 60, 1);
    FAIL();
  } catch (const EMidiData& e) {
    EXPECT_STREQ(e.what(), "System error inserting event");
  }
  try {
    open.Event(-1);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Invalid event no");
  }
}

}  // namespace
}  // namespace tw
