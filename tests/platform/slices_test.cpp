#include "platform/slices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace tw {
namespace {

// Every item is worked on exactly once, whatever the split; what a slice on another thread throws
// comes back to the caller once every slice has ended.
TEST(ForSlices, CoversEachItemOnceAndPassesAThrowBack) {
  for (const size_t parts : {size_t{1}, size_t{3}, size_t{8}}) {
    for (const size_t count : {size_t{0}, size_t{5}, size_t{1000}}) {
      std::vector<std::atomic<int>> seen(count);
      ForSlices(parts, count, [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) ++seen[i];
      });
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], 1) << parts << " parts, item " << i;
    }
  }
  std::atomic<int> ended{0};
  EXPECT_THROW(ForSlices(4, 100,
                         [&](size_t slice, size_t, size_t) {
                           ++ended;
                           if (slice == 2) throw std::runtime_error("read error");
                         }),
               std::runtime_error);
  EXPECT_EQ(ended, 4);
}

}  // namespace
}  // namespace tw
