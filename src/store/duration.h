#pragma once
// Playing times as the records, panels, play list and reports show them, and the totals of a set of
// tunes. A tune added although its file was corrupt carries -1 seconds; it must not lower a total.
#include <cstdint>
#include <string>

#include "store/records.h"

namespace tw {

// "?" for 0 or less; "m:ss" below an hour; "h:mm:ss" from an hour on, hours without bound.
std::string SecondsToDurationText(int64_t seconds);

struct TuneTotals {
  int32_t TitleCount = 0;
  int64_t TotalSeconds = 0;  // unknown (negative) times count as 0
  int64_t TotalBytes = 0;    // negative sizes count as 0
  void Add(const TTuneRec& rec);
  // The totals as the 32-bit fields of the list records hold them (clamped, never wrapped).
  int32_t Seconds32() const;
  int32_t Bytes32() const;
};

}  // namespace tw
