#pragma once
// The MIDI file reader: a Standard MIDI File, or a RIFF "RMID" file wrapping one, read completely into
// memory as one array of fixed-size event records per track, in tick order. Every failure is an
// exception; the reader itself reports nothing to the user.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {

// Malformed MIDI data.
class EMidiData : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A track that needs more event records than a track may hold.
class EVirtualMemory : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The file cannot be read at all.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace midi {
inline constexpr uint8_t kSysEx = 0xF0;
inline constexpr uint8_t kSysExContinue = 0xF7;
inline constexpr uint8_t kMeta = 0xFF;
inline constexpr uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr uint8_t kMetaTempo = 0x51;
inline constexpr uint8_t kMetaTimeSignature = 0x58;
}  // namespace midi

// A division word with its high bit set counts time in SMPTE frames: the high byte is minus the frame
// rate (-24, -25, -29 for 29.97 drop-frame, -30), the low byte the ticks per frame. The rate is given
// per 100 seconds so that 29.97 stays an integer.
struct SmpteDivision {
  int64_t framesPer100s = 0;
  int ticksPerFrame = 0;
  // Ticks per 100 seconds; 0 when a frame has no ticks.
  int64_t TicksPer100s() const { return framesPer100s * ticksPerFrame; }
};
inline bool IsSmpteDivision(uint16_t division) {
  return (division & 0x8000u) != 0;
}
inline SmpteDivision DecodeSmpteDivision(uint16_t division) {
  const int fps = 256 - (division >> 8);  // two's complement of the high byte
  return {fps == 29 ? 2997 : int64_t{fps} * 100, division & 0xFF};
}

// Number of data bytes of a channel message, by the high nibble of its status byte.
inline constexpr std::array<uint8_t, 16> MidiDataBytes = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0};

// One event. Channel messages keep their data bytes in data (the second 0 when absent); system
// exclusive (F0, F7) and meta (FF) events keep their bytes in the track's block store: for F0 and F7
// the bytes after the length field, for FF the meta type followed by the meta data.
struct TMidiEventRec {
  int32_t tick = 0;     // absolute, from the start of the track
  uint16_t length = 0;  // bytes in the block (0 for the other events)
  uint8_t status = 0;   // running status already applied
  uint8_t data[2] = {0, 0};
  uint32_t block = 0;  // offset of the block in the track's block store
};

class TMidiData;

class TMidiTrack {
 public:
  // A track holds at most 1 MB of 11-byte records, so a hostile file cannot exhaust memory; the count
  // is what a track may still hold.
  static constexpr size_t kMaxEvents = 95325;

  explicit TMidiTrack(TMidiData* owner = nullptr) : owner_(owner) {}

  int Count() const { return static_cast<int>(events_.size()); }
  TMidiData* Owner() const { return owner_; }
  // Throws std::out_of_range "Invalid event no" outside 0..Count-1.
  const TMidiEventRec& Event(int index) const;
  const TMidiEventRec* Events() const { return events_.data(); }
  // The block of an F0, F7 or FF event (empty for the others).
  std::span<const uint8_t> Block(const TMidiEventRec& event) const;
  // For a meta event: its type and its data; false for any other event.
  bool Meta(const TMidiEventRec& event, uint8_t& type, std::span<const uint8_t>& data) const;

  // Fills the track from one "MTrk" chunk body; on failure the track is left empty and the error
  // passed on. A track without an end-of-track event gets one at the tick of its last event.
  void Parse(const uint8_t* data, size_t size);

  // Inserts after every event of the same tick, except that the track's last event stays last; an
  // end-of-track event at the end is first moved up to the new tick.
  void InsertEvent(int32_t tick, uint8_t status, uint8_t data1, uint8_t data2,
                   std::span<const uint8_t> block = {});
  void AddMetaEvent(int32_t tick, uint8_t metaType, std::span<const uint8_t> data);
  // The last event of the given tick, else the first with a greater tick; -1 when all are smaller.
  int FindTick(int32_t tick) const;

 private:
  uint32_t StoreBlock(std::span<const uint8_t> bytes);
  void ParseEvents(const uint8_t* data, size_t size);

  TMidiData* owner_;
  std::vector<TMidiEventRec> events_;
  std::vector<uint8_t> blocks_;
};

class TMidiData {
 public:
  static constexpr int kMaxTracks = 256;
  // Larger files are not read (no real song comes near it).
  static constexpr size_t kMaxFileSize = 64u << 20;

  TMidiData();
  TMidiData(const TMidiData&) = delete;
  TMidiData& operator=(const TMidiData&) = delete;

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

  bool Active() const { return active_; }
  // True loads FileName (an empty name gives an empty song); false clears. Throws on a failed load,
  // leaving the data cleared and inactive.
  void SetActive(bool active);

  void LoadFromFile();
  // Reads a whole file image. The content decides the way in: "RIFF" with the form "RMID" is a RIFF
  // MIDI file, anything else must be a Standard MIDI File.
  void LoadFromMemory(const uint8_t* data, size_t size);
  void New();
  void Clear();

  // The header's division as an unsigned number (with the high bit set it is a SMPTE division).
  uint16_t PPQN() const { return static_cast<uint16_t>((header_[4] << 8) | header_[5]); }
  void SetPPQN(uint16_t value);
  uint16_t Format() const { return static_cast<uint16_t>((header_[0] << 8) | header_[1]); }
  int TrackCount() const { return (header_[2] << 8) | header_[3]; }
  // Slot index (0..255); nullptr for an empty slot or an index outside them.
  const TMidiTrack* Tracks(int index) const;
  const std::vector<uint8_t>& ExtraHeader() const { return extraHeader_; }

 private:
  void ReadSmf(const uint8_t* data, size_t size);

  std::string fileName_;
  std::vector<uint8_t> extraHeader_;
  bool active_ = false;
  std::array<std::unique_ptr<TMidiTrack>, kMaxTracks> tracks_;
  std::array<uint8_t, 6> header_{};  // format, number of tracks, division, big-endian as in the file
};

}  // namespace tw
