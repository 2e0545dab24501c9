#include "platform/heaproom.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace tw {
namespace {

// After a burst in the room, the heap is back to its usual ways: what the burst freed goes back to
// the system, and large blocks get mappings of their own again.
TEST(HeapRoom, TheHeapGivesBackTheBurstAfterwards) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no heap of this kind";
#else
  const size_t before = mallinfo2().arena;
  {
    const HeapRoom room(size_t{64} << 20);
    std::vector<std::unique_ptr<char[]>> burst;
    for (int i = 0; i < 100000; ++i) burst.emplace_back(new char[200]);
    std::vector<char> large(size_t{8} << 20, 1);
    EXPECT_GT(mallinfo2().arena, before + (size_t{20} << 20));  // the burst and the vector on the heap
  }
  EXPECT_LT(mallinfo2().arena, before + (size_t{4} << 20));
  const size_t mapped = mallinfo2().hblks;
  void* volatile block = std::malloc(size_t{1} << 20);
  EXPECT_EQ(mallinfo2().hblks, mapped + 1);
  std::free(block);
#endif
}

}  // namespace
}  // namespace tw
