#pragma once
// Helpers shared by the grid's source files.
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "grid/mygrid.h"

namespace tw {

constexpr int kDefaultColWidth = 64;
constexpr int kDefaultCharWidth = 7;  // the headless stand-in for a font
constexpr int kCellPadding = 6;       // a column is its widest text plus this

// A structural change of the rows: reported to the window once, when the outermost update ends.
// How many slices a pass over `count` rows is worth sharing out in: one below twice perThread rows,
// at most one per core and eight.
inline size_t SlicesFor(size_t count, size_t perThread) {
  if (count < 2 * perThread) return 1;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min({count / perThread, cores, size_t{8}});
}

// work(slice, begin, end) over [0, count) in `parts` slices: the first on this thread, each other
// on a thread of its own.
inline void ForSlices(size_t parts, size_t count, const std::function<void(size_t, size_t, size_t)>& work) {
  if (parts <= 1) return work(0, 0, count);
  const size_t step = (count + parts - 1) / parts;
  std::vector<std::thread> threads;
  for (size_t i = 1; i * step < count; ++i)
    threads.emplace_back([&work, i, step, count] { work(i, i * step, std::min(count, (i + 1) * step)); });
  work(0, 0, std::min(count, step));
  for (auto& t : threads) t.join();
}

class TMyStringGrid::RowsChange {
 public:
  explicit RowsChange(TMyStringGrid& grid) : grid_(grid) {
    grid_.BeginRowsUpdate();
    grid_.RowsChanged();
  }
  ~RowsChange() { grid_.EndRowsUpdate(); }
  RowsChange(const RowsChange&) = delete;
  RowsChange& operator=(const RowsChange&) = delete;

 private:
  TMyStringGrid& grid_;
};

class TMyStringGrid::Busy {
 public:
  explicit Busy(TMyStringGrid& grid) : grid_(grid) {
    if (grid_.view_) grid_.view_->GridBusy(true);
  }
  ~Busy() {
    if (grid_.view_) grid_.view_->GridBusy(false);
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  TMyStringGrid& grid_;
};

}  // namespace tw
