#pragma once
// The records of the library files, byte for byte: "Music.dex" and "Albums_AT.dex" hold TTuneRec,
// "Categories.dex" TCatRec, "Albums_A.dex" TAlbRec, "Artists.dex" TPerfRec. All little-endian, text in
// length-prefixed short strings. In memory the records hold decoded values; Encode/Decode convert.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tw {

// Day count since 30 December 1899, the fraction being the local time of day.
using TDateTime = double;

TDateTime UnixToDateTime(int64_t unixSeconds);   // local time
int64_t DateTimeToUnix(TDateTime value);         // local time
TDateTime NowDateTime();

constexpr size_t kTuneRecSize = 672;
constexpr size_t kCatRecSize = 72;
constexpr size_t kAlbRecSize = 76;
constexpr size_t kPerfRecSize = 176;

// Field widths (characters of string[N]).
constexpr size_t kFileTypeLen = 4;
constexpr size_t kDurationTextLen = 8;
constexpr size_t kNameLen = 40;       // category, album, artist first and last names
constexpr size_t kFullNameLen = 82;
constexpr size_t kTitleLen = 125;
constexpr size_t kOriginLen = 255;

struct TTuneRec {
  std::string FileType;      // "MIDI" or "RMI"
  bool Live = false;
  int32_t SlotNo = 0;        // 1-based, given at append
  int32_t BlobOffset = 0;    // in "Music.dax"
  int32_t BlobLength = 0;
  int32_t CategoryKey = 0;
  int32_t ArtistKey = 0;
  int32_t TuneKey = 0;
  int32_t Seconds = 0;
  int32_t AlbumKey = 0;      // meaningful only in "Albums_AT.dex"
  int32_t FileSize = 0;
  int32_t Crc = 0;           // the CRC-32's 32-bit pattern
  std::string DurationText;
  std::string CategoryName;
  std::string LastName;
  std::string FirstName;
  std::string FullName;
  std::string Title;
  std::string Origin;
  TDateTime DateStamp = 0.0;
  TDateTime DateObtained = 0.0;

  bool operator==(const TTuneRec&) const = default;
};

// The store's key index entry (memory only).
struct TIndexRec {
  int32_t RecNo = 0;  // 1-based slot
  int32_t Key = 0;
};

// Run-time references of the list records live in the lists themselves; on disk they are zero.
struct TCatRec {
  int32_t Key = 0;
  int32_t TitleCount = 0;
  int32_t TotalSeconds = 0;
  int32_t TotalBytes = 0;
  std::string Name;
  bool operator==(const TCatRec&) const = default;
};

struct TAlbRec {
  int32_t Key = 0;
  int32_t TitleCount = 0;
  int32_t TotalSeconds = 0;
  int32_t TotalBytes = 0;
  std::string Name;
  bool operator==(const TAlbRec&) const = default;
};

struct TPerfRec {
  int32_t Key = 0;
  std::string FirstName;
  std::string LastName;
  std::string FullName;
  bool operator==(const TPerfRec&) const = default;
};

// Encoders write every byte of the record: padding, unused bytes, run-time reference fields and the
// bytes after each string are zero, so a file's bytes depend only on the values.
void Encode(const TTuneRec& rec, uint8_t* out);
void Encode(const TCatRec& rec, uint8_t* out);
void Encode(const TAlbRec& rec, uint8_t* out);
void Encode(const TPerfRec& rec, uint8_t* out);
void Decode(const uint8_t* in, TTuneRec& rec);
void Decode(const uint8_t* in, TCatRec& rec);
void Decode(const uint8_t* in, TAlbRec& rec);
void Decode(const uint8_t* in, TPerfRec& rec);

template <typename T> constexpr size_t RecordSize();
template <> constexpr size_t RecordSize<TTuneRec>() { return kTuneRecSize; }
template <> constexpr size_t RecordSize<TCatRec>() { return kCatRecSize; }
template <> constexpr size_t RecordSize<TAlbRec>() { return kAlbRecSize; }
template <> constexpr size_t RecordSize<TPerfRec>() { return kPerfRecSize; }

// First name, one blank, last name, each trimmed and the whole trimmed again: a missing first name
// leaves the last name alone (no leading blank), and the other way round.
std::string MakeFullName(const std::string& firstName, const std::string& lastName);

// A file's identity beside its origin: what tells apart two files whose origins are cut to the same
// stored form.
struct OriginFile {
  int64_t size = 0;
  uint32_t crc = 0;  // CRC-32 of the whole file
};

}  // namespace tw
