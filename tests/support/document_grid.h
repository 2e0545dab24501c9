#pragma once
// The cells of every table of a text document as the viewer lays them out: each table's rows by its
// columns, whatever its rows hold, tables in cells included.
#include <QTextFrame>
#include <QTextTable>
#include <cstddef>

namespace tw::testing {

inline size_t GridCells(const QTextFrame* frame) {
  size_t cells = 0;
  for (const QTextFrame* child : frame->childFrames()) {
    if (const auto* table = qobject_cast<const QTextTable*>(child))
      cells += static_cast<size_t>(table->rows()) * static_cast<size_t>(table->columns());
    cells += GridCells(child);
  }
  return cells;
}

}  // namespace tw::testing
