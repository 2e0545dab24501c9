// A tune store opened from any bytes. The input is a 4-byte little-endian length n, then n bytes of
// "Music.dex" and the rest as "Music.dax". Opening must succeed, every live tune must either extract
// exactly its stored bytes or be refused, the key and origin indexes must find what the slots hold,
// and a pack must keep every whole live tune byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/fileio.h"
#include "platform/text.h"
#include "store/tmydb.h"
#include "temp_dir.h"

namespace {

using tw::testing::ReadBytes;
using tw::testing::WriteBytes;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Live tunes whose blob lies inside the data file, by key (first slot of a key wins).
std::map<int32_t, std::string> WholeTunes(tw::TMyDB& db, const std::string& dir, std::string_view dax) {
  std::map<int32_t, std::string> whole;
  tw::TTuneRec rec;
  for (int32_t slot = 1; slot <= db.RecordCount(); ++slot) {
    Check(db.ReadRec(rec, slot));
    if (!rec.Live) continue;
    const int32_t found = db.FindRecNo(rec.TuneKey);
    tw::TTuneRec byKey;
    Check(found != 0 && db.ReadRec(byKey, found) && byKey.Live && byKey.TuneKey == rec.TuneKey && found <= slot);
    // An origin that trimming or the 255-byte cut would change cannot be asked for as it is.
    if (tw::Trim(rec.Origin) == rec.Origin && tw::StoredForm(rec.Origin, tw::kOriginLen) == rec.Origin) {
      int32_t key = 0;
      Check(db.FindByOrigin(rec.Origin, key));
    }
    if (found != slot) continue;
    const bool inside = rec.BlobOffset >= 0 && rec.BlobLength >= 0 &&
                        static_cast<uint64_t>(rec.BlobOffset) + static_cast<uint64_t>(rec.BlobLength) <= dax.size();
    tw::TTuneRec extracted;
    Check(db.ExtractBlob(extracted, dir + "/blob", rec.TuneKey) == inside);
    if (!inside) continue;
    const std::string bytes = ReadBytes(dir + "/blob");
    Check(bytes == dax.substr(static_cast<size_t>(rec.BlobOffset), static_cast<size_t>(rec.BlobLength)));
    whole[rec.TuneKey] = bytes;
  }
  return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 16)) return 0;
  const uint32_t n = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                     (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
  const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string_view dex = rest.substr(0, std::min<size_t>(n, rest.size()));
  const std::string_view dax = rest.substr(dex.size());
  if (dex.size() > 200 * tw::kTuneRecSize) return 0;

  tw::testing::TempDir dir;
  WriteBytes(dir.file("Music.dex"), dex);
  WriteBytes(dir.file("Music.dax"), dax);
  std::map<int32_t, std::string> whole;
  {
    tw::TMyDB db;
    db.Open(dir.file("Music"));
    Check(db.RecordCount() == static_cast<int32_t>(dex.size() / tw::kTuneRecSize));
    whole = WholeTunes(db, dir.path(), dax);
    // Delete one tune so the pack has work, then pack.
    if (!whole.empty()) {
      Check(db.DeleteRec(db.FindRecNo(whole.begin()->first), false, false));
      whole.erase(whole.begin());
    }
    db.FreeSpaceProbe = [](const std::string&) { return UINT64_MAX / 8; };
    int32_t deleted = 0;
    int32_t kept = 0;
    db.Pack(deleted, kept);
    if (db.IsOpen()) return 0;  // refused: a live blob outside the data file, files untouched
  }
  tw::TMyDB packed;
  packed.Open(dir.file("Music"));
  const std::string newDax = ReadBytes(dir.file("Music.dax"));
  const auto after = WholeTunes(packed, dir.path(), newDax);
  for (const auto& [key, bytes] : whole) {
    const auto it = after.find(key);
    Check(it != after.end() && it->second == bytes);
  }
  Check(!tw::FileExists(dir.file("InfoTemp.bak")) && !tw::FileExists(dir.file("DataTemp.bak")));
  return 0;
}
