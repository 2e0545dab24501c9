#pragma once
// A 64-bit ELF file whose section table claims `sections` symbol tables of `symbols` entries each,
// all of them zeros past the header: every table passes its own checks, the file as a whole asks a
// reader for billions of reads. Only the header is built; the rest is a hole (or zeros in memory).
#include <cstdint>
#include <string>

namespace tw::testing {

struct ClaimingElf {
  std::string head;   // the file header and the section table
  uint64_t size = 0;  // the whole file
};

inline ClaimingElf MakeClaimingElf(uint16_t sections, uint64_t symbols) {
  ClaimingElf elf;
  std::string& head = elf.head;
  head.assign(64 + 64 * size_t{sections}, '\0');
  const auto put = [&head](size_t at, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) head[at + i] = static_cast<char>(v >> (8 * i));
  };
  head.replace(0, 6, "\x7f" "ELF\x02\x01");  // 64-bit, little-endian
  put(0x28, 64, 8);                            // section table right after the file header
  put(0x3A, 64, 2);
  put(0x3C, sections, 2);
  for (size_t i = 0; i < sections; ++i) {
    const size_t at = 64 + 64 * i;
    put(at + 4, 11, 4);  // SHT_DYNSYM
    put(at + 24, head.size(), 8);
    put(at + 32, symbols * 24, 8);
    put(at + 56, 24, 8);
  }
  elf.size = head.size() + symbols * 24;
  return elf;
}

}  // namespace tw::testing
