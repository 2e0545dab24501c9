#include "grid/tabs/tunegridadapter.h"

#include <algorithm>

namespace tw {

TuneTotals TuneGridAdapter::Totals() const {
  // From the row values, so that a tune not yet measured (-1 seconds) adds nothing.
  TuneTotals totals;
  for (int r = 1; r < grid_.RowCount(); ++r) {
    const TShortRec* row = grid_.RowObject(r);
    if (row == nullptr) continue;
    ++totals.TitleCount;
    totals.TotalSeconds += std::max<int32_t>(row->Seconds, 0);
    totals.TotalBytes += std::max<int32_t>(row->FileSize, 0);
  }
  return totals;
}

}  // namespace tw
