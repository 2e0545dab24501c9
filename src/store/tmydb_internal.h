#pragma once
// Offsets of the TTuneRec fields that the store reads straight from its raw slot bytes (the whole
// layout is records.h's; these must agree with it).
#include <cstddef>

namespace tw::store_layout {

constexpr size_t kLiveAt = 5;
constexpr size_t kSlotNoAt = 8;
constexpr size_t kBlobOffsetAt = 12;
constexpr size_t kBlobLengthAt = 16;
constexpr size_t kCategoryKeyAt = 20;
constexpr size_t kArtistKeyAt = 24;
constexpr size_t kTuneKeyAt = 28;
constexpr size_t kFileSizeAt = 40;
constexpr size_t kCrcAt = 44;
constexpr size_t kOriginAt = 397;

}  // namespace tw::store_layout
