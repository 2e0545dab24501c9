// Downloading tunes from a local web server into a store of 10,000 tunes, against `curl` fetching the
// same addresses in one call and `zip -9 -j` packing them, measured in the same run (budget 1.5x);
// and one large body streamed to disk against `curl -s -o` (time budget 1.1x, and the memory the
// download adds at most curl's whole maximum resident size).
//
//   web_bench [--files N] [--store N] [--big-mib N]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_library.h"
#include "acquire/importer.h"
#include "acquire/storeadapters.h"
#include "acquire/webdownload.h"
#include "platform/fileio.h"
#include "platform/net/httpclient.h"
#include "platform/zip.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/records.h"
#include "store/tdmm2.h"
#include "web_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs a program and waits; its maximum resident size in KiB goes to maxRssKb.
void Run(std::vector<std::string> args, long* maxRssKb = nullptr) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) Die("cannot run " + args[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die(args[0] + " failed");
  if (maxRssKb) *maxRssKb = usage.ru_maxrss;
}

long SelfMaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The window's side of a run, without the window: the queue, the store's origin test and the import.
class BenchHost : public tw::IDownloadHost {
 public:
  BenchHost(std::vector<tw::QueueRow> rows, tw::TDMM2& store, tw::TuneImporter& importer)
      : rows_(std::move(rows)), store_(store), importer_(importer) {}
  bool TakeNext(tw::QueueRow& row) override {
    int32_t key = 0;
    while (next_ < rows_.size()) {
      row = rows_[next_++];
      if (!store_.MyDB.FindByOrigin(row.link, key)) return true;
    }
    return false;
  }
  void BeginEntry(const tw::QueueRow&) override {}
  void SetStatus(const std::string&) override {}
  std::vector<std::string> AddDownloadedTunes(const std::vector<tw::FetchedTune>& tunes) override {
    std::vector<tw::ImportRequest> requests;
    for (const tw::FetchedTune& t : tunes) requests.push_back(tw::DownloadImportRequest(t));
    const auto start = Clock::now();
    std::vector<std::string> texts;
    for (const tw::ImportResult& result : importer_.ImportFiles(requests)) texts.push_back(result.text);
    importSeconds += Seconds(start);
    return texts;
  }
  bool ReportIfStored(const tw::QueueRow& row) override {
    int32_t key = 0;
    return store_.MyDB.FindByOrigin(row.link, key);
  }
  double importSeconds = 0;
  void TransferFailed(const std::string& message) override { Die(message); }
  void EntryDone(const tw::QueueRow& row, const std::string& result) override {
    if (result != tw::kImportOk) Die(row.link + ": " + result);
  }

 private:
  std::vector<tw::QueueRow> rows_;
  size_t next_ = 0;
  tw::TDMM2& store_;
  tw::TuneImporter& importer_;
};

class NoBox : public tw::IMessageBox {
 public:
  int ShowMessageDlg(const std::string& text, tw::MsgDlgType, tw::MsgDlgButtons, int) override {
    Die("unexpected question: " + text);
    return 0;
  }
};

double TimeRun(const std::string& templateFolder, const std::string& app, const std::vector<std::string>& urls) {
  fs::remove_all(app);
  fs::copy(templateFolder, app, fs::copy_options::recursive);
  fs::create_directories(app + "/TempZips");
  fs::create_directories(app + "/TempTrash");
  ::sync();
  tw::TCatList cats(app + "/");
  auto perf = std::make_unique<tw::TPerfList>(app + "/");
  if (!cats.Load("Categories") || !perf->Load("Artists")) Die("cannot load the lists");
  tw::TPerfList* artists = perf.get();
  tw::TDMM2 store(std::move(perf), nullptr);
  store.MyDB.CatList = &cats;
  store.MyDB.Open(app + "/Music");
  tw::StoreImportTarget target(store);
  tw::ListsImportTarget lists(cats, *artists);
  NoBox box;
  tw::ImportServices services;
  services.store = &target;
  services.lists = &lists;
  services.box = &box;
  services.appDir = app + "/";
  services.tempZipsDir = app + "/TempZips";
  tw::TuneImporter importer(services);
  std::vector<tw::QueueRow> rows;
  for (const std::string& url : urls) {
    tw::QueueRow row;
    tw::ApplyDownloadInfo(row, tw::MakeDownloadInfo("Smith, John", "Web"));
    row.title = tw::ExtractFileName(url);
    row.link = url;
    rows.push_back(row);
  }
  BenchHost host(rows, store, importer);
  tw::HttpClient client;
  tw::WebDownloader run(client, app + "/TempTrash", [] { return false; });
  const auto start = Clock::now();
  if (run.RunDownloadQueue(host) != static_cast<int>(urls.size())) Die("entries missing");
  const double took = Seconds(start);
  std::printf("download run: %.3f s, of which the import %.3f s\n", took, host.importSeconds);
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 300;
  int storeTunes = 10000;
  int bigMib = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int v = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--files")) files = v;
    else if (!std::strcmp(argv[i], "--store")) storeTunes = v;
    else if (!std::strcmp(argv[i], "--big-mib")) bigMib = v;
    else Die(std::string("unknown option ") + argv[i]);
  }
  std::string root = (fs::temp_directory_path() / "tw-web-bench-XXXXXX").string();
  if (!::mkdtemp(root.data())) Die("cannot make a work folder");
  const std::string served = root + "/served";
  std::vector<std::string> names;
  for (const std::string& path : WriteSongs(served, files)) names.push_back(tw::ExtractFileName(path));
  for (int z = 0; z < 2; ++z) {
    const std::string zip = "pack_" + std::to_string(z) + ".zip";
    std::vector<std::string> entries;
    for (int i = z * 5; i < z * 5 + 5; ++i) entries.push_back(tw::JoinPath(served, names[static_cast<size_t>(i)]));
    std::vector<std::string> args = {"zip", "-q", "-j", tw::JoinPath(served, zip)};
    args.insert(args.end(), entries.begin(), entries.end());
    Run(args);
    names.push_back(zip);
  }
  WriteLibrary(root + "/template", storeTunes);
  tw::testing::WebServer server(root + "/requests.log", served);
  if (server.port() <= 0) Die("the web server did not start");
  std::vector<std::string> urls;
  for (const auto& n : names) urls.push_back(server.url("/files/" + n));

  // curl: every address in one call, then one archive of what it fetched.
  const std::string fetched = root + "/fetched";
  fs::create_directories(fetched);
  const auto curlStart = Clock::now();
  std::vector<std::string> curl = {"curl", "-s", "--fail", "--remote-name-all", "--output-dir", fetched};
  curl.insert(curl.end(), urls.begin(), urls.end());
  Run(curl);
  std::vector<std::string> zip = {"zip", "-q", "-9", "-j", root + "/all.zip"};
  for (const auto& n : names) zip.push_back(tw::JoinPath(fetched, n));
  Run(zip);
  const double curlSeconds = Seconds(curlStart);
  const double runSeconds = TimeRun(root + "/template", root + "/library", urls);
  const double ratio = runSeconds / curlSeconds;
  std::printf("%d tunes + 2 archives into a store of %d: curl + zip -9 -j %.3f s, download run %.3f s, "
              "ratio %.2f (budget 1.50): %s\n",
              files, storeTunes, curlSeconds, runSeconds, ratio, ratio <= 1.5 ? "within" : "OVER");

  // One large body.
  const std::string bigUrl = server.url("/blob/" + std::to_string(uint64_t(bigMib) * 1024 * 1024));
  long curlRss = 0;
  const auto bigCurlStart = Clock::now();
  Run({"curl", "-s", "-o", root + "/big.curl", bigUrl}, &curlRss);
  const double bigCurl = Seconds(bigCurlStart);
  const long rssBefore = SelfMaxRssKb();
  tw::HttpClient client;
  client.SetURL(bigUrl);
  const auto bigStart = Clock::now();
  if (client.GetToFile(root + "/big.ours", tw::kMaxDownloadBytes) != 200) Die("large body failed");
  const double bigOurs = Seconds(bigStart);
  const long growth = SelfMaxRssKb() - rssBefore;
  if (fs::file_size(root + "/big.ours") != fs::file_size(root + "/big.curl")) Die("large body sizes differ");
  const double bigRatio = bigOurs / bigCurl;
  std::printf("%d MiB body: curl -s -o %.3f s (max resident %ld KiB), client %.3f s (resident growth %ld KiB), "
              "ratio %.2f (budget 1.10): %s; memory: %s\n",
              bigMib, bigCurl, curlRss, bigOurs, growth, bigRatio, bigRatio <= 1.1 ? "within" : "OVER",
              growth <= curlRss ? "within" : "OVER");
  std::error_code ec;
  fs::remove_all(root, ec);
  return ratio <= 1.5 && bigRatio <= 1.1 && growth <= curlRss ? 0 : 1;
}
