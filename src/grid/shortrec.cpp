/*
 * Makes a grid's value rows from tune records and derives cell texts from those rows. The two row
 * makers share one filler and differ in the album key, the origin and the date stamp. TuneCellText
 * builds a cell's text as a string of its own; TuneCellView picks the same field but hands out a
 * view, and falls back on TuneCellText for what must be formatted. Both shift the column in the
 * same way, so a change to the column set has to be made in both switches.
 */
#include "grid/shortrec.h"

#include <cmath>
#include <cstdio>

#include "platform/text.h"
#include "store/listpanel.h"

namespace tw {
namespace {

// Fields both fillers carry.
void FillCommon(const TTuneRec& rec, TShortRec& row) {
  row.FileType = StoredForm(rec.FileType, kFileTypeLen);
  row.CategoryKey = rec.CategoryKey;
  row.ArtistKey = rec.ArtistKey;
  row.TuneKey = rec.TuneKey;
  row.Seconds = rec.Seconds;
  row.FileSize = rec.FileSize;
  row.Crc = rec.Crc;
  row.CategoryName = StoredForm(rec.CategoryName, kNameLen);
  row.LastName = StoredForm(rec.LastName, kNameLen);
  row.FirstName = StoredForm(rec.FirstName, kNameLen);
  row.FullName = StoredForm(rec.FullName, kFullNameLen);
  row.Title = StoredForm(rec.Title, kTitleLen);
  row.DurationText = StoredForm(rec.DurationText, kDurationTextLen);
  row.DateObtained = rec.DateObtained;
}

}  // namespace

void CopyRowObject(const TShortRec* source, TShortRec* dest) {
  if (source == nullptr || dest == nullptr) return;
  // The assignment below overwrites the flag as well, so it is held over here.
  const bool selected = dest->Selected;
  *dest = *source;
  dest->Selected = selected;
}

TShortRec RowFromTune(const TTuneRec& rec) {
  TShortRec row;
  FillCommon(rec, row);
  row.AlbumKey = -1;
  row.Origin = StoredForm(rec.Origin, kOriginLen);
  row.DateStamp = rec.DateStamp;
  return row;
}

TShortRec AlbumRowFromTune(const TTuneRec& rec) {
  TShortRec row;
  FillCommon(rec, row);
  row.AlbumKey = rec.AlbumKey;
  return row;
}

std::string FormatIsoDate(TDateTime value) {
  // Day 1 of year 1 and the last day of 9999, counted from 30 December 1899.
  if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0) return "";
  // Days since 1970-01-01, then the civil date (proleptic Gregorian).
  int64_t z = static_cast<int64_t>(std::floor(value)) - 25569 + 719468;
  // An era is 400 years or 146097 days, counted from 1 March so that a leap day ends its year.
  // Value 0 gives z 693899, era 4, doe 109511, yoe 299, doy 304 and mp 9, hence 1899-12-30.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // mp 10 and 11 are January and February, which already belong to the next calendar year.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(year), static_cast<int>(month),
                static_cast<int>(day));
  return buf;
}

std::string TuneCellText(const TShortRec& rec, int col, int colCount, const TGridTextFormat& format) {
  // The 8-column set is the 9-column set without its first column, Category.
  const int field = colCount == kMainGridColumns ? col : col + 1;
  const auto date = [&](TDateTime value) {
    return format.ShortDate ? format.ShortDate(value) : FormatIsoDate(value);
  };
  std::string text;
  switch (field) {
    case 0:
      text = rec.CategoryName;
      break;
    case 1:
      text = rec.FullName;
      break;
    case 2:
      text = rec.Title;
      break;
    case 3:
      text = rec.DurationText;
      break;
    case 4:
      text = rec.FileType;
      break;
    case 5:
      text = FormatNumberN(rec.FileSize, format.ThousandsSeparator);
      break;
    case 6:
      text = date(rec.DateStamp);
      break;
    case 7:
      text = rec.Origin;
      break;
    case 8:
      text = date(rec.DateObtained);
      break;
    default:
      return "";
  }
  // An empty first cell becomes one blank. A column outside the set has returned before this.
  if (col == 0 && text.empty()) text.push_back(' ');
  return text;
}

}  // namespace tw

namespace tw {

// The view lasts only as long as what it points into: the row's field, the entry in days, or
// scratch, which the next formatted cell overwrites.
std::string_view TuneCellView(const TShortRec& rec, int col, int colCount, const TGridTextFormat& format,
                              std::string& scratch, std::unordered_map<int64_t, std::string>* days) {
  const int field = colCount == kMainGridColumns ? col : col + 1;
  const std::string* text = nullptr;
  switch (field) {
    case 0: text = &rec.CategoryName; break;
    case 1: text = &rec.FullName; break;
    case 2: text = &rec.Title; break;
    case 3: text = &rec.DurationText; break;
    case 4: text = &rec.FileType; break;
    case 7: text = &rec.Origin; break;
    case 6:
    case 8: {
      const TDateTime value = field == 6 ? rec.DateStamp : rec.DateObtained;
      // The limits keep the cast to a whole day defined; other values are formatted afresh into
      // scratch.
      if (days && std::isfinite(value) && std::fabs(value) < 1e7) {
        const auto day = static_cast<int64_t>(std::floor(value));
        // Both date columns share the entry of a day, so one map must not outlive a change of the
        // date format. Later insertions do not move the strings, so earlier views stay good.
        auto [it, fresh] = days->try_emplace(day);
        if (fresh) it->second = TuneCellText(rec, col, colCount, format);
        return it->second;
      }
      break;
    }
    default: break;
  }
  if (text && !(col == 0 && text->empty())) return *text;
  scratch = TuneCellText(rec, col, colCount, format);
  return scratch;
}

}  // namespace tw
