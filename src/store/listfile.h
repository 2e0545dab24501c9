#pragma once
// The files of the side lists ("Categories.dex", "Artists.dex", "Albums_A.dex", "Albums_AT.dex").
// A list takes a file whole or not at all: a file that cannot be read, that ends in a cut record or
// whose keys are not usable is refused, and a list that refused its file never writes over it.
#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

namespace tw {

enum class ListFileRead { Loaded, Missing, Failed };

// "Albums_A.dex" and its kin hold a few thousand records at most; the cap keeps a stray huge file
// from being read into memory.
constexpr size_t kMaxListFileSize = size_t{64} << 20;
// The track file holds one 672-byte record per album row.
constexpr size_t kMaxTrackFileSize = size_t{512} << 20;

// Keyed list records (categories, albums, artists): every key positive and none twice.
ListFileRead ReadListFile(const std::string& path, std::vector<TCatRec>& out, std::string& error);
ListFileRead ReadListFile(const std::string& path, std::vector<TAlbRec>& out, std::string& error);
ListFileRead ReadListFile(const std::string& path, std::vector<TPerfRec>& out, std::string& error);
// Album rows: whole records only; rows of unknown albums are the caller's to drop.
ListFileRead ReadTrackFile(const std::string& path, std::vector<TTuneRec>& out, std::string& error);
// What ReadTrackFile would say, from the file's size alone: the rows themselves always decode.
ListFileRead CheckTrackFile(const std::string& path, std::string& error);

// Decimal key texts as the commands pass them: blanks around a key are allowed, anything else that
// is not a positive 32-bit number is refused.
bool ParseKeyText(const std::string& text, int32_t& key);
// All or nothing: false (and out untouched) when one text does not parse.
bool ParseKeyTexts(const std::vector<std::string>& texts, std::vector<int32_t>& out);

}  // namespace tw
