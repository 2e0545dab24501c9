#pragma once
// The drag payload of tune rows as Qt carries it. The drag source and the tests make it with the
// same function.
#include <string>
#include <vector>

class QMimeData;

namespace tw {

class TMyStringGrid;

// The keys of the grid's selected rows, top to bottom (the caller owns the result).
QMimeData* MakeGridDragData(const TMyStringGrid& grid);
// The keys a payload carries; false when it carries none or is malformed.
bool KeysFromMimeData(const QMimeData* data, std::vector<std::string>& keys);

}  // namespace tw
