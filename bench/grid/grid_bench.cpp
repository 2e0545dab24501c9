// The main grid at 100,000 rows: filling it, sorting it in each of the nine orders, and listing the
// keys of a selection of every row. Targets: fill < 200 ms, each sort < 100 ms, keys < 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "grid/mygrid.h"

namespace tw {
namespace {

constexpr int kRows = 100000;

std::string Word(std::mt19937& rng, int minLen, int maxLen) {
  std::uniform_int_distribution<int> len(minLen, maxLen);
  std::uniform_int_distribution<int> letter(0, 25);
  std::string w;
  const int n = len(rng);
  for (int i = 0; i < n; ++i) w.push_back(static_cast<char>((i == 0 ? 'A' : 'a') + letter(rng)));
  return w;
}

// A library shaped like a real one: few categories, some thousands of artists, long origins.
const std::vector<TTuneRec>& Library() {
  static const std::vector<TTuneRec> tunes = [] {
    std::mt19937 rng(42);
    std::vector<std::string> categories;
    for (int i = 0; i < 40; ++i) categories.push_back(Word(rng, 4, 12));
    std::vector<std::pair<std::string, std::string>> artists;
    for (int i = 0; i < 3000; ++i) artists.emplace_back(Word(rng, 3, 10), Word(rng, 3, 12));
    std::uniform_int_distribution<int> pickCat(0, 39);
    std::uniform_int_distribution<int> pickArtist(0, 2999);
    std::uniform_int_distribution<int> seconds(0, 900);
    std::uniform_int_distribution<int> size(500, 400000);
    std::uniform_real_distribution<double> date(30000.0, 45000.0);
    std::vector<TTuneRec> out(kRows);
    for (int i = 0; i < kRows; ++i) {
      TTuneRec& r = out[static_cast<size_t>(i)];
      const auto& [first, last] = artists[static_cast<size_t>(pickArtist(rng))];
      r.TuneKey = i + 1;
      r.FileType = i % 10 == 0 ? "RMI" : "MIDI";
      r.CategoryName = categories[static_cast<size_t>(pickCat(rng))];
      r.CategoryKey = 1 + static_cast<int32_t>(r.CategoryName.size());
      r.FirstName = first;
      r.LastName = last;
      r.FullName = first + " " + last;
      r.Title = Word(rng, 4, 14) + " " + Word(rng, 3, 14);
      r.Seconds = seconds(rng);
      r.DurationText = std::to_string(r.Seconds / 60) + ":" + std::to_string(r.Seconds % 60);
      r.FileSize = size(rng);
      r.Origin = "/home/user/Music/" + Word(rng, 5, 10) + "/" + Word(rng, 5, 20) + ".mid";
      r.DateStamp = date(rng);
      r.DateObtained = date(rng);
    }
    return out;
  }();
  return tunes;
}

void Fill(TMyStringGrid& grid) {
  grid.SetColumnTitles(
      {"Category", "Artist", "Title", "Duration", "Type", "Size", "Date stamp", "Origin", "Date obtained"});
  grid.Sortable = true;
  grid.BeginRowsUpdate();
  for (const TTuneRec& r : Library()) grid.AppendRow(r);
  grid.EndRowsUpdate();
}

void BM_Fill(benchmark::State& state) {
  Library();
  for (auto _ : state) {
    auto grid = std::make_unique<TMyStringGrid>();
    Fill(*grid);
    benchmark::DoNotOptimize(grid->RowCount());
    state.PauseTiming();  // freeing the grid is not filling it
    grid.reset();
    state.ResumeTiming();
  }
}

void BM_Sort(benchmark::State& state) {
  const int column = static_cast<int>(state.range(0));
  int mode = -1;
  for (auto _ : state) {
    state.PauseTiming();
    auto grid = std::make_unique<TMyStringGrid>();
    Fill(*grid);
    grid->SetRow(kRows / 2);
    state.ResumeTiming();
    grid->Sort(column, true);
    state.PauseTiming();  // freeing the grid is not sorting it
    mode = grid->SortMode;
    grid.reset();
    state.ResumeTiming();
  }
  state.SetLabel("mode " + std::to_string(mode));
}

void BM_GetSelectedKeys(benchmark::State& state) {
  TMyStringGrid grid;
  Fill(grid);
  for (int r = 1; r < grid.RowCount(); ++r) grid.SetRowSelected(r, true);
  std::vector<std::string> keys;
  for (auto _ : state) {
    grid.GetSelectedKeys(keys);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetLabel(std::to_string(keys.size()) + " keys");
}

// Five repetitions of each, with their median, fastest and slowest (the library prints the cores and
// the load average in its header).
void Repeated(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min",
                       [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max",
                       [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(BM_Fill)->Apply(Repeated)->Iterations(5);
// Columns 0 to 8 of the main grid are the nine orders.
BENCHMARK(BM_Sort)->DenseRange(0, 8)->Apply(Repeated)->Iterations(3);
BENCHMARK(BM_GetSelectedKeys)->Apply(Repeated);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
