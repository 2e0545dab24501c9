#pragma once
// A tune store for the mail tests: tunes by key with their bytes, exported as the store would.
#include <map>
#include <string>

#include "share/mailattach.h"
#include "temp_dir.h"

namespace tw::testing {

class FakeTuneSource : public IMailTuneSource {
 public:
  void Add(int32_t key, const std::string& title, const std::string& bytes, const std::string& artist = "Ann Lee") {
    TTuneRec rec;
    rec.TuneKey = key;
    rec.Title = title;
    rec.CategoryName = "Folk";
    rec.FullName = artist;
    rec.DurationText = "1:05";
    rec.FileSize = static_cast<int32_t>(bytes.size());
    tunes_[key] = {rec, bytes};
  }
  bool ReadByKey(TTuneRec& rec, int32_t key) const override {
    auto it = tunes_.find(key);
    if (it == tunes_.end()) return false;
    rec = it->second.first;
    return true;
  }
  bool ExportTune(int32_t key, const std::string& path) override {
    if (failExport) return false;
    WriteBytes(path, tunes_.at(key).second);
    return true;
  }
  const std::string& Bytes(int32_t key) { return tunes_.at(key).second; }
  bool failExport = false;

 private:
  std::map<int32_t, std::pair<TTuneRec, std::string>> tunes_;
};

// A tune-like file: a MIDI header and then bytes that vary with the seed.
inline std::string TuneBytes(int seed, size_t size) {
  std::string bytes = "MThd";
  uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
  while (bytes.size() < size) {
    x = x * 1664525u + 1013904223u;
    bytes += static_cast<char>(x >> 24);
  }
  return bytes;
}

}  // namespace tw::testing
