/*
 * Parses a Standard MIDI File, bare or inside a RIFF file, into tracks of fixed-size event
 * records. LoadFromFile reads the bytes and passes them to LoadFromMemory, which finds the MIDI
 * data and calls ReadSmf; that checks the header and gives each track chunk to Parse of a new
 * TMidiTrack. Sysex and meta data lie together in the track's blocks_, and the event keeps just an
 * offset and a length. Malformed input throws, and LoadFromMemory then clears the object, so a
 * load either succeeds whole or leaves it empty and inactive.
 */
#include "player/midifile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/bytes.h"
#include "platform/fileio.h"

namespace tw {

namespace {

constexpr char kErrFileId[] = "Invalid MIDI file ID";
constexpr char kErrHeaderSize[] = "Invalid MIDI header size";
constexpr char kErrTrackId[] = "Invalid track start ID";
constexpr char kErrRunningStatus[] = "Error in Running Status";
constexpr char kErrSysex[] = "Error in Sysex";
constexpr char kErrAfterEnd[] = "Unexpected end of track";
constexpr char kErrInsert[] = "System error inserting event";
constexpr char kErrCapacity[] = "Size exceeds capacity";
constexpr char kErrEventNo[] = "Invalid event no";
constexpr char kErrDescend[] = "Unable to descend into ";
// Texts of our own, for damaged input that has no message of the Windows version.
constexpr char kErrVarLen[] = "Invalid variable-length quantity";
constexpr char kErrTruncatedEvent[] = "Event exceeds track chunk";
constexpr char kErrTickOverflow[] = "Tick count exceeds 32 bits";
constexpr char kErrTooManyTracks[] = "Too many tracks";
constexpr char kErrBlockTooLong[] = "Event data too long";
constexpr char kErrFileEnd[] = "Unexpected end of file";

constexpr uint16_t kDefaultFormat = 1;
constexpr uint16_t kDefaultDivision = 180;
// The length of an event's block is stored as uint16_t, so a longer block would be cut short by
// the cast.
constexpr size_t kMaxBlock = 0xFFFF;

// A null p is no match, so callers can pass the result of ByteReader::bytes without testing it
// first.
bool HasId(const uint8_t* p, const char (&id)[5]) {
  return p && std::memcmp(p, id, 4) == 0;
}

// The "data" chunk of a RIFF MIDI file: the first chunk after the form type of the leading RIFF chunk
// that is named "data", searched to the end of the file as the multimedia file functions did; the
// Standard MIDI File inside runs from its start to the end of the file.
std::span<const uint8_t> FindRiffMidiData(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  r.skip(12);  // "RIFF", size, form type
  while (r.ok() && r.remaining() >= 8) {
    const uint8_t* id = r.bytes(4);
    const uint32_t chunkSize = r.u32le();
    if (HasId(id, "data")) return {data + r.offset(), size - r.offset()};
    // Chunks are padded to an even length, so a size of 5 moves on by 6 bytes. The 64-bit sum
    // keeps 0xFFFFFFFF + 1 from wrapping to 0.
    const uint64_t padded = uint64_t{chunkSize} + (chunkSize & 1u);
    if (padded > r.remaining()) break;
    r.skip(static_cast<size_t>(padded));
  }
  throw std::runtime_error(kErrDescend);
}

bool IsRiffMidi(const uint8_t* data, size_t size) {
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0;
}

// Kept out of line so that the byte reads of the event loop stay small enough to inline.
[[noreturn, gnu::cold, gnu::noinline]] void Fail(const char* text) {
  throw EMidiData(text);
}

inline uint32_t VarLen(ByteReader& r) {
  const uint32_t v = r.varlen();
  // With four or more bytes left the quantity itself is reported as malformed; with fewer, the
  // event is reported as cut off by the end of the chunk.
  if (!r.ok()) Fail(r.remaining() >= 4 ? kErrVarLen : kErrTruncatedEvent);
  return v;
}

inline uint8_t NextByte(ByteReader& r) {
  if (r.atEnd()) Fail(kErrTruncatedEvent);
  return r.u8();
}

inline const uint8_t* Take(ByteReader& r, uint32_t n) {
  const uint8_t* p = r.bytes(n);
  // A null pointer is accepted for n of 0, because an empty sysex or meta block is allowed.
  if (!p && n != 0) Fail(kErrTruncatedEvent);
  return p;
}

}  // namespace

// ---- TMidiTrack ----

const TMidiEventRec& TMidiTrack::Event(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range(kErrEventNo);
  return events_[static_cast<size_t>(index)];
}

// The span points into blocks_, so it holds only until the track stores another block or is parsed
// again. Events of other kinds give an empty span.
std::span<const uint8_t> TMidiTrack::Block(const TMidiEventRec& event) const {
  if (event.status != midi::kSysEx && event.status != midi::kSysExContinue && event.status != midi::kMeta)
    return {};
  return {blocks_.data() + event.block, event.length};
}

// The first byte of a meta block is its type and the rest its data. type and data are left
// unchanged when the result is false.
bool TMidiTrack::Meta(const TMidiEventRec& event, uint8_t& type, std::span<const uint8_t>& data) const {
  if (event.status != midi::kMeta || event.length == 0) return false;
  const std::span<const uint8_t> block = Block(event);
  type = block[0];
  data = block.subspan(1);
  return true;
}

// Returns the offset of the stored bytes, which must fit the 32 bits an event keeps. bytes must
// not be a view of this same track's blocks_, since a vector cannot insert a range of itself.
uint32_t TMidiTrack::StoreBlock(std::span<const uint8_t> bytes) {
  if (blocks_.size() + bytes.size() > std::numeric_limits<uint32_t>::max())
    throw EVirtualMemory(kErrCapacity);
  const auto at = static_cast<uint32_t>(blocks_.size());
  blocks_.insert(blocks_.end(), bytes.begin(), bytes.end());
  return at;
}

// A failed parse leaves the track empty rather than half filled, and the exception goes on to the
// caller.
void TMidiTrack::Parse(const uint8_t* data, size_t size) {
  events_.clear();
  blocks_.clear();
  try {
    ParseEvents(data, size);
  } catch (...) {
    events_.clear();
    blocks_.clear();
    throw;
  }
}

// One pass validates and stores. Events beyond the capacity are still validated, so that a malformed
// track reports its fault rather than its size, but no longer stored.
void TMidiTrack::ParseEvents(const uint8_t* data, size_t size) {
  // A running-status event takes 2 bytes at least.
  events_.reserve(std::min(size / 2 + 1, kMaxEvents + 1));
  ByteReader r(data, size);
  // No running status yet. Only channel events set it, and sysex and meta events leave it in
  // force.
  int running = -1;
  bool sysexOpen = false;
  bool endSeen = false;
  int64_t tick = 0;
  size_t count = 0;
  while (!r.atEnd()) {
    if (endSeen) Fail(kErrAfterEnd);
    tick += VarLen(r);
    // Tested after each addition. tick has 64 bits, so the sum cannot wrap before the test sees
    // it.
    if (tick > std::numeric_limits<int32_t>::max()) Fail(kErrTickOverflow);
    const uint8_t b = NextByte(r);
    // A sysex block that does not end in the continuation byte is unfinished, and the next event
    // must carry it on.
    if (sysexOpen && b != midi::kSysExContinue) Fail(kErrSysex);
    const bool statusRead = (b & 0x80) != 0;
    if (!statusRead && running < 0) Fail(kErrRunningStatus);
    TMidiEventRec ev;
    ev.tick = static_cast<int32_t>(tick);
    ev.status = statusRead ? b : static_cast<uint8_t>(running);
    const bool store = ++count <= kMaxEvents;
    // Channel events. In the bytes 00 90 3C 40 10 3E 40 the first event is status 90 with data 3C
    // 40 at tick 0; at tick 16 the byte 3E has no high bit, so it is already the first data byte
    // of another status 90, and 40 is the second.
    if (ev.status < 0xF0) {
      if (statusRead) {
        ev.data[0] = NextByte(r);
        running = ev.status;
      } else {
        ev.data[0] = b;
      }
      if (MidiDataBytes[ev.status >> 4] == 2) ev.data[1] = NextByte(r);
    } else if (ev.status == midi::kSysEx || ev.status == midi::kSysExContinue) {
      const uint32_t len = VarLen(r);
      const uint8_t* bytes = Take(r, len);
      if (len > kMaxBlock) throw EMidiData(kErrBlockTooLong);
      // The last byte before the next event: for an empty block that ends its length, never F7.
      sysexOpen = len == 0 || bytes[len - 1] != midi::kSysExContinue;
      ev.length = static_cast<uint16_t>(len);
      if (store) ev.block = StoreBlock({bytes, len});
    } else if (ev.status == midi::kMeta) {
      const uint8_t type = NextByte(r);
      const uint32_t len = VarLen(r);
      const uint8_t* bytes = Take(r, len);
      // One less than for sysex, because the type byte is stored in the same block and counted in
      // length.
      if (len > kMaxBlock - 1) throw EMidiData(kErrBlockTooLong);
      endSeen = type == midi::kMetaEndOfTrack;
      ev.length = static_cast<uint16_t>(len + 1);
      if (store) {
        // The two calls append back to back, so the offset of the first covers type and data as
        // one block.
        ev.block = StoreBlock({&type, 1});
        StoreBlock({bytes, len});
      }
    }
    if (store) events_.push_back(ev);
  }
  // Thrown only now, after the whole track has passed the checks.
  if (count > kMaxEvents) throw EVirtualMemory(kErrCapacity);
  if (!endSeen) AddMetaEvent(static_cast<int32_t>(tick), midi::kMetaEndOfTrack, {});
}

// Needs events in tick order. Gives the last event at exactly this tick, else the first later one,
// else -1. With ticks 0, 10, 10, 20, a search for 10 gives index 2, for 15 index 3 and for 21
// gives -1.
int TMidiTrack::FindTick(int32_t tick) const {
  const auto byTick = [](const TMidiEventRec& e, int32_t t) { return e.tick < t; };
  const auto first = std::lower_bound(events_.begin(), events_.end(), tick, byTick);
  if (first == events_.end()) return -1;
  if (first->tick != tick) return static_cast<int>(first - events_.begin());
  const auto after = std::upper_bound(first, events_.end(), tick,
                                      [](int32_t t, const TMidiEventRec& e) { return t < e.tick; });
  return static_cast<int>(after - events_.begin()) - 1;
}

void TMidiTrack::InsertEvent(int32_t tick, uint8_t status, uint8_t data1, uint8_t data2,
                             std::span<const uint8_t> block) {
  if (block.size() > kMaxBlock) throw EMidiData(kErrBlockTooLong);
  // A closing end-of-track event earlier than the new tick is moved out to it. Otherwise FindTick
  // would find no event at or after tick, and the insertion would throw.
  if (!events_.empty()) {
    TMidiEventRec& last = events_.back();
    uint8_t type = 0;
    std::span<const uint8_t> unused;
    if (Meta(last, type, unused) && type == midi::kMetaEndOfTrack && last.tick < tick) last.tick = tick;
  }
  if (events_.size() >= kMaxEvents) throw EVirtualMemory(kErrCapacity);
  size_t at = 0;
  if (!events_.empty()) {
    const int found = FindTick(tick);
    if (found < 0) throw EMidiData(kErrInsert);
    at = static_cast<size_t>(found);
    if (events_[at].tick == tick && at + 1 != events_.size()) ++at;
  }
  TMidiEventRec ev;
  ev.tick = tick;
  ev.status = status;
  ev.data[0] = data1;
  ev.data[1] = data2;
  ev.length = static_cast<uint16_t>(block.size());
  ev.block = StoreBlock(block);
  events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(at), ev);
}

// The type byte goes in front of the data, the layout Meta reads back; data may therefore hold one
// byte less than kMaxBlock.
void TMidiTrack::AddMetaEvent(int32_t tick, uint8_t metaType, std::span<const uint8_t> data) {
  std::vector<uint8_t> block;
  block.reserve(data.size() + 1);
  block.push_back(metaType);
  block.insert(block.end(), data.begin(), data.end());
  InsertEvent(tick, midi::kMeta, 0, 0, block);
}

// ---- TMidiData ----

TMidiData::TMidiData() {
  Clear();
}

// The division is kept as in the file, high byte first: 480 becomes 0x01 and 0xE0.
void TMidiData::SetPPQN(uint16_t value) {
  header_[4] = static_cast<uint8_t>(value >> 8);
  header_[5] = static_cast<uint8_t>(value);
}

// Null both for an index out of range and for a slot that holds no track.
const TMidiTrack* TMidiData::Tracks(int index) const {
  if (index < 0 || index >= kMaxTracks) return nullptr;
  return tracks_[static_cast<size_t>(index)].get();
}

// fileName_ is kept, since LoadFromFile calls this first and then opens that name; New clears the
// name itself.
void TMidiData::Clear() {
  extraHeader_.clear();
  for (auto& track : tracks_) track.reset();
  header_ = {0, kDefaultFormat, 0, 0, 0, 0};
  SetPPQN(kDefaultDivision);
  active_ = false;
}

void TMidiData::New() {
  Clear();
  fileName_.clear();
  active_ = true;
}

// Setting the present state again does nothing, so activating an active object does not reload the
// file. When loading throws, the object stays inactive.
void TMidiData::SetActive(bool active) {
  if (active == active_) return;
  if (!active) {
    Clear();
  } else if (fileName_.empty()) {
    New();
  } else {
    LoadFromFile();
  }
}

void TMidiData::LoadFromFile() {
  Clear();
  std::string bytes;
  if (!ReadFileCapped(fileName_, kMaxFileSize, bytes)) throw EFOpenError("Unable to open " + fileName_);
  LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void TMidiData::LoadFromMemory(const uint8_t* data, size_t size) {
  Clear();
  try {
    if (IsRiffMidi(data, size)) {
      const std::span<const uint8_t> smf = FindRiffMidiData(data, size);
      ReadSmf(smf.data(), smf.size());
    } else {
      ReadSmf(data, size);
    }
  } catch (...) {
    Clear();
    throw;
  }
  // Set only after everything has been read; until then Clear has left it false.
  active_ = true;
}

void TMidiData::ReadSmf(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  if (!HasId(r.bytes(4), "MThd")) throw EMidiData(kErrFileId);
  const uint32_t headerSize = r.u32be();
  // The extra bytes must be present before anything is sized from the length.
  if (!r.ok() || headerSize < 6 || headerSize > r.remaining()) throw EMidiData(kErrHeaderSize);
  // The six bytes hold format, track count and division, so TrackCount can be used only from here
  // on. A header size of 8 leaves 2 extra bytes, which are kept in extraHeader_.
  std::memcpy(header_.data(), r.bytes(6), 6);
  const uint8_t* extra = r.bytes(headerSize - 6);
  if (headerSize > 6) extraHeader_.assign(extra, extra + (headerSize - 6));
  if (TrackCount() > kMaxTracks) throw EMidiData(kErrTooManyTracks);
  // The track chunks must follow one another directly: a chunk with another ID in between is an
  // error, while bytes after the last counted track are not looked at.
  for (int i = 0; i < TrackCount(); ++i) {
    if (!HasId(r.bytes(4), "MTrk")) throw EMidiData(kErrTrackId);
    const uint32_t chunkSize = r.u32be();
    const uint8_t* body = r.bytes(chunkSize);
    if (!r.ok()) throw EMidiData(kErrFileEnd);
    auto track = std::make_unique<TMidiTrack>(this);
    track->Parse(body, chunkSize);
    tracks_[static_cast<size_t>(i)] = std::move(track);
  }
}

}  // namespace tw
