// Importing real-sized MIDI files (5 to 60 KB) into a store that already holds many tunes, against
// `zip -9 -j` packing the same files into one archive, measured in the same run. The import does
// more than the archiver (a duration walk, a checksum, one archive per tune and a durable append of
// blob and record), so the budget is a ratio: at most 1.5 times the archiver's time, the archive
// flushed with `sync` as the store's appends are. Rounds in alternating order; the import runs on
// several threads, so CPU time (user + system) and the thread count are printed beside wall time.
//
//   import_bench [--files N] [--store N] [--rounds N]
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
#include <vector>

#include "acquire/importer.h"
#include "acquire/storeadapters.h"
#include "acquire/tuneblob.h"
#include "bench_kit.h"
#include "bench_library.h"
#include "platform/fileio.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/records.h"
#include "store/tdmm2.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kBudget = 1.5;

struct Options {
  int files = 2000;
  int storeTunes = 100000;
  int rounds = 3;
};

struct ImportTiming {
  double openSeconds = 0;
  tw::bench::Cost import;
};

ImportTiming TimeImport(const std::string& templateFolder, const std::string& folder,
                        const std::vector<std::string>& files, int storeTunes) {
  fs::remove_all(folder);
  fs::copy(templateFolder, folder, fs::copy_options::recursive);
  const std::string app = folder + "/";
  fs::create_directories(app + "TempZips");
  ::sync();
  ImportTiming t;
  const auto openStart = Clock::now();
  tw::TCatList cats(app);
  auto perf = std::make_unique<tw::TPerfList>(app);
  if (!cats.Load("Categories") || !perf->Load("Artists")) Die("cannot load the lists");
  tw::TPerfList* artists = perf.get();
  tw::TDMM2 store(std::move(perf), nullptr);
  store.MyDB.CatList = &cats;
  store.MyDB.Open(app + "Music");
  t.openSeconds = std::chrono::duration<double>(Clock::now() - openStart).count();

  tw::StoreImportTarget storeTarget(store);
  tw::ListsImportTarget lists(cats, *artists);
  tw::ImportServices services;
  services.store = &storeTarget;
  services.lists = &lists;
  services.appDir = app;
  services.tempZipsDir = app + "TempZips";
  tw::TuneImporter importer(services);

  // As a folder scan imports: quietly, checking for duplicates.
  std::vector<tw::ImportRequest> requests;
  for (const std::string& file : files) {
    tw::ImportRequest r;
    r.fileName = file;
    r.title = tw::ExtractFileName(file);
    r.origin = file;
    r.categoryName = tw::kCategoryWindowsDefault;
    r.artistName = tw::kArtistUnknown;
    r.quiet = true;
    r.checkDuplicates = true;
    requests.push_back(std::move(r));
  }
  t.import = tw::bench::MeasureHere([&] {
    for (const tw::ImportResult& result : importer.ImportFiles(requests)) {
      if (!result.ok()) Die("an import failed: " + result.text);
    }
    lists.ResortGrids();
    lists.UpdatePanels();
  });
  if (store.MyDB.LiveCount() != storeTunes + static_cast<int>(files.size()))
    Die("tunes missing after the import");
  return t;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--files") == 0)
      o.files = value;
    else if (std::strcmp(argv[i], "--store") == 0)
      o.storeTunes = value;
    else if (std::strcmp(argv[i], "--rounds") == 0)
      o.rounds = value;
    else
      Die(std::string("unknown option ") + argv[i]);
  }
  if (o.files < 2 || o.storeTunes < 0 || o.rounds < 1) Die("bad options");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = ParseOptions(argc, argv);
  tw::bench::PrintMachine("start");
  std::string root = (fs::temp_directory_path() / "tw-import-bench-XXXXXX").string();
  if (!::mkdtemp(root.data())) Die("cannot make a work folder");
  const std::vector<std::string> files = WriteSongs(root + "/songs", opt.files);
  uintmax_t bytes = 0;
  for (const auto& f : files) bytes += fs::file_size(f);
  WriteLibrary(root + "/template", opt.storeTunes);
  std::printf("%d files, %.1f MB (%.1f KB each on average); store of %d tunes\n", opt.files, bytes / 1e6,
              bytes / 1e3 / opt.files, opt.storeTunes);

  std::vector<std::string> zip = {"zip", "-q", "-9", "-j", root + "/all.zip"};
  zip.insert(zip.end(), files.begin(), files.end());
  tw::bench::PrintPeer("zip -q -9 -j ALL.zip SONGS... (" + std::to_string(files.size()) +
                       " files); sync ALL.zip");
  tw::bench::Series zipRuns, importRuns;
  std::vector<double> openTimes;
  tw::bench::AlternateRounds(
      opt.rounds,
      [&](int r) {
        // Each side starts with nothing of the other's (or the set-up's) writes left to flush.
        ::sync();
        const ImportTiming t = TimeImport(root + "/template", root + "/library", files, opt.storeTunes);
        importRuns.Add(t.import);
        openTimes.push_back(t.openSeconds);
        std::printf("round %d: import %.3f s (cpu %.3f s; store opened in %.3f s)\n", r + 1, t.import.wallS,
                    t.import.cpuS, t.openSeconds);
      },
      [&](int r) {
        fs::remove(root + "/all.zip");
        ::sync();
        tw::bench::Cost c = tw::bench::RunProgram(zip);
        const tw::bench::Cost flush = tw::bench::RunProgram({"sync", root + "/all.zip"});
        c.wallS += flush.wallS;
        c.cpuS += flush.cpuS;
        zipRuns.Add(c);
        std::printf("round %d: zip + sync %.3f s (cpu %.3f s)\n", r + 1, c.wallS, c.cpuS);
      });
  const double ratio = importRuns.Wall().median / zipRuns.Wall().median;
  std::printf("import:     %s\nzip + sync: %s\nratio of medians %.2f (budget %.2f): %s\n",
              tw::bench::Describe(importRuns).c_str(), tw::bench::Describe(zipRuns).c_str(), ratio, kBudget,
              ratio <= kBudget ? "within" : "OVER");
  std::error_code ec;
  fs::remove_all(root, ec);
  tw::bench::PrintMachine("end");
  return ratio <= kBudget ? 0 : 1;
}
