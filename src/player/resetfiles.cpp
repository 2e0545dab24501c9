#include "player/resetfiles.h"

#include <cstdint>

namespace tw {

namespace {

// Format 0, one track, 120 ticks per quarter note; a 4/4 time signature and a tempo of 500,000 us per
// quarter, then the reset message, then the end of the track a little later so the synthesizer has
// taken the message before the title opens.
// clang-format off
constexpr uint8_t kGMReset[] = {
    0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x78,  // MThd
    0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x1B,                                      // MTrk, 27
    0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,                                      // time signature
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                                            // tempo
    0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,                                      // GM System On
    0x73, 0xFF, 0x2F, 0x00,                                                              // end, 115 ticks on
};

constexpr uint8_t kGSReset[] = {
    0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x78,  // MThd
    0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x3C,                                      // MTrk, 60
    0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,                                      // time signature
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                                            // tempo
    0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7,        // GS reset
    // 56 ticks on: GS data set to 40 01 10, the voice reserve of the sixteen parts, checksum 17.
    0x38, 0xF0, 0x19, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x10,
    0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x02, 0x02, 0x02,
    0x17, 0xF7,
    0x3A, 0xFF, 0x2F, 0x00,  // end, 58 ticks on
};
// clang-format on

static_assert(sizeof kGMReset == 49);
static_assert(sizeof kGSReset == 82);

std::string_view View(const uint8_t* bytes, size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

std::string_view GMResetBytes() {
  return View(kGMReset, sizeof kGMReset);
}
std::string_view GSResetBytes() {
  return View(kGSReset, sizeof kGSReset);
}

std::vector<std::string> ResetOrder(ResetChoice choice) {
  switch (choice) {
    case ResetChoice::GMThenGS:
      return {kGMResetFileName, kGSResetFileName};
    case ResetChoice::GSThenGM:
      return {kGSResetFileName, kGMResetFileName};
    case ResetChoice::GMOnly:
      return {kGMResetFileName};
    case ResetChoice::GSOnly:
      return {kGSResetFileName};
    case ResetChoice::None:
      return {};
  }
  return {};
}

}  // namespace tw
