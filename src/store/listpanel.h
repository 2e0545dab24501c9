#pragma once
// The statistics shown for a category or an album: number of titles, playing time and size, as
// "12 titles  ---  1:02:09  ---  1,235kb". Pure functions, so the texts are the same wherever shown.
#include <cstdint>
#include <string>
#include <string_view>

#include "store/duration.h"

namespace tw {

// A whole number with a thousands separator between groups of three digits, right-justified to at
// least width characters: the "%8.0n" form. The separator is the user's (the window layer takes it
// from the locale).
std::string FormatNumberN(int64_t value, std::string_view thousandsSep, size_t width = 8);

// Bytes in whole kilobytes of 1,000 bytes, halves rounded away from zero (1,500 bytes are 2 kb).
int64_t RoundedKilobytes(int64_t bytes);

// "0:00" for no time, else the duration text of the seconds.
std::string TotalDurationText(int64_t seconds);

// "1 title  ---  1:01  ---  1,235kb"; "0 titles  ---  0:00  ---  0kb" for none.
std::string PanelText(const TuneTotals& totals, std::string_view thousandsSep);

}  // namespace tw
