#pragma once
// Where each key stands in a list kept in a vector (the categories, the albums). The tunes of a
// large library look up their category or album by key one by one while it loads, so a walk of the
// list per look-up added up. The owner tells every change but an append; the table is made again at
// the next look-up, or grows by what was appended. A position whose entry no longer holds the key is
// not trusted, so a change the owner forgot costs a new table rather than a wrong album.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace tw {

class KeyPositions {
 public:
  void Changed() { valid_ = false; }

  // The first position whose entry's key is key, or -1.
  template <typename Entries, typename KeyOf>
  int Find(const Entries& entries, int32_t key, KeyOf keyOf) const {
    if (!valid_ || entries.size() < size_) Build(entries, keyOf);
    for (; size_ < entries.size(); ++size_) positions_.try_emplace(keyOf(entries[size_]), size_);
    auto it = positions_.find(key);
    if (it != positions_.end() && keyOf(entries[it->second]) != key) {
      Build(entries, keyOf);
      it = positions_.find(key);
    }
    return it == positions_.end() ? -1 : static_cast<int>(it->second);
  }

 private:
  template <typename Entries, typename KeyOf>
  void Build(const Entries& entries, KeyOf keyOf) const {
    positions_.clear();
    positions_.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) positions_.try_emplace(keyOf(entries[i]), i);
    size_ = entries.size();
    valid_ = true;
  }

  mutable std::unordered_map<int32_t, size_t> positions_;
  mutable size_t size_ = 0;
  mutable bool valid_ = false;
};

}  // namespace tw
