#pragma once
// The small types around TMyStringGrid: input events, owners' handlers, the window and progress
// interfaces, drawing results and sort keys.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace tw {

class TMyStringGrid;

enum class TMouseButton { Left, Right, Middle };

// Modifier keys and held mouse buttons, as a set of bits.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;
constexpr TShiftState ssLeft = 1u << 3;
constexpr TShiftState ssRight = 1u << 4;
constexpr TShiftState ssMiddle = 1u << 5;
constexpr TShiftState ssDouble = 1u << 6;

// Key codes the grid and its owners share (the play-list window tests 13 and 46).
constexpr uint16_t kVkReturn = 0x0D;
constexpr uint16_t kVkPrior = 0x21;  // Page Up
constexpr uint16_t kVkNext = 0x22;   // Page Down
constexpr uint16_t kVkEnd = 0x23;
constexpr uint16_t kVkHome = 0x24;
constexpr uint16_t kVkLeft = 0x25;
constexpr uint16_t kVkUp = 0x26;
constexpr uint16_t kVkRight = 0x27;
constexpr uint16_t kVkDown = 0x28;
constexpr uint16_t kVkDelete = 0x2E;

enum class TDragState { Enter, Move, Leave };

// Where the mouse is during a drag, as the window hit-tests it.
enum class TDropZone {
  Outside,       // not over the cells
  TitleRow,      // over the title row
  DataRow,       // over a data row (rowUnder)
  BelowLastRow,  // in the empty space under the last row
};

using TGridNotify = std::function<void(TMyStringGrid& sender)>;
using TGridMouseEvent =
    std::function<void(TMyStringGrid& sender, TMouseButton button, TShiftState shift, int col, int row)>;
using TGridKeyEvent = std::function<void(TMyStringGrid& sender, uint16_t& key, TShiftState shift)>;
using TGridKeyPressEvent = std::function<void(TMyStringGrid& sender, char& key)>;
// Returns whether the grid accepts a drop from source (the drag's source object, opaque).
using TGridDragOverEvent = std::function<bool(TMyStringGrid& sender, const void* source, TDragState state)>;
using TGridDragDropEvent = std::function<void(TMyStringGrid& sender, const void* source)>;
using TGridEndDragEvent = std::function<void(TMyStringGrid& sender, bool dropped)>;

// What a window attached to a grid is told. Row changes made between BeginRowsUpdate and
// EndRowsUpdate are reported once, at the end.
class IGridView {
 public:
  virtual ~IGridView() = default;
  virtual void GridRowsChanged() = 0;  // rows added, removed, reordered, refilled
  virtual void GridRowsRepaint(int firstRow, int lastRow) = 0;
  virtual void GridColumnsChanged() = 0;  // count, titles, widths, centring
  virtual void GridTopRowChanged() = 0;
  virtual void GridBusy(bool busy) = 0;  // hourglass on and off
  // The width the cells are shown in; 0 while the view has not been laid out.
  virtual int GridClientWidth() const = 0;
};

class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  virtual void SetRange(int min, int max) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void SetVisible(bool visible) = 0;
};

// Colours as 0xRRGGBB.
constexpr uint32_t kColorWhite = 0xFFFFFF;
constexpr uint32_t kColorBlack = 0x000000;
constexpr uint32_t kColorNavy = 0x000080;
constexpr uint32_t kColorSilver = 0xC0C0C0;
constexpr uint32_t kColorGrey = 0x808080;

enum class TCellKind { Normal, Title, SelectedFocused, SelectedUnfocused };

struct TCellDrawInfo {
  TCellKind Kind = TCellKind::Normal;
  uint32_t Background = kColorWhite;
  uint32_t TextColor = kColorBlack;
  std::string Text;  // trimmed, cut with "..." to the cell's width
  int TextX = 4;     // offset of the text from the cell's left edge
  int TextY = 1;
  bool RaisedEdge = false;
};

// One row's values for a sort. The text fields are trimmed and have a-z folded to A-Z, so a plain
// byte comparison of them is the grid's name order; only the fields of the sort's mode are filled.
struct TSortKey {
  std::string_view FileType, CategoryName, LastName, FirstName, Title, Origin;
  int32_t TuneKey = 0;
  int32_t Row = 0;  // before the sort
  int32_t Seconds = 0;
  int32_t FileSize = 0;
  TDateTime DateObtained = 0.0;
  TDateTime DateStamp = 0.0;
  int SortMode = 0;
};

// The keys point into Arenas, so a list is neither copied nor moved.
struct TSortKeyList {
  TSortKeyList() = default;
  TSortKeyList(const TSortKeyList&) = delete;
  TSortKeyList& operator=(const TSortKeyList&) = delete;

  std::vector<std::string> Arenas;  // the folded texts the keys point into, one per slice of rows
  std::vector<TSortKey> Keys;       // in row order; a row without tune has key 0 and no place
  std::vector<uint32_t> Order;      // indices into Keys, in sorted order
};

// <0 when a goes first. The mode is a's.
int CompareSortKeys(const TSortKey& a, const TSortKey& b);

}  // namespace tw
