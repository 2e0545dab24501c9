#pragma once
// One bounds-checked cursor for every binary format we read (library records, MIDI chunks): a read
// past the end yields zero, clears ok() and stays cleared, so a parser tests ok() once at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tw {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  size_t offset() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  bool atEnd() const { return pos_ >= size_; }

  // Returns a pointer to the next n bytes and moves past them; nullptr (and !ok) when fewer remain.
  const uint8_t* bytes(size_t n) {
    if (!ok_ || n > size_ - pos_) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool skip(size_t n) { return bytes(n) != nullptr || n == 0; }
  bool seek(size_t offset) {
    if (offset > size_) {
      ok_ = false;
      return false;
    }
    pos_ = offset;
    return true;
  }
  // The next byte without moving; -1 at the end.
  int peek() const { return (ok_ && pos_ < size_) ? data_[pos_] : -1; }

  uint8_t u8() {
    const uint8_t* p = bytes(1);
    return p ? p[0] : 0;
  }
  uint16_t u16be() {
    const uint8_t* p = bytes(2);
    return p ? static_cast<uint16_t>((p[0] << 8) | p[1]) : 0;
  }
  uint32_t u32be() {
    const uint8_t* p = bytes(4);
    return p ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3] : 0;
  }
  uint32_t u32le() {
    const uint8_t* p = bytes(4);
    return p ? (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0] : 0;
  }
  int32_t i32le() { return static_cast<int32_t>(u32le()); }

  // A MIDI variable-length quantity: 7 bits per byte, most significant group first, a set high bit
  // means another byte follows. At most 4 bytes (28 bits) are allowed; a longer one, or one cut by the
  // end, yields 0, clears ok() and leaves the position where the quantity began (so a caller can tell
  // the two apart: a longer one has at least 4 bytes remaining).
  uint32_t varlen() {
    if (ok_ && pos_ < size_ && data_[pos_] < 0x80) return data_[pos_++];  // the common one-byte case
    if (!ok_) return 0;
    uint32_t value = 0;
    const size_t avail = size_ - pos_;
    const size_t limit = avail < 4 ? avail : 4;
    for (size_t i = 0; i < limit; ++i) {
      const uint8_t b = data_[pos_ + i];
      value = (value << 7) | (b & 0x7Fu);
      if ((b & 0x80u) == 0) {
        pos_ += i + 1;
        return value;
      }
    }
    ok_ = false;
    return 0;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Fixed-offset little-endian access for records whose layout is a table of offsets.
inline uint32_t GetU32LE(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}
inline int32_t GetI32LE(const uint8_t* p) { return static_cast<int32_t>(GetU32LE(p)); }
inline void PutU32LE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void PutI32LE(uint8_t* p, int32_t v) { PutU32LE(p, static_cast<uint32_t>(v)); }
inline double GetF64LE(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
inline void PutF64LE(uint8_t* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace tw
