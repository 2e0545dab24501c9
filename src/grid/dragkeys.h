#pragma once
// The payload of a drag of tune rows: the dragged tune keys as decimal texts, one per line.
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class TMyStringGrid;

constexpr std::string_view kTuneKeysMimeType = "application/x-tunewright-tune-keys";
// A drag may come from another program; larger payloads are refused.
constexpr size_t kMaxDragKeysBytes = size_t{16} << 20;

// The keys of the grid's selected rows, top to bottom, as the payload.
std::string EncodeDragKeys(const TMyStringGrid& grid);
std::string EncodeDragKeys(const std::vector<std::string>& keys);
// False (and no keys) when the payload is too large or a line is not a 32-bit decimal key.
bool DecodeDragKeys(std::string_view payload, std::vector<std::string>& keys);

}  // namespace tw
