#pragma once
// The live slots by origin, so that the duplicate test of every scanned or downloaded file does not
// walk all slots. A hash table of slot numbers: the origins themselves stay in the slots, and the
// table costs 8 bytes per bucket, two to four buckets per live slot, not a copy of each origin.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tw {

class OriginIndex {
 public:
  // Yields a slot's origin in its stored form; the view need only live until the next call.
  using OriginOf = std::function<std::string_view(int32_t slot)>;

  explicit OriginIndex(OriginOf originOf) : originOf_(std::move(originOf)) {}

  void Clear();
  // Makes room for this many entries at once (avoids rehashing while a store is opened).
  void Reserve(size_t entries);
  void Insert(int32_t slot, std::string_view origin);
  void Remove(int32_t slot, std::string_view origin);
  // The lowest slot whose origin equals the text exactly (and that accept takes, when given), 0 when
  // there is none.
  int32_t Find(std::string_view origin, const std::function<bool(int32_t slot)>& accept = {}) const;
  size_t size() const { return count_; }

  static uint32_t Hash(std::string_view text);

 private:
  struct Bucket {
    uint32_t hash = 0;
    int32_t slot = 0;  // 0: empty
  };
  void Grow(size_t capacity);
  void Place(Bucket bucket);

  OriginOf originOf_;
  std::vector<Bucket> buckets_;  // a power of two in size, or empty
  size_t count_ = 0;
};

}  // namespace tw
