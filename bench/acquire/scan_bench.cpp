// The scans against their peers from findutils and zip, on a tree of 200,000 files in 10,000 folders
// of which 2,000 are songs of 5 to 60 KB named .mid, .MID or .Mid, with a warm cache:
// - the search alone against `find TREE -xdev -iname '*.mid'`: at most 0.4 times its time;
// - search and import into a fresh store against that find piped into `zip -9 -j -q out.zip -@`:
//   at most 0.75 times its time.
// Medians of the rounds; the number of cores is printed, since the search uses several.
//
//   scan_bench [--rounds N] [--songs N] [--files N] [--folders N]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../player/song_generator.h"
#include "acquire/scans.h"
#include "acquire/storeadapters.h"
#include "platform/fileio.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/tdmm2.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kWalkBudget = 0.4;
constexpr double kImportBudget = 0.75;

struct Options {
  int rounds = 3;
  int songs = 2000;
  int files = 200000;
  int folders = 10000;
};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "scan_bench: %s\n", what.c_str());
  std::exit(2);
}

// Folders two levels deep; the songs spread over them, the other files small.
void BuildTree(const std::string& tree, const Options& o) {
  const int top = std::max(1, static_cast<int>(std::sqrt(o.folders)));
  std::vector<std::string> folders;
  for (int i = 0; static_cast<int>(folders.size()) < o.folders; ++i) {
    const std::string parent = tree + "/d" + std::to_string(i % top);
    folders.push_back(i < top ? parent : parent + "/s" + std::to_string(i));
    fs::create_directories(folders.back());
  }
  const char* const kExtensions[] = {".mid", ".MID", ".Mid"};
  for (int i = 0; i < o.songs; ++i) {
    tw::bench::SongSpec spec;
    spec.seed = 9000 + static_cast<uint64_t>(i);
    spec.format = i % 3 == 0 ? 0 : 1;
    spec.tracks = 1 + (i * 7) % 16;
    spec.targetBytes = static_cast<size_t>(5000 * std::pow(12.0, double((i * 37) % o.songs) / (o.songs - 1)));
    spec.tempoChanges = (i * 5) % 20;
    const std::string path = folders[static_cast<size_t>(i * 7919) % folders.size()] + "/song_" +
                             std::to_string(i) + kExtensions[i % 3];
    if (!tw::AtomicWriteFile(path, tw::bench::SongGenerator::Generate(spec))) Die("cannot write songs");
  }
  const char* const kOthers[] = {".txt", ".jpg", ".midi", ".wav", ".doc"};
  for (int i = o.songs; i < o.files; ++i) {
    const std::string path =
        folders[static_cast<size_t>(i) % folders.size()] + "/file_" + std::to_string(i) + kOthers[i % 5];
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Die("cannot write " + path);
    std::fputs("data", f);
    std::fclose(f);
  }
}

// Processor seconds used so far by this process (self) or by the programs it ran and waited for.
double CpuSeconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double TimeShell(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) Die("failed: " + command);
  return Seconds(start);
}

// Every scan callback, with nothing to show.
class QuietView : public tw::IScanView {
 public:
  tw::ScanStops& Stops() override { return stops_; }
  void AddRow(const std::string&, const std::string&) override {}
  void SetAction(size_t, const std::string&) override {}
  void ShowCounts(size_t, int64_t, int64_t, size_t) override {}
  void EnterImportPhase() override {}
  void SetImportRange(int, int) override {}
  void SetImportPosition(int) override {}
  void Pump() override {}
  int ShowMessageDlg(const std::string& text, tw::MsgDlgType, tw::MsgDlgButtons, int) override {
    Die("box: " + text);
  }

 private:
  tw::ScanStops stops_;
};

double TimeWalk(const std::string& tree, size_t expected) {
  const auto start = Clock::now();
  std::vector<std::string> finds;
  if (tw::WalkForMidiFiles(tree, {}, finds) != tw::WalkEnd::Complete) Die("the search did not end");
  tw::SortFinds(finds);
  const double took = Seconds(start);
  if (finds.size() != expected) Die("the search found " + std::to_string(finds.size()));
  return took;
}

double TimeScanImport(const std::string& tree, const std::string& app, size_t expected) {
  fs::remove_all(app);
  fs::create_directories(app + "/TempZips");
  const std::string folder = app + "/";
  tw::TCatList cats(folder);
  auto perf = std::make_unique<tw::TPerfList>(folder);
  if (!cats.Load("Categories") || !perf->Load("Artists")) Die("cannot make the lists");
  tw::TPerfList* artists = perf.get();
  tw::TDMM2 store(std::move(perf), nullptr);
  store.MyDB.CatList = &cats;
  store.MyDB.Open(folder + "Music");
  tw::StoreImportTarget storeTarget(store);
  tw::ListsImportTarget lists(cats, *artists);
  tw::ImportServices services;
  services.store = &storeTarget;
  services.lists = &lists;
  services.appDir = folder;
  services.tempZipsDir = folder + "TempZips";
  tw::TuneImporter importer(services);
  tw::ScanServices scan;
  scan.importer = &importer;
  scan.lists = &lists;
  scan.appDir = folder;
  QuietView view;
  ::sync();
  const auto start = Clock::now();
  const tw::ScanOutcome out = tw::ImportDriveScan(scan, view, tree, true, "Scanned", "", "Bench");
  const double took = Seconds(start);
  if (out.imported != expected || store.MyDB.LiveCount() != static_cast<int>(expected))
    Die("imported " + std::to_string(out.imported));
  return took;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--rounds") == 0)
      o.rounds = value;
    else if (std::strcmp(argv[i], "--songs") == 0)
      o.songs = value;
    else if (std::strcmp(argv[i], "--files") == 0)
      o.files = value;
    else if (std::strcmp(argv[i], "--folders") == 0)
      o.folders = value;
    else
      Die(std::string("unknown option ") + argv[i]);
  }
  if (o.rounds < 1 || o.songs < 2 || o.files < o.songs || o.folders < 1) Die("bad options");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = ParseOptions(argc, argv);
  std::string root = (fs::temp_directory_path() / "tw-scan-bench-XXXXXX").string();
  if (!::mkdtemp(root.data())) Die("cannot make a work folder");
  const std::string tree = root + "/tree";
  BuildTree(tree, opt);
  std::printf("%d files in %d folders, %d songs; %u cores\n", opt.files, opt.folders, opt.songs,
              std::thread::hardware_concurrency());
  const std::string find = "find '" + tree + "' -xdev -iname '*.mid'";
  const size_t songs = static_cast<size_t>(opt.songs);
  // Warm the cache.
  TimeShell(find + " > /dev/null");
  TimeWalk(tree, songs);

  std::vector<double> findTimes, walkTimes, zipTimes, importTimes;
  for (int round = 0; round < opt.rounds; ++round) {
    findTimes.push_back(TimeShell(find + " > /dev/null"));
    walkTimes.push_back(TimeWalk(tree, songs));
    ::sync();
    fs::remove(root + "/out.zip");
    const double zipCpu = CpuSeconds(RUSAGE_CHILDREN);
    zipTimes.push_back(TimeShell(find + " | zip -9 -j -q '" + root + "/out.zip' -@"));
    const double importCpu = CpuSeconds(RUSAGE_SELF);
    importTimes.push_back(TimeScanImport(tree, root + "/app", songs));
    std::printf(
        "round %d: find %.3f s, search %.3f s; find | zip -9 %.3f s (cpu %.2f s), search + import %.3f s "
        "(cpu "
        "%.2f s)\n",
        round + 1, findTimes.back(), walkTimes.back(), zipTimes.back(), CpuSeconds(RUSAGE_CHILDREN) - zipCpu,
        importTimes.back(), CpuSeconds(RUSAGE_SELF) - importCpu);
  }
  const double walkRatio = Median(walkTimes) / Median(findTimes);
  const double importRatio = Median(importTimes) / Median(zipTimes);
  std::printf("median search / find: %.3f / %.3f s = %.2f (budget %.2f): %s\n", Median(walkTimes),
              Median(findTimes), walkRatio, kWalkBudget, walkRatio <= kWalkBudget ? "within" : "OVER");
  std::printf("median search + import / find | zip -9: %.3f / %.3f s = %.2f (budget %.2f): %s\n",
              Median(importTimes), Median(zipTimes), importRatio, kImportBudget,
              importRatio <= kImportBudget ? "within" : "OVER");
  std::error_code ec;
  fs::remove_all(root, ec);
  return walkRatio <= kWalkBudget && importRatio <= kImportBudget ? 0 : 1;
}
