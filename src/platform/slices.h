#pragma once
// Work over a range shared out among threads, for the passes over a large library's rows.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace tw {

// How many slices a pass over `count` items is worth sharing out in: one below twice perThread
// items, at most one per core and eight.
inline size_t SlicesFor(size_t count, size_t perThread) {
  if (count < 2 * perThread) return 1;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min({count / perThread, cores, size_t{8}});
}

// work(slice, begin, end) over [0, count) in `parts` slices: the first on this thread, each other
// on a thread of its own. What a slice throws is thrown here once all have ended.
inline void ForSlices(size_t parts, size_t count, const std::function<void(size_t, size_t, size_t)>& work) {
  if (parts <= 1) return work(0, 0, count);
  const size_t step = (count + parts - 1) / parts;
  std::vector<std::exception_ptr> failed(parts);
  const auto slice = [&](size_t i) {
    try {
      work(i, i * step, std::min(count, (i + 1) * step));
    } catch (...) {
      failed[i] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (size_t i = 1; i < parts && i * step < count; ++i) threads.emplace_back(slice, i);
  slice(0);
  for (auto& t : threads) t.join();
  for (const auto& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace tw
