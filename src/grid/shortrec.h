#pragma once
// The row object of a tune grid: a copy of a tune record's fields as values, so that sorting,
// selection, totals and the conversion back to records never parse cell texts. Cell texts are
// derived from it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/records.h"

namespace tw {

struct TShortRec {
  std::string FileType;  // string[4]
  int32_t AlbumKey = 0;  // album rows: the album's key; main and category rows: -1
  int32_t CategoryKey = 0;
  int32_t ArtistKey = 0;
  int32_t TuneKey = 0;  // the identity of the row
  int32_t Seconds = 0;
  int32_t FileSize = 0;
  int32_t Crc = 0;
  std::string CategoryName;  // string[40]
  std::string LastName;      // string[40]
  std::string FirstName;     // string[40]
  std::string FullName;      // string[82]
  std::string Title;         // string[125]
  std::string DurationText;  // string[8]
  std::string Origin;        // string[255]
  TDateTime DateStamp = 0.0;
  TDateTime DateObtained = 0.0;
  bool Selected = false;
};

// Copies every data field (an album merge must not lose type, size or checksum); the selected flag
// stays the destination's. Nothing happens when source is null.
void CopyRowObject(const TShortRec* source, TShortRec* dest);

// A row for the main and category grids: every field, album key -1.
TShortRec RowFromTune(const TTuneRec& rec);
// A row for an album grid: the album key of the record; an album row keeps no origin and no date stamp.
TShortRec AlbumRowFromTune(const TTuneRec& rec);

// What a grid measures with on a thread of its own: TextWidth's and TextWidthBound's answers.
struct TTextMeasure {
  std::function<int(std::string_view)> Width;
  std::function<int(std::string_view)> Bound;  // empty: Width
};

// How a grid turns values into texts and measures them. The headless defaults are fixed and
// locale-free; a window replaces them with the system's formats and its font.
struct TGridTextFormat {
  std::string ThousandsSeparator = ",";
  std::function<std::string(TDateTime)> ShortDate;  // empty: yyyy-mm-dd
  std::function<int(std::string_view)> TextWidth;   // empty: 7 pixels per character
  // A cheap width no smaller than TextWidth's (from per-character advances); empty: TextWidth is
  // cheap itself. Lets a column be fitted by measuring only its few widest candidates.
  std::function<int(std::string_view)> TextWidthBound;
  // Made on the grid's thread, then used and destroyed on one other thread, so that a large grid
  // fits its columns on several threads. Empty: only the grid's thread measures.
  std::function<TTextMeasure()> ForThread;
  // Whether any two texts of printable ASCII that differ only in their digits are as wide as each
  // other in the font (figures of one width, and no kerning that tells them apart); empty: no.
  std::function<bool()> DigitsAlike;
};

// The date part as yyyy-mm-dd; "" for a value that is no date (not finite or outside years 1-9999).
std::string FormatIsoDate(TDateTime value);

// Column sets of the grids: 9 columns (main grid), 8 (category grids); album grids show the first
// three of the 8-column set.
constexpr int kMainGridColumns = 9;

// The text of one cell of a tune row in a grid of colCount columns ("" for a column the set lacks).
std::string TuneCellText(const TShortRec& rec, int col, int colCount, const TGridTextFormat& format);
// The same text without copying: a view of the row's field, or of scratch for the formatted columns
// (size, dates). Dates are formatted once per day when days is given.
std::string_view TuneCellView(const TShortRec& rec, int col, int colCount, const TGridTextFormat& format,
                              std::string& scratch, std::unordered_map<int64_t, std::string>* days = nullptr);

}  // namespace tw
