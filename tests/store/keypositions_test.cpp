#include "store/keypositions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tw {
namespace {

struct Entry {
  int32_t key;
};

int Linear(const std::vector<Entry>& entries, int32_t key) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].key == key) return static_cast<int>(i);
  return -1;
}

// Random inserts, removals and reorders, with duplicate keys among them: every look-up must agree
// with a walk of the list, the first of duplicates included.
TEST(KeyPositions, AgreesWithAWalkOfTheListThroughChanges) {
  std::mt19937 random(7);
  std::vector<Entry> entries;
  KeyPositions positions;
  const auto keyOf = [](const Entry& e) { return e.key; };
  for (int step = 0; step < 5000; ++step) {
    const int what = static_cast<int>(random() % 10);
    const bool tell = random() % 4 != 0;
    if (what < 4) {
      entries.push_back({static_cast<int32_t>(random() % 60)});
    } else if (what < 6 && !entries.empty()) {
      entries.erase(entries.begin() + static_cast<long>(random() % entries.size()));
    } else if (what == 6) {
      std::shuffle(entries.begin(), entries.end(), random);
    } else if (what == 7 && entries.size() > 1) {
      std::swap(entries.front(), entries.back());
    }
    // Appends are told now and then; removals and reorders always, as the lists do.
    if (tell || what >= 4) positions.Changed();
    for (int32_t key = -1; key <= 60; key += 7) {
      ASSERT_EQ(positions.Find(entries, key, keyOf), Linear(entries, key)) << "step " << step << " key " << key;
    }
  }
}

}  // namespace
}  // namespace tw
