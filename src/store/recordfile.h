#pragma once
// Whole record files: headerless runs of fixed-size records. Reading yields the whole records only
// (trailing bytes of a cut record are ignored); writing replaces the file atomically.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileio.h"
#include "store/records.h"

namespace tw {

// Library files never reach 2 GiB: offsets in them are 32-bit.
constexpr size_t kMaxRecordFileSize = size_t{1} << 31;

template <typename T>
std::vector<T> ParseRecords(std::string_view bytes) {
  constexpr size_t size = RecordSize<T>();
  std::vector<T> out(bytes.size() / size);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < out.size(); ++i) Decode(p + i * size, out[i]);
  return out;
}

template <typename T>
std::string SerializeRecords(const std::vector<T>& records) {
  constexpr size_t size = RecordSize<T>();
  std::string bytes(records.size() * size, '\0');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  for (size_t i = 0; i < records.size(); ++i) Encode(records[i], p + i * size);
  return bytes;
}

// A missing file reads as an error; an empty one as no records.
template <typename T>
bool ReadRecordFile(const std::string& path, std::vector<T>& out, std::string* error = nullptr) {
  std::string bytes;
  if (!ReadFileCapped(path, kMaxRecordFileSize, bytes, error)) {
    out.clear();
    return false;
  }
  out = ParseRecords<T>(bytes);
  return true;
}

template <typename T>
bool WriteRecordFile(const std::string& path, const std::vector<T>& records, std::string* error = nullptr) {
  return AtomicWriteFile(path, SerializeRecords(records), error);
}

}  // namespace tw
