/*
 * Loads the side-list files into record vectors and parses the key texts of commands. Every reader
 * goes through ReadWhole, which settles whether the file is missing, unreadable or cut before it
 * decodes anything; ReadKeyed then checks the keys of the decoded records. CheckTrackFile applies
 * the same missing and size tests but decodes no rows.
 */
#include "store/listfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <unordered_set>

#include "platform/fileio.h"
#include "platform/text.h"
#include "store/recordfile.h"

namespace tw {
namespace {

std::string Quoted(const std::string& path) {
  return "\"" + ExtractFileName(path) + "\"";
}

// Zero bytes pass, so an empty file loads as a list without records. With 672-byte records, 1,344
// bytes pass and 1,000 are refused.
bool WholeRecords(const std::string& path, size_t bytes, size_t size, std::string& error) {
  if (bytes % size == 0) return true;
  error = Quoted(path) + " is damaged: its " + std::to_string(bytes) + " bytes are not a whole number of " +
          std::to_string(size) + "-byte records";
  return false;
}

// Missing only when nothing at all is there; anything else that cannot be read is a failure, so
// that a file the user has is never taken for an empty list and then overwritten.
bool IsMissing(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

template <typename T>
ListFileRead ReadWhole(const std::string& path, size_t cap, std::vector<T>& out, std::string& error) {
  // Emptied before the first test, so the caller holds no old records when the result is Missing
  // or Failed.
  out.clear();
  if (IsMissing(path)) return ListFileRead::Missing;
  std::string bytes;
  std::string why;
  if (!ReadFileCapped(path, cap, bytes, &why)) {
    error = "Cannot read " + Quoted(path) + ": " + why;
    return ListFileRead::Failed;
  }
  if (!WholeRecords(path, bytes.size(), RecordSize<T>(), error)) return ListFileRead::Failed;
  out = ParseRecords<T>(bytes);
  return ListFileRead::Loaded;
}

template <typename T>
ListFileRead ReadKeyed(const std::string& path, std::vector<T>& out, std::string& error) {
  const ListFileRead result = ReadWhole(path, kMaxListFileSize, out, error);
  if (result != ListFileRead::Loaded) return result;
  std::unordered_set<int32_t> seen;
  for (size_t i = 0; i < out.size(); ++i) {
    const int32_t key = out[i].Key;
    // The insert reports false for a key already in the set: keys 5, 7, 5 fail at i = 2 and the
    // message names record 3. Zero and negative keys are caught first and get the shorter message.
    if (key <= 0 || !seen.insert(key).second) {
      error = Quoted(path) + " is damaged: record " + std::to_string(i + 1) + " has the key " +
              std::to_string(key) + (key <= 0 ? "" : ", which an earlier record has");
      // ReadWhole has already filled the vector, so it is emptied again; a refused file must leave
      // no usable records behind.
      out.clear();
      return ListFileRead::Failed;
    }
  }
  return result;
}

}  // namespace

ListFileRead ReadListFile(const std::string& path, std::vector<TCatRec>& out, std::string& error) {
  return ReadKeyed(path, out, error);
}
ListFileRead ReadListFile(const std::string& path, std::vector<TAlbRec>& out, std::string& error) {
  return ReadKeyed(path, out, error);
}
ListFileRead ReadListFile(const std::string& path, std::vector<TPerfRec>& out, std::string& error) {
  return ReadKeyed(path, out, error);
}
ListFileRead ReadTrackFile(const std::string& path, std::vector<TTuneRec>& out, std::string& error) {
  return ReadWhole(path, kMaxTrackFileSize, out, error);
}

ListFileRead CheckTrackFile(const std::string& path, std::string& error) {
  if (IsMissing(path)) return ListFileRead::Missing;
  size_t size = 0;
  std::string why;
  if (!FileReadableCapped(path, kMaxTrackFileSize, &size, &why)) {
    error = "Cannot read " + Quoted(path) + ": " + why;
    return ListFileRead::Failed;
  }
  return WholeRecords(path, size, RecordSize<TTuneRec>(), error) ? ListFileRead::Loaded : ListFileRead::Failed;
}

bool ParseKeyText(const std::string& text, int32_t& key) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars stops without an error at the first character that is no digit, so only the end
  // test refuses "12x". A number too large for 32 bits comes back as an error code. In each case
  // key keeps its old value.
  if (ec != std::errc() || end != t.data() + t.size() || value <= 0) return false;
  key = value;
  return true;
}

bool ParseKeyTexts(const std::vector<std::string>& texts, std::vector<int32_t>& out) {
  std::vector<int32_t> keys;
  keys.reserve(texts.size());
  for (const auto& t : texts) {
    int32_t k = 0;
    if (!ParseKeyText(t, k)) return false;
    keys.push_back(k);
  }
  out = std::move(keys);
  return true;
}

}  // namespace tw
