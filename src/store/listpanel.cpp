/*
 * Builds the one-line statistics text from the totals of a set of tunes. PanelText joins the title
 * count, the playing time and the size, which is first rounded to kilobytes and then grouped into
 * thousands.
 */
#include "store/listpanel.h"

#include "platform/text.h"

namespace tw {

std::string FormatNumberN(int64_t value, std::string_view thousandsSep, size_t width) {
  // The magnitude as unsigned, so that the lowest int64 has no overflow.
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string grouped;
  // The first group takes the odd digits: 1234567 has seven, so lead is 1 and the groups are 1,
  // 234 and 567. When the count divides by three, a full group leads.
  const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  grouped.append(digits, 0, lead);
  for (size_t i = lead; i < digits.size(); i += 3) {
    grouped.append(thousandsSep);
    grouped.append(digits, i, 3);
  }
  if (negative) grouped.insert(0, 1, '-');
  if (grouped.size() < width) grouped.insert(0, width - grouped.size(), ' ');
  return grouped;
}

int64_t RoundedKilobytes(int64_t bytes) {
  // Integer arithmetic: bytes x 0.001 in floating point turns 2,500 into 2.4999..., or not, by chance.
  const int64_t whole = bytes / 1000;
  const int64_t rest = bytes % 1000;
  // The remainder has the sign of bytes: -1,500 gives whole -1 and rest -500, hence -2.
  if (rest >= 500) return whole + 1;
  if (rest <= -500) return whole - 1;
  return whole;
}

std::string TotalDurationText(int64_t seconds) {
  return seconds <= 0 ? std::string("0:00") : SecondsToDurationText(seconds);
}

std::string PanelText(const TuneTotals& totals, std::string_view thousandsSep) {
  std::string text =
      totals.TitleCount == 1 ? std::string("1 title") : std::to_string(totals.TitleCount) + " titles";
  text += "  ---  " + TotalDurationText(totals.TotalSeconds);
  // Trim takes off the padding that the default width puts before short numbers.
  text += "  ---  " + Trim(FormatNumberN(RoundedKilobytes(totals.TotalBytes), thousandsSep)) + "kb";
  return text;
}

}  // namespace tw
