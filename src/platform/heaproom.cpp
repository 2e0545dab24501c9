#include "platform/heaproom.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tw {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// glibc's own starting values for both thresholds.
constexpr int kDefaultThreshold = 128 * 1024;
constexpr int kMostMmapThreshold = 32 << 20;  // the highest glibc takes on 64-bit systems
constexpr size_t kBlock = size_t{16} << 20;

}  // namespace

HeapRoom::HeapRoom(size_t bytes) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  if (bytes < 4 * kHugePage || bytes > (size_t{1} << 30)) return;
  // While the room is there: the heap top is not given back when the block below is freed, and
  // the burst's large vectors come from the room as well instead of fresh mappings of their own.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(bytes + 2 * kBlock));
  mallopt(M_MMAP_THRESHOLD, kMostMmapThreshold);
  // In blocks below the mmap threshold, so that each comes from the heap's top, one above the other.
  std::vector<void*> blocks;
  blocks.reserve(bytes / kBlock + 1);
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (size_t made = 0; made < bytes; made += kBlock) {
    void* block = std::malloc(kBlock);
    if (!block) break;
    blocks.push_back(block);
    low = std::min(low, reinterpret_cast<uintptr_t>(block));
    high = std::max(high, reinterpret_cast<uintptr_t>(block) + kBlock);
  }
  // Advice only: where the kernel does not take it, the pages are ordinary ones. The blocks are
  // one run unless the heap could not grow in place, and then each is advised on its own.
  const auto advise = [](uintptr_t from, uintptr_t to) {
    const uintptr_t begin = (from + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = to & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  };
  if (!blocks.empty() && high - low <= blocks.size() * (kBlock + 64)) {
    advise(low, high);
  } else {
    for (void* block : blocks) advise(reinterpret_cast<uintptr_t>(block), reinterpret_cast<uintptr_t>(block) + kBlock);
  }
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  made_ = true;
#else
  (void)bytes;
#endif
}

HeapRoom::~HeapRoom() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  if (!made_) return;
  mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
  mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
  malloc_trim(0);
#endif
}

void TrimHeap() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  malloc_trim(0);
#endif
}

}  // namespace tw
