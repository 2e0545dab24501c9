/*
 * Formats playing times for display and sums times and sizes over a set of tunes in 64 bits,
 * narrowing the sums only when they are read.
 */
#include "store/duration.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tw {

std::string SecondsToDurationText(int64_t seconds) {
  if (seconds <= 0) return "?";
  // 3,725 seconds give s = 5 and m = 62, which prints as "1:02:05".
  const int64_t s = seconds % 60;
  const int64_t m = seconds / 60;
  char buf[40];
  if (m < 60) {
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(m), static_cast<long long>(s));
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(m / 60),
                  static_cast<long long>(m % 60), static_cast<long long>(s));
  }
  return buf;
}

void TuneTotals::Add(const TTuneRec& rec) {
  ++TitleCount;
  TotalSeconds += std::max<int32_t>(rec.Seconds, 0);
  TotalBytes += std::max<int32_t>(rec.FileSize, 0);
}

namespace {
// Only the upper end needs a limit, since Add never lowers a total.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}
}  // namespace

int32_t TuneTotals::Seconds32() const { return Clamp32(TotalSeconds); }
int32_t TuneTotals::Bytes32() const { return Clamp32(TotalBytes); }

}  // namespace tw
