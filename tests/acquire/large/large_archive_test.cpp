// An archive that unpacks to 2.5 GiB: gigabytes of disk traffic, so it runs alone and with a
// time-out of its own.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>

#include "acquire/importer.h"
#include "acquire_fixtures.h"

namespace tw {
namespace {

using testing::Archive;
using testing::Library;

// Bytes of every file under folder (0 when it is gone).
uint64_t BytesUnder(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

TEST(ZipRoad, ALargeArchiveNeverTakesMoreTemporarySpaceThanOneEntry) {
  // 40 entries of 63 MiB that are no tunes: 2.5 GiB unpacked from a small archive.
  constexpr size_t kEntry = size_t{63} << 20;
  Library lib(true);
  const std::string bytes(kEntry, '\0');
  const std::string zipPath = lib.dir.file("wide.zip");
  int code = 0;
  zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr);
  for (int i = 0; i < 40; ++i) {
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);  // one buffer, 40 entries
    const zip_int64_t index = zip_file_add(za, ("e" + std::to_string(i) + ".mid").c_str(), src, 0);
    ASSERT_GE(index, 0);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  ASSERT_EQ(zip_close(za), 0);
  ASSERT_LT(std::filesystem::file_size(zipPath), uint64_t{16} << 20);  // small beside what it unpacks to

  uint64_t most = 0;
  int seen = 0;
  lib.dialog.onExtracted = [&] {
    ++seen;
    most = std::max(most, BytesUnder(lib.dir.file("ForTempZips")) + BytesUnder(lib.dir.file("TempZips")));
  };
  const ImportResult r = lib.importer->ImportFile(Archive(zipPath));
  EXPECT_EQ(seen, 40);
  EXPECT_GE(most, kEntry);  // each entry was unpacked in turn...
  EXPECT_LT(most, kEntry + (uint64_t{1} << 20));  // ...and alone
  EXPECT_TRUE(r.keys.empty());
  EXPECT_EQ(lib.store->MyDB.LiveCount(), 0);
  EXPECT_EQ(r.text.rfind("OK decompressing but ", 0), 0u) << r.text;
  EXPECT_FALSE(std::filesystem::exists(lib.dir.file("ForTempZips")));
}

}  // namespace
}  // namespace tw
