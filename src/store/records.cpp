/*
 * Turns records into their fixed byte layout and back, and converts between Unix time and the day
 * count the records use. Encoders clear the whole record first and then put each field at its
 * fixed offset; decoders read the same offsets and skip the gaps. The offset tables are therefore
 * the file format itself, and each pair of Encode and Decode must change together. Callers provide
 * a buffer of the full record size, as no length is checked here.
 */
#include "store/records.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/bytes.h"
#include "platform/text.h"

namespace tw {

namespace {

// Offsets of TTuneRec in "Music.dex".
enum TuneOffset : size_t {
  // A short string takes one length byte plus its width, so each text starts where the one before
  // ends: the duration at 56 takes 1 + 8 bytes and the category name follows at 65. Numbers sit on
  // multiples of 4 and the dates on multiples of 8, which leaves gaps at 6 to 7, 48 to 55 and 653
  // to 655.
  kFileTypeAt = 0, kLiveAt = 5, kSlotNoAt = 8, kBlobOffsetAt = 12, kBlobLengthAt = 16,
  kCategoryKeyAt = 20, kArtistKeyAt = 24, kTuneKeyAt = 28, kSecondsAt = 32, kAlbumKeyAt = 36,
  kFileSizeAt = 40, kCrcAt = 44, kDurationTextAt = 56, kCategoryNameAt = 65, kLastNameAt = 106,
  kFirstNameAt = 147, kFullNameAt = 188, kTitleAt = 271, kOriginAt = 397, kDateStampAt = 656,
  kDateObtainedAt = 664
};

// TCatRec and TAlbRec share their first five fields.
enum ListOffset : size_t { kKeyAt = 0, kTitleCountAt = 4, kTotalSecondsAt = 8, kTotalBytesAt = 12, kNameAt = 16 };

// TPerfRec.
enum PerfOffset : size_t { kPerfFirstAt = 4, kPerfLastAt = 45, kPerfFullAt = 86 };

constexpr double kSecondsPerDay = 86400.0;
// 1899-12-30 is 25,569 days before 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;

template <typename T>
void EncodeListHead(const T& rec, uint8_t* out, size_t size) {
  // The size comes from the caller because the two record types share this head but differ in
  // length. The name ends at byte 57, so 15 bytes of a 72-byte record and 19 of a 76-byte record
  // stay zero.
  std::memset(out, 0, size);
  PutI32LE(out + kKeyAt, rec.Key);
  PutI32LE(out + kTitleCountAt, rec.TitleCount);
  PutI32LE(out + kTotalSecondsAt, rec.TotalSeconds);
  PutI32LE(out + kTotalBytesAt, rec.TotalBytes);
  WriteShortString(out + kNameAt, kNameLen, rec.Name);
}

template <typename T>
void DecodeListHead(const uint8_t* in, T& rec) {
  rec.Key = GetI32LE(in + kKeyAt);
  rec.TitleCount = GetI32LE(in + kTitleCountAt);
  rec.TotalSeconds = GetI32LE(in + kTotalSecondsAt);
  rec.TotalBytes = GetI32LE(in + kTotalBytesAt);
  rec.Name = ReadShortString(in + kNameAt, kNameLen);
}

}  // namespace

TDateTime UnixToDateTime(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm local{};
  // Needed only for the offset from UTC in force at that moment. With an offset of 3600, the Unix
  // time 82800 becomes 86400 local seconds and gives 25570.0, midnight at the start of 2 January
  // 1970.
  localtime_r(&t, &local);
  // The day count of the local calendar date plus the local time of day.
  const int64_t localSeconds = unixSeconds + local.tm_gmtoff;
  return kUnixEpochDays + static_cast<double>(localSeconds) / kSecondsPerDay;
}

int64_t DateTimeToUnix(TDateTime value) {
  // Rounds instead of cutting, since a day fraction in a double is seldom an exact number of
  // seconds and could land just below the right one. The value 25569.5 gives 43200, noon on 1
  // January 1970.
  const auto localSeconds = static_cast<int64_t>(std::llround((value - kUnixEpochDays) * kSecondsPerDay));
  // Find the offset in force at that local time (two steps settle a change of daylight saving).
  int64_t guess = localSeconds;
  // Say clocks go from UTC+1 to UTC+2 at 01:00 UTC, and the local time is 01:30 that day. The
  // first step looks at 01:30 UTC, finds +2 and gives 23:30 UTC of the day before; the second
  // finds +1 there and gives 00:30 UTC, which is right.
  for (int i = 0; i < 2; ++i) {
    const time_t t = static_cast<time_t>(guess);
    tm local{};
    localtime_r(&t, &local);
    guess = localSeconds - local.tm_gmtoff;
  }
  return guess;
}

TDateTime NowDateTime() { return UnixToDateTime(static_cast<int64_t>(std::time(nullptr))); }

std::string MakeFullName(const std::string& firstName, const std::string& lastName) {
  return Trim(Trim(firstName) + " " + Trim(lastName));
}

void Encode(const TTuneRec& rec, uint8_t* out) {
  std::memset(out, 0, kTuneRecSize);
  WriteShortString(out + kFileTypeAt, kFileTypeLen, rec.FileType);
  // Written as 1 or 0, while Decode takes every nonzero byte as live.
  out[kLiveAt] = rec.Live ? 1 : 0;
  PutI32LE(out + kSlotNoAt, rec.SlotNo);
  PutI32LE(out + kBlobOffsetAt, rec.BlobOffset);
  PutI32LE(out + kBlobLengthAt, rec.BlobLength);
  PutI32LE(out + kCategoryKeyAt, rec.CategoryKey);
  PutI32LE(out + kArtistKeyAt, rec.ArtistKey);
  PutI32LE(out + kTuneKeyAt, rec.TuneKey);
  PutI32LE(out + kSecondsAt, rec.Seconds);
  PutI32LE(out + kAlbumKeyAt, rec.AlbumKey);
  PutI32LE(out + kFileSizeAt, rec.FileSize);
  PutI32LE(out + kCrcAt, rec.Crc);
  WriteShortString(out + kDurationTextAt, kDurationTextLen, rec.DurationText);
  WriteShortString(out + kCategoryNameAt, kNameLen, rec.CategoryName);
  // The last name comes before the first name here, the other way round than in TPerfRec.
  WriteShortString(out + kLastNameAt, kNameLen, rec.LastName);
  WriteShortString(out + kFirstNameAt, kNameLen, rec.FirstName);
  WriteShortString(out + kFullNameAt, kFullNameLen, rec.FullName);
  WriteShortString(out + kTitleAt, kTitleLen, rec.Title);
  WriteShortString(out + kOriginAt, kOriginLen, rec.Origin);
  PutF64LE(out + kDateStampAt, rec.DateStamp);
  PutF64LE(out + kDateObtainedAt, rec.DateObtained);
}

// Sets every field, so a record that held other values before can be reused.
void Decode(const uint8_t* in, TTuneRec& rec) {
  rec.FileType = ReadShortString(in + kFileTypeAt, kFileTypeLen);
  rec.Live = in[kLiveAt] != 0;
  rec.SlotNo = GetI32LE(in + kSlotNoAt);
  rec.BlobOffset = GetI32LE(in + kBlobOffsetAt);
  rec.BlobLength = GetI32LE(in + kBlobLengthAt);
  rec.CategoryKey = GetI32LE(in + kCategoryKeyAt);
  rec.ArtistKey = GetI32LE(in + kArtistKeyAt);
  rec.TuneKey = GetI32LE(in + kTuneKeyAt);
  rec.Seconds = GetI32LE(in + kSecondsAt);
  rec.AlbumKey = GetI32LE(in + kAlbumKeyAt);
  rec.FileSize = GetI32LE(in + kFileSizeAt);
  rec.Crc = GetI32LE(in + kCrcAt);
  rec.DurationText = ReadShortString(in + kDurationTextAt, kDurationTextLen);
  rec.CategoryName = ReadShortString(in + kCategoryNameAt, kNameLen);
  rec.LastName = ReadShortString(in + kLastNameAt, kNameLen);
  rec.FirstName = ReadShortString(in + kFirstNameAt, kNameLen);
  rec.FullName = ReadShortString(in + kFullNameAt, kFullNameLen);
  rec.Title = ReadShortString(in + kTitleAt, kTitleLen);
  rec.Origin = ReadShortString(in + kOriginAt, kOriginLen);
  rec.DateStamp = GetF64LE(in + kDateStampAt);
  rec.DateObtained = GetF64LE(in + kDateObtainedAt);
}

void Encode(const TCatRec& rec, uint8_t* out) { EncodeListHead(rec, out, kCatRecSize); }
void Encode(const TAlbRec& rec, uint8_t* out) { EncodeListHead(rec, out, kAlbRecSize); }
void Decode(const uint8_t* in, TCatRec& rec) { DecodeListHead(in, rec); }
void Decode(const uint8_t* in, TAlbRec& rec) { DecodeListHead(in, rec); }

void Encode(const TPerfRec& rec, uint8_t* out) {
  // The full name ends at byte 169, so the last 7 of the 176 bytes are zero.
  std::memset(out, 0, kPerfRecSize);
  PutI32LE(out + kKeyAt, rec.Key);
  WriteShortString(out + kPerfFirstAt, kNameLen, rec.FirstName);
  WriteShortString(out + kPerfLastAt, kNameLen, rec.LastName);
  WriteShortString(out + kPerfFullAt, kFullNameLen, rec.FullName);
}

void Decode(const uint8_t* in, TPerfRec& rec) {
  rec.Key = GetI32LE(in + kKeyAt);
  rec.FirstName = ReadShortString(in + kPerfFirstAt, kNameLen);
  rec.LastName = ReadShortString(in + kPerfLastAt, kNameLen);
  // Taken from the file as it stands, not rebuilt from the two names.
  rec.FullName = ReadShortString(in + kPerfFullAt, kFullNameLen);
}

}  // namespace tw
