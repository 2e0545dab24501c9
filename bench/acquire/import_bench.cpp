// Importing real-sized MIDI files (5 to 60 KB) into a store that already holds many tunes, against
// `zip -9 -j` packing the same files into one archive, measured in the same run. The import does
// more than the archiver (a duration walk, a checksum, one archive per tune and a durable append of
// blob and record), so the budget is a ratio: at most 1.5 times the archiver's time.
//
//   import_bench [--files N] [--store N] [--rounds N]
#include <spawn.h>
#include <sys/wait.h>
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

#include "bench_library.h"
#include "acquire/importer.h"
#include "acquire/storeadapters.h"
#include "acquire/tuneblob.h"
#include "platform/fileio.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/records.h"
#include "store/tdmm2.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kBudget = 1.5;

struct Options {
  int files = 2000;
  int storeTunes = 100000;
  int rounds = 3;
};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}


double TimeZip(const std::string& archive, const std::vector<std::string>& files) {
  fs::remove(archive);
  std::vector<std::string> args = {"zip", "-q", "-9", "-j", archive};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "zip", nullptr, nullptr, argv.data(), environ) != 0) Die("cannot run zip");
  int status = 0;
  waitpid(pid, &status, 0);
  const double took = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("zip failed");
  return took;
}

struct ImportTiming {
  double openSeconds = 0;
  double importSeconds = 0;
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
  t.openSeconds = Seconds(openStart);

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
  const auto start = Clock::now();
  for (const tw::ImportResult& result : importer.ImportFiles(requests)) {
    if (!result.ok()) Die("an import failed: " + result.text);
  }
  lists.ResortGrids();
  lists.UpdatePanels();
  t.importSeconds = Seconds(start);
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
  std::string root = (fs::temp_directory_path() / "tw-import-bench-XXXXXX").string();
  if (!::mkdtemp(root.data())) Die("cannot make a work folder");
  const std::vector<std::string> files = WriteSongs(root + "/songs", opt.files);
  uintmax_t bytes = 0;
  for (const auto& f : files) bytes += fs::file_size(f);
  WriteLibrary(root + "/template", opt.storeTunes);
  std::printf("%d files, %.1f MB (%.1f KB each on average); store of %d tunes\n", opt.files, bytes / 1e6,
              bytes / 1e3 / opt.files, opt.storeTunes);

  std::vector<double> zipTimes, importTimes, openTimes;
  for (int round = 0; round < opt.rounds; ++round) {
    // Each side starts with nothing of the other's (or the set-up's) writes left to flush.
    ::sync();
    zipTimes.push_back(TimeZip(root + "/all.zip", files));
    const ImportTiming t = TimeImport(root + "/template", root + "/library", files, opt.storeTunes);
    importTimes.push_back(t.importSeconds);
    openTimes.push_back(t.openSeconds);
    std::printf("round %d: zip -9 -j %.3f s, import %.3f s (store opened in %.3f s)\n", round + 1,
                zipTimes.back(), t.importSeconds, t.openSeconds);
  }
  const double ratio = Median(importTimes) / Median(zipTimes);
  std::printf("median: zip -9 -j %.3f s, import %.3f s, ratio %.2f (budget %.2f): %s\n", Median(zipTimes),
              Median(importTimes), ratio, kBudget, ratio <= kBudget ? "within" : "OVER");
  std::error_code ec;
  fs::remove_all(root, ec);
  return ratio <= kBudget ? 0 : 1;
}
