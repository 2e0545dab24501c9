#pragma once
// Generates Standard MIDI Files that look like real songs: a conductor with tempo and time-signature
// changes, instrument tracks with names, program and controller changes, chords, pitch bends and
// note-offs written as zero-velocity note-ons under running status. Deterministic for a seed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::bench {

struct SongSpec {
  uint64_t seed = 1;
  int format = 1;  // 0: everything in one track
  int tracks = 4;  // instrument tracks (format 1 adds the conductor)
  size_t targetBytes = 50000;
  int tempoChanges = 8;
  bool wholeMsTempos = false;      // tempos in whole milliseconds
  bool tempoOutsideFirst = false;  // format 1: some tempo events in an instrument track
};

class SongGenerator {
 public:
  static std::string Generate(const SongSpec& spec) { return SongGenerator(spec).Build(); }

 private:
  struct Ev {
    int64_t tick;
    int order;          // keeps events of one tick in the order they were made
    std::string bytes;  // status byte first
  };

  explicit SongGenerator(const SongSpec& spec) : spec_(spec), state_(spec.seed * 0x9E3779B97F4A7C15ull + 1) {}

  uint64_t Next() {  // splitmix64: the same numbers on every platform
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Pick(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }

  static std::string Vlq(uint32_t v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    for (v >>= 7; v != 0; v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
  }
  static std::string Be(uint32_t v, int n) {
    std::string out;
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
  }
  void Add(std::vector<Ev>& track, int64_t tick, std::string bytes) {
    track.push_back({tick, order_++, std::move(bytes)});
  }
  void AddMeta(std::vector<Ev>& track, int64_t tick, int type, const std::string& data) {
    Add(track, tick, std::string{'\xFF', static_cast<char>(type)} + Vlq(uint32_t(data.size())) + data);
  }
  void AddTempo(std::vector<Ev>& track, int64_t tick) {
    uint32_t us = static_cast<uint32_t>(Pick(300000, 1200000));
    if (spec_.wholeMsTempos) us -= us % 1000;
    AddMeta(track, tick, 0x51, Be(us, 3));
  }

  // One instrument part on a channel, about `bytes` long.
  void AddPart(std::vector<Ev>& track, int channel, size_t bytes, int ppq) {
    const char ch = static_cast<char>(channel);
    AddMeta(track, 0, 0x03, "Part " + std::to_string(channel + 1));
    Add(track, 0, std::string{static_cast<char>(0xC0 | ch), static_cast<char>(Pick(0, 127))});
    for (int cc : {7, 10, 91})
      Add(track, 0, std::string{static_cast<char>(0xB0 | ch), char(cc), char(Pick(0, 127))});
    int64_t tick = ppq;
    size_t made = 0;
    while (made < bytes) {
      const int64_t length = ppq / 4 * Pick(1, 8);
      const int voices = Pick(1, 3);
      for (int v = 0; v < voices; ++v) {
        const char key = static_cast<char>(Pick(36, 96));
        Add(track, tick, std::string{static_cast<char>(0x90 | ch), key, static_cast<char>(Pick(40, 120))});
        Add(track, tick + length - 1, std::string{static_cast<char>(0x90 | ch), key, 0});
        made += 7;  // two events; running status saves most status bytes
      }
      if (Pick(0, 9) == 0) {
        Add(track, tick + length / 2,
            std::string{static_cast<char>(0xE0 | ch), char(Pick(0, 127)), char(Pick(0, 127))});
        made += 4;
      }
      tick += length;
    }
    end_ = std::max(end_, tick - 1);  // the last note-off
  }

  // Writes events sorted by tick with running status for channel messages.
  static std::string Serialize(std::vector<Ev> events, int64_t endTick) {
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string body;
    int64_t last = 0;
    int running = -1;
    for (const Ev& e : events) {
      body += Vlq(static_cast<uint32_t>(e.tick - last));
      last = e.tick;
      const int status = static_cast<uint8_t>(e.bytes[0]);
      if (status < 0xF0 && status == running) {
        body.append(e.bytes, 1);
      } else {
        body += e.bytes;
        if (status < 0xF0) running = status;
      }
    }
    body += Vlq(static_cast<uint32_t>(std::max<int64_t>(0, endTick - last))) + std::string("\xFF\x2F\x00", 3);
    return "MTrk" + Be(static_cast<uint32_t>(body.size()), 4) + body;
  }

  std::string Build() {
    static constexpr int kDivisions[] = {96, 120, 192, 384, 480, 960};
    const int ppq = kDivisions[Pick(0, 5)];
    std::vector<std::vector<Ev>> parts(static_cast<size_t>(spec_.tracks));
    for (int i = 0; i < spec_.tracks; ++i) {
      AddPart(parts[static_cast<size_t>(i)], i % 16, spec_.targetBytes / static_cast<size_t>(spec_.tracks),
              ppq);
    }
    parts[0].insert(parts[0].begin(), Ev{0, -1, std::string("\xF0\x05\x7E\x7F\x09\x01\xF7", 7)});
    std::vector<Ev> conductor;
    AddMeta(conductor, 0, 0x03, "Generated song");
    AddMeta(conductor, 0, 0x58, std::string("\x04\x02\x18\x08", 4));
    AddTempo(conductor, 0);
    for (int i = 0; i < spec_.tempoChanges; ++i) {
      const int64_t at = end_ * Pick(1, 99) / 100;
      if (spec_.format == 1 && spec_.tempoOutsideFirst && i % 2) {
        AddTempo(parts[static_cast<size_t>(i) % parts.size()], at);
      } else {
        AddTempo(conductor, at);
      }
    }
    std::vector<std::string> chunks;
    if (spec_.format == 0) {
      for (auto& part : parts) conductor.insert(conductor.end(), part.begin(), part.end());
      chunks.push_back(Serialize(std::move(conductor), end_));
    } else {
      chunks.push_back(Serialize(std::move(conductor), end_));
      for (auto& part : parts) chunks.push_back(Serialize(std::move(part), 0));
    }
    std::string out = "MThd" + Be(6, 4) + Be(uint32_t(spec_.format), 2) + Be(uint32_t(chunks.size()), 2) +
                      Be(uint32_t(ppq), 2);
    for (const auto& c : chunks) out += c;
    return out;
  }

  SongSpec spec_;
  uint64_t state_;
  int order_ = 0;
  int64_t end_ = 0;
};

}  // namespace tw::bench
