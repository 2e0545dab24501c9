// The scans against their peers from findutils and zip, on a tree of 200,000 files in 10,000 folders
// of which 2,000 are songs of 5 to 60 KB named .mid, .MID or .Mid, with a warm cache:
// - the search alone against `find TREE -xdev -iname '*.mid'`: at most 0.4 times its time;
// - search and import into a fresh store against that find piped into `zip -9 -j -q out.zip -@`:
//   at most 0.75 times its time.
// Rounds in alternating order, medians with the fastest and slowest round. The search and the import
// run on several threads against single-threaded peers: their CPU time (user + system) and thread
// count are printed beside wall time. The import flushes the store, so the peer's archive is synced.
//
//   scan_bench [--rounds N] [--songs N] [--files N] [--folders N]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../player/song_generator.h"
#include "acquire/scans.h"
#include "acquire/storeadapters.h"
#include "bench_kit.h"
#include "platform/fileio.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/tdmm2.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWalkBudget = 0.4;
constexpr double kImportBudget = 0.75;

struct Options {
  int rounds = 3;
  int songs = 2000;
  int files = 200000;
  int folders = 10000;
};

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

tw::bench::Cost TimeWalk(const std::string& tree, size_t expected) {
  std::vector<std::string> finds;
  const tw::bench::Cost c = tw::bench::MeasureHere([&] {
    if (tw::WalkForMidiFiles(tree, {}, finds) != tw::WalkEnd::Complete) Die("the search did not end");
    tw::SortFinds(finds);
  });
  if (finds.size() != expected) Die("the search found " + std::to_string(finds.size()));
  return c;
}

tw::bench::Cost TimeScanImport(const std::string& tree, const std::string& app, size_t expected) {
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
  tw::ScanOutcome out;
  const tw::bench::Cost c = tw::bench::MeasureHere(
      [&] { out = tw::ImportDriveScan(scan, view, tree, true, "Scanned", "", "Bench"); });
  if (out.imported != expected || store.MyDB.LiveCount() != static_cast<int>(expected))
    Die("imported " + std::to_string(out.imported));
  return c;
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
  tw::bench::PrintMachine("start");
  std::string root = (fs::temp_directory_path() / "tw-scan-bench-XXXXXX").string();
  if (!::mkdtemp(root.data())) Die("cannot make a work folder");
  const std::string tree = root + "/tree";
  BuildTree(tree, opt);
  std::printf("%d files in %d folders, %d songs\n", opt.files, opt.folders, opt.songs);
  const std::string find = "find '" + tree + "' -xdev -iname '*.mid'";
  const std::string zip = find + " | zip -9 -j -q '" + root + "/out.zip' -@ && sync '" + root + "/out.zip'";
  tw::bench::PrintPeer(find + " > /dev/null");
  tw::bench::PrintPeer(zip);
  const size_t songs = static_cast<size_t>(opt.songs);
  // Warm the cache.
  tw::bench::RunShell(find + " > /dev/null");
  TimeWalk(tree, songs);

  tw::bench::Series findRuns, walkRuns, zipRuns, importRuns;
  tw::bench::AlternateRounds(
      opt.rounds, [&](int) { walkRuns.Add(TimeWalk(tree, songs)); },
      [&](int) { findRuns.Add(tw::bench::RunShell(find + " > /dev/null")); });
  tw::bench::AlternateRounds(
      opt.rounds,
      [&](int) {
        ::sync();
        importRuns.Add(TimeScanImport(tree, root + "/app", songs));
      },
      [&](int) {
        ::sync();
        fs::remove(root + "/out.zip");
        zipRuns.Add(tw::bench::RunShell(zip));
      });
  const double walkRatio = walkRuns.Wall().median / findRuns.Wall().median;
  const double importRatio = importRuns.Wall().median / zipRuns.Wall().median;
  std::printf("search:          %s\nfind:            %s\n  ratio of medians %.2f (budget %.2f): %s\n",
              tw::bench::Describe(walkRuns).c_str(), tw::bench::Describe(findRuns).c_str(), walkRatio,
              kWalkBudget, walkRatio <= kWalkBudget ? "within" : "OVER");
  std::printf("search + import: %s\nfind | zip -9:   %s\n  ratio of medians %.2f (budget %.2f): %s\n",
              tw::bench::Describe(importRuns).c_str(), tw::bench::Describe(zipRuns).c_str(), importRatio,
              kImportBudget, importRatio <= kImportBudget ? "within" : "OVER");
  std::error_code ec;
  fs::remove_all(root, ec);
  tw::bench::PrintMachine("end");
  return walkRatio <= kWalkBudget && importRatio <= kImportBudget ? 0 : 1;
}
