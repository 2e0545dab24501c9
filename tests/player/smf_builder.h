/*
 * Builds MIDI file images from the inside out, with strings as the only currency between the
 * steps. Event builders put a delta time before their bytes, the caller joins events into a track
 * body, and Smf wraps each body in a chunk behind a header. No track end is added on the way, so a
 * body needs its own EndOfTrack. Values are not checked, which lets tests build malformed files
 * too.
 */
#pragma once
// Small builders for MIDI file bytes in tests: events are strings of raw bytes, joined by the caller.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tw::testing {

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

inline std::string Be32(uint32_t v) {
  return Bytes({int(v >> 24) & 0xFF, int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF});
}
inline std::string Le32(uint32_t v) {
  return Bytes({int(v) & 0xFF, int(v >> 8) & 0xFF, int(v >> 16) & 0xFF, int(v >> 24) & 0xFF});
}

// Minimal variable-length quantity (up to 28 bits).
inline std::string Vlq(uint32_t v) {
  // The lowest seven bits go last without the continuation bit and higher groups are inserted in
  // front: 480 gives 0x83 0x60. Zero still gives one byte.
  std::string out(1, static_cast<char>(v & 0x7F));
  for (v >>= 7; v != 0; v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return out;
}

inline std::string Chunk(const std::string& id, const std::string& body) {
  return id + Be32(uint32_t(body.size())) + body;
}

inline std::string Header(int format, int tracks, int division, const std::string& extra = "") {
  return Chunk("MThd", Bytes({format >> 8, format & 0xFF, tracks >> 8, tracks & 0xFF, (division >> 8) & 0xFF,
                              division & 0xFF}) +
                           extra);
}

inline std::string Track(const std::string& events) {
  return Chunk("MTrk", events);
}

inline std::string Smf(int format, int division, const std::vector<std::string>& trackBodies) {
  std::string out = Header(format, int(trackBodies.size()), division);
  for (const auto& body : trackBodies) out += Track(body);
  return out;
}

inline std::string Rmid(const std::string& smf) {
  std::string body = "RMID" + Chunk("data", smf);
  // The pad byte for an odd length counts in the outer RIFF size but not in the size of the data
  // chunk.
  if (smf.size() % 2) body.push_back('\0');
  return "RIFF" + Le32(uint32_t(body.size())) + body;
}

inline std::string Meta(uint32_t delta, int type, const std::string& data) {
  return Vlq(delta) + Bytes({0xFF, type}) + Vlq(uint32_t(data.size())) + data;
}
inline std::string EndOfTrack(uint32_t delta = 0) {
  return Meta(delta, 0x2F, "");
}
inline std::string Tempo(uint32_t delta, uint32_t usPerQuarter) {
  return Meta(
      delta, 0x51,
      Bytes({int(usPerQuarter >> 16) & 0xFF, int(usPerQuarter >> 8) & 0xFF, int(usPerQuarter) & 0xFF}));
}
// The denominator is given as a power of two: 6/8 is numerator 6, power 3.
inline std::string TimeSig(uint32_t delta, int numerator, int power) {
  return Meta(delta, 0x58, Bytes({numerator, power, 24, 8}));
}
inline std::string NoteOn(uint32_t delta, int key, int velocity = 100, int channel = 0) {
  return Vlq(delta) + Bytes({0x90 | channel, key, velocity});
}
inline std::string NoteOff(uint32_t delta, int key, int channel = 0) {
  return Vlq(delta) + Bytes({0x80 | channel, key, 0});
}

// One note from tick 0 to `ticks`, with optional events first, then the end of the track.
inline std::string NoteTrack(uint32_t ticks, const std::string& before = "") {
  // The note starts at tick 0 only if the deltas in `before` add up to 0.
  return before + NoteOn(0, 60) + NoteOff(ticks, 60) + EndOfTrack();
}

// The pointer is valid only while the string lives unchanged, so keep the string in a variable.
inline const uint8_t* Data(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

}  // namespace tw::testing
