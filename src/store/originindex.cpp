#include "store/originindex.h"

namespace tw {

namespace {

constexpr size_t kMinCapacity = 64;

size_t CapacityFor(size_t entries) {
  // Load factor at most 1/2 keeps linear probing short.
  size_t capacity = kMinCapacity;
  while (capacity < entries * 2) capacity *= 2;
  return capacity;
}

}  // namespace

uint32_t OriginIndex::Hash(std::string_view text) {
  // FNV-1a, 64 bits folded to 32: origins are short, and the table compares the text on a hit.
  uint64_t h = 14695981039346656037ull;
  for (const char c : text) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

void OriginIndex::Clear() {
  buckets_.clear();
  buckets_.shrink_to_fit();
  count_ = 0;
}

void OriginIndex::Reserve(size_t entries) {
  if (CapacityFor(entries) > buckets_.size()) Grow(CapacityFor(entries));
}

void OriginIndex::Grow(size_t capacity) {
  std::vector<Bucket> old;
  old.swap(buckets_);
  buckets_.assign(capacity, Bucket{});
  for (const Bucket& b : old) {
    if (b.slot != 0) Place(b);
  }
}

void OriginIndex::Place(Bucket bucket) {
  const size_t mask = buckets_.size() - 1;
  size_t i = bucket.hash & mask;
  while (buckets_[i].slot != 0) i = (i + 1) & mask;
  buckets_[i] = bucket;
}

void OriginIndex::Insert(int32_t slot, std::string_view origin) {
  if ((count_ + 1) * 2 > buckets_.size()) Grow(CapacityFor(count_ + 1));
  Place(Bucket{Hash(origin), slot});
  ++count_;
}

void OriginIndex::Remove(int32_t slot, std::string_view origin) {
  if (buckets_.empty()) return;
  const size_t mask = buckets_.size() - 1;
  size_t i = Hash(origin) & mask;
  while (buckets_[i].slot != slot) {
    if (buckets_[i].slot == 0) return;  // not indexed
    i = (i + 1) & mask;
  }
  // Backward-shift deletion: later entries of the run move up so that no probe stops early.
  size_t hole = i;
  for (size_t j = (hole + 1) & mask; buckets_[j].slot != 0; j = (j + 1) & mask) {
    const size_t home = buckets_[j].hash & mask;
    // The entry at j may fill the hole when its home does not lie cyclically in (hole, j].
    const bool homeInRange = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!homeInRange) {
      buckets_[hole] = buckets_[j];
      hole = j;
    }
  }
  buckets_[hole] = Bucket{};
  --count_;
}

int32_t OriginIndex::Find(std::string_view origin, const std::function<bool(int32_t slot)>& accept) const {
  if (buckets_.empty()) return 0;
  const uint32_t hash = Hash(origin);
  const size_t mask = buckets_.size() - 1;
  int32_t best = 0;
  // Equal origins share a hash, so every duplicate lies in this one run.
  for (size_t i = hash & mask; buckets_[i].slot != 0; i = (i + 1) & mask) {
    const Bucket& b = buckets_[i];
    if (b.hash != hash || (best != 0 && b.slot > best)) continue;
    if (originOf_(b.slot) == origin && (!accept || accept(b.slot))) best = b.slot;
  }
  return best;
}

}  // namespace tw
