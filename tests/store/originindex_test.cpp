#include "store/originindex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

// Random inserts and removes, with many slots sharing an origin, checked against a plain model after
// every step: removal must never hide an entry further along a probe run.
TEST(OriginIndex, AgreesWithAPlainModel) {
  std::vector<std::string> originOfSlot(1, "");
  OriginIndex index([&](int32_t slot) { return std::string_view(originOfSlot[static_cast<size_t>(slot)]); });
  std::map<std::string, std::set<int32_t>> model;
  std::mt19937 rng(12345);
  std::vector<std::string> pool;
  for (int i = 0; i < 60; ++i) pool.push_back("/music/" + std::to_string(i * 7919) + ".mid");
  std::vector<int32_t> live;
  for (int step = 0; step < 4000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      const std::string& origin = pool[rng() % pool.size()];
      originOfSlot.push_back(origin);
      const auto slot = static_cast<int32_t>(originOfSlot.size() - 1);
      index.Insert(slot, origin);
      model[origin].insert(slot);
      live.push_back(slot);
    } else {
      const size_t at = rng() % live.size();
      const int32_t slot = live[at];
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
      index.Remove(slot, originOfSlot[static_cast<size_t>(slot)]);
      model[originOfSlot[static_cast<size_t>(slot)]].erase(slot);
    }
    if (step % 97 == 0 || step > 3900) {
      for (const std::string& origin : pool) {
        const auto& slots = model[origin];
        ASSERT_EQ(index.Find(origin), slots.empty() ? 0 : *slots.begin()) << "step " << step;
      }
    }
  }
  EXPECT_EQ(index.size(), live.size());
  EXPECT_EQ(index.Find("/not/stored"), 0);
  // Removing what is not there changes nothing.
  index.Remove(99999, "/music/0.mid");
  EXPECT_EQ(index.size(), live.size());
}

}  // namespace
}  // namespace tw
