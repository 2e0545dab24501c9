#pragma once
// Room on the heap for a burst of small allocations, in transparent huge pages. Opening a large
// library makes hundreds of thousands of small allocations within a second; where every fresh
// 4 KiB page costs a fault of its own (virtual machines above all) those faults were a third of
// the start-up. malloc takes its memory from the top of the heap, so the burst's room is made
// there in advance and advised to the kernel as huge pages: one fault per 2 MiB instead of 512.
// Nothing is touched in advance, so memory is only used as the burst uses it.
#include <cstddef>

namespace tw {

class HeapRoom {
 public:
  explicit HeapRoom(size_t bytes);
  ~HeapRoom();  // gives back to the system what the burst left unused
  HeapRoom(const HeapRoom&) = delete;
  HeapRoom& operator=(const HeapRoom&) = delete;

 private:
  bool made_ = false;
};

// Gives the free pages of the heap back to the system, after a burst of memory that is over.
void TrimHeap();

}  // namespace tw
