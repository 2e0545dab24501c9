#include "store/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "store/recordfile.h"
#include "temp_dir.h"

namespace tw {
namespace {

// A record with a distinct value in every field, so a field written at a wrong offset shows.
TTuneRec GoldenTune() {
  TTuneRec r;
  r.FileType = "MIDI";
  r.Live = true;
  r.SlotNo = 0x01020304;
  r.BlobOffset = 0x11121314;
  r.BlobLength = 0x21222324;
  r.CategoryKey = 0x31323334;
  r.ArtistKey = 0x41424344;
  r.TuneKey = 0x51525354;
  r.Seconds = 0x61626364;
  r.AlbumKey = 0x71727374;
  r.FileSize = 0x0A0B0C0D;
  r.Crc = static_cast<int32_t>(0xCBF43926u);
  r.DurationText = "1:02:09";
  r.CategoryName = "Classical";
  r.LastName = "Bach";
  r.FirstName = "Johann";
  r.FullName = "Johann Bach";
  r.Title = "Toccata";
  r.Origin = "/music/toccata.mid";
  r.DateStamp = 36526.5;
  r.DateObtained = 45000.25;
  return r;
}

std::string Str(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

TEST(TuneRec, GoldenRecordAtEveryOffset) {
  uint8_t b[kTuneRecSize];
  std::memset(b, 0xEE, sizeof b);
  Encode(GoldenTune(), b);

  struct IntField {
    size_t at;
    uint32_t value;
  };
  const IntField ints[] = {{8, 0x01020304},  {12, 0x11121314}, {16, 0x21222324}, {20, 0x31323334},
                           {24, 0x41424344}, {28, 0x51525354}, {32, 0x61626364}, {36, 0x71727374},
                           {40, 0x0A0B0C0D}, {44, 0xCBF43926}};
  for (const auto& f : ints) EXPECT_EQ(GetU32LE(b + f.at), f.value) << "offset " << f.at;

  struct StrField {
    size_t at;
    std::string value;
  };
  const StrField strs[] = {{0, "MIDI"},    {56, "1:02:09"},    {65, "Classical"}, {106, "Bach"},
                           {147, "Johann"}, {188, "Johann Bach"}, {271, "Toccata"},
                           {397, "/music/toccata.mid"}};
  for (const auto& f : strs) {
    EXPECT_EQ(b[f.at], f.value.size()) << "length at " << f.at;
    EXPECT_EQ(Str(b + f.at + 1, f.value.size()), f.value) << "offset " << f.at;
  }
  EXPECT_EQ(b[5], 1);
  EXPECT_EQ(GetF64LE(b + 656), 36526.5);
  EXPECT_EQ(GetF64LE(b + 664), 45000.25);

  // Padding, the unused block and the bytes after each string are zero: files are deterministic.
  for (size_t at : {6u, 7u, 48u, 55u, 653u, 655u}) EXPECT_EQ(b[at], 0) << "offset " << at;
  EXPECT_EQ(b[56 + 1 + 7], 0);  // after "1:02:09" in string[8]

  TTuneRec back;
  Decode(b, back);
  EXPECT_EQ(back, GoldenTune());
}

TEST(Records, EachTypeRoundTripsAndCutsLongNames) {
  const std::string name41(41, 'c');
  TCatRec cat{7, 3, 185, 12345, name41};
  TAlbRec alb{9, 2, 60, 999, "Album \xC3\xA9t\xC3\xA9"};
  TPerfRec perf{4, "Johann", "Bach", "Johann Bach"};

  uint8_t cb[kCatRecSize], ab[kAlbRecSize], pb[kPerfRecSize];
  Encode(cat, cb);
  Encode(alb, ab);
  Encode(perf, pb);
  TCatRec cat2;
  TAlbRec alb2;
  TPerfRec perf2;
  Decode(cb, cat2);
  Decode(ab, alb2);
  Decode(pb, perf2);

  EXPECT_EQ(cat2.Name, std::string(40, 'c'));
  cat.Name = cat2.Name;
  EXPECT_EQ(cat2, cat);
  EXPECT_EQ(alb2, alb);
  EXPECT_EQ(perf2, perf);
  // The run-time reference fields of both list records are written as zero.
  for (size_t at = 60; at < kCatRecSize; ++at) EXPECT_EQ(cb[at], 0);
  for (size_t at = 60; at < kAlbRecSize; ++at) EXPECT_EQ(ab[at], 0);
}

// Text that has a place in Windows-1252 is stored a byte a character, as the Windows version stores
// it, so a field of N keeps N accented letters; other text is stored as UTF-8.
TEST(Records, TextIsStoredAsWindows1252WhereItHasAPlaceThere) {
  std::string eAcutes;
  for (int i = 0; i < 130; ++i) eAcutes += "\xC3\xA9";
  TTuneRec r = GoldenTune();
  r.Title = eAcutes;                                         // 130 characters, 260 bytes of UTF-8
  r.FirstName = "Anton\xC3\xADn";                          // i-acute
  r.LastName = "Dvo\xC5\x99\xC3\xA1k";                   // r-caron has no place in Windows-1252
  r.CategoryName = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1";  // Greek
  r.Origin = "/m/\xE2\x82\xAC 100.mid";                   // the euro sign
  uint8_t b[kTuneRecSize];
  Encode(r, b);
  const struct {
    size_t at;
    std::string field;  // length byte and bytes
  } fields[] = {
      {271, "\x7D" + std::string(125, '\xE9')},
      {147, "\x07" "Anton\xEDn"},
      {106, "\x08" "Dvo\xC5\x99\xC3\xA1k"},
      {65, "\x0C" "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1"},
      {397, "\x0C" "/m/\x80 100.mid"},
  };
  for (const auto& f : fields) EXPECT_EQ(Str(b + f.at, f.field.size()), f.field) << "offset " << f.at;
  TTuneRec back;
  Decode(b, back);
  EXPECT_EQ(back.Title, eAcutes.substr(0, 250));
  EXPECT_EQ(back.FirstName, r.FirstName);
  EXPECT_EQ(back.LastName, r.LastName);
  EXPECT_EQ(back.CategoryName, r.CategoryName);
  EXPECT_EQ(back.Origin, r.Origin);

  TAlbRec album{1, 0, 0, 0, "\xC3\x89t\xC3\xA9"};  // "Ete" with accents
  uint8_t ab[kAlbRecSize];
  Encode(album, ab);
  EXPECT_EQ(Str(ab + 16, 4), "\x03\xC9t\xE9");
}

TEST(Records, WindowsTextAndOversizedLengthByteRead) {
  uint8_t b[kPerfRecSize] = {};
  b[4] = 0xFF;  // length byte above 40: reads 40 characters, never into the next field
  std::memset(b + 5, 'a', 40);
  b[45] = 5;
  std::memcpy(b + 46, "M\xFCller", 6);  // Windows-1252 u-umlaut, 6 bytes but length 5
  TPerfRec p;
  Decode(b, p);
  EXPECT_EQ(p.FirstName, std::string(40, 'a'));
  EXPECT_EQ(p.LastName, "M\xC3\xBClle");
}

TEST(Records, DatesRoundTripThroughUnixTime) {
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(0)), 0);
  const int64_t t = 1700000000;
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(t)), t);
  // 0.0 is 30 December 1899 at midnight and survives a trip through a record.
  TTuneRec r;
  r.DateStamp = 0.0;
  r.DateObtained = 45000.75;
  uint8_t b[kTuneRecSize];
  Encode(r, b);
  TTuneRec back;
  Decode(b, back);
  EXPECT_EQ(back.DateStamp, 0.0);
  EXPECT_EQ(back.DateObtained, 45000.75);
}

TEST(Records, FullNameWithoutOneOfTheNames) {
  EXPECT_EQ(MakeFullName("", "Bach"), "Bach");
  EXPECT_EQ(MakeFullName(" Johann ", ""), "Johann");
  EXPECT_EQ(MakeFullName(" Johann ", " Bach "), "Johann Bach");
}

TEST(RecordFile, YieldsWholeRecordsOnly) {
  testing::TempDir dir;
  const std::vector<TCatRec> cats = {{1, 0, 0, 0, "Rock"}, {2, 0, 0, 0, "Jazz"}};
  ASSERT_TRUE(WriteRecordFile(dir.file("Categories.dex"), cats));
  std::string bytes = testing::ReadBytes(dir.file("Categories.dex"));
  ASSERT_EQ(bytes.size(), 2 * kCatRecSize);

  struct Case {
    size_t size;
    size_t records;
  };
  for (const Case c : {Case{0, 0}, Case{kCatRecSize - 1, 0}, Case{kCatRecSize + 10, 1}, Case{2 * kCatRecSize, 2}}) {
    testing::WriteBytes(dir.file("cut.dex"), bytes.substr(0, c.size));
    std::vector<TCatRec> got;
    ASSERT_TRUE(ReadRecordFile(dir.file("cut.dex"), got));
    EXPECT_EQ(got.size(), c.records) << c.size;
  }
  std::vector<TCatRec> got;
  EXPECT_FALSE(ReadRecordFile(dir.file("missing.dex"), got));
}

}  // namespace
}  // namespace tw
