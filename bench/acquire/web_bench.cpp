// Downloading tunes from a local web server into a store of 10,000 tunes, against `curl` fetching the
// same addresses in one call, `zip -9 -j` packing them and `sync` of the archive (the store's appends
// are flushed too), in alternating rounds (budget 1.5x the peer's median); and one large body
// streamed to disk against `curl -s -o` (time budget 1.1x, and the memory the download adds, taken in
// a fresh child, at most curl's whole peak resident size, taken from curl's own process). The
// download runs on several threads: CPU time and the thread count are printed beside wall time.
//
//   web_bench [--files N] [--store N] [--big-mib N] [--rounds N]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquire/importer.h"
#include "acquire/storeadapters.h"
#include "acquire/webdownload.h"
#include "bench_kit.h"
#include "bench_library.h"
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

// One download run into a fresh copy of the store; only the run itself is measured.
tw::bench::Cost TimeRun(const std::string& templateFolder, const std::string& app,
                        const std::vector<std::string>& urls, double& importSeconds) {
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
  const tw::bench::Cost cost = tw::bench::MeasureHere([&] {
    if (run.RunDownloadQueue(host) != static_cast<int>(urls.size())) Die("entries missing");
  });
  importSeconds = host.importSeconds;
  return cost;
}

// The peer of a run: curl fetching every address in one call, zip packing what it fetched, and the
// archive flushed to disk, as the store's appends are.
tw::bench::Cost PeerRun(const std::vector<std::string>& curl, const std::vector<std::string>& zip,
                        const std::string& archive, const std::string& fetched) {
  fs::remove_all(fetched);
  fs::create_directories(fetched);
  fs::remove(archive);
  ::sync();
  tw::bench::Cost sum;
  for (const auto& args : {curl, zip, std::vector<std::string>{"sync", archive}}) {
    const tw::bench::Cost c = tw::bench::RunProgram(args);
    sum.wallS += c.wallS;
    sum.cpuS += c.cpuS;
  }
  return sum;
}

// One large body, in alternating rounds. Neither side flushes it to disk. Ours runs in a fresh child,
// so that its growth is the download's alone; curl's peak is its own process's.
bool LargeBody(const std::string& bigUrl, const std::string& root, int bigMib, int rounds) {
  const std::vector<std::string> bigCurl = {"curl", "-s", "-o", root + "/big.curl", bigUrl};
  tw::bench::PrintPeer(tw::bench::CommandLine(bigCurl));
  tw::bench::Series oursBig, peerBig;
  tw::bench::AlternateRounds(
      rounds,
      [&](int) {
        fs::remove(root + "/big.ours");
        oursBig.Add(tw::bench::MeasureInChild([&] {
          tw::HttpClient client;
          client.SetURL(bigUrl);
          if (client.GetToFile(root + "/big.ours", tw::kMaxDownloadBytes) != 200) Die("large body failed");
        }));
      },
      [&](int) {
        fs::remove(root + "/big.curl");
        peerBig.Add(tw::bench::RunProgram(bigCurl, true));
      });
  if (fs::file_size(root + "/big.ours") != fs::file_size(root + "/big.curl")) Die("large body sizes differ");
  const double bigRatio = oursBig.Wall().median / peerBig.Wall().median;
  const double growth = tw::bench::SpreadOf(oursBig.peakKb).median;
  const double curlPeak = tw::bench::SpreadOf(peerBig.peakKb).median;
  std::printf(
      "%d MiB body, %d rounds:\n  client (peak = growth): %s\n  curl -s -o (peak = whole process): %s\n"
      "  ratio of medians %.2f (budget 1.10): %s; memory growth %.0f KiB against curl's %.0f KiB: %s\n",
      bigMib, rounds, tw::bench::Describe(oursBig).c_str(), tw::bench::Describe(peerBig).c_str(), bigRatio,
      bigRatio <= 1.1 ? "within" : "OVER", growth, curlPeak, growth <= curlPeak ? "within" : "OVER");
  return bigRatio <= 1.1 && growth <= curlPeak;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 300;
  int storeTunes = 10000;
  int bigMib = 200;
  int rounds = 3;
  tw::bench::ParseIntOptions(
      argc, argv, {{"files", &files}, {"store", &storeTunes}, {"big-mib", &bigMib}, {"rounds", &rounds}});
  if (files < 10 || rounds < 1) Die("bad options");
  tw::bench::PrintMachine("start");
  std::string root = (fs::temp_directory_path() / "tw-web-bench-XXXXXX").string();
  if (!::mkdtemp(root.data())) Die("cannot make a work folder");
  const std::string served = root + "/served";
  std::vector<std::string> names;
  for (const std::string& path : WriteSongs(served, files)) names.push_back(tw::ExtractFileName(path));
  for (int z = 0; z < 2; ++z) {
    const std::string zip = "pack_" + std::to_string(z) + ".zip";
    std::vector<std::string> args = {"zip", "-q", "-j", tw::JoinPath(served, zip)};
    for (int i = z * 5; i < z * 5 + 5; ++i)
      args.push_back(tw::JoinPath(served, names[static_cast<size_t>(i)]));
    tw::bench::RunProgram(args);
    names.push_back(zip);
  }
  WriteLibrary(root + "/template", storeTunes);
  tw::testing::WebServer server(root + "/requests.log", served);
  if (server.port() <= 0) Die("the web server did not start");
  std::vector<std::string> urls;
  for (const auto& n : names) urls.push_back(server.url("/files/" + n));

  const std::string fetched = root + "/fetched";
  std::vector<std::string> curl = {"curl", "-s", "--fail", "--remote-name-all", "--output-dir", fetched};
  curl.insert(curl.end(), urls.begin(), urls.end());
  std::vector<std::string> zip = {"zip", "-q", "-9", "-j", root + "/all.zip"};
  for (const auto& n : names) zip.push_back(tw::JoinPath(fetched, n));
  tw::bench::PrintPeer("curl -s --fail --remote-name-all --output-dir FETCHED URL... (" +
                       std::to_string(urls.size()) +
                       " addresses); zip -q -9 -j ALL.zip FETCHED/...; sync ALL.zip");
  tw::bench::Series oursRun, peerRun;
  tw::bench::AlternateRounds(
      rounds,
      [&](int r) {
        double importSeconds = 0;
        oursRun.Add(TimeRun(root + "/template", root + "/library", urls, importSeconds));
        std::printf("round %d: download run %.3f s (cpu %.3f s, of which the import %.3f s wall)\n", r + 1,
                    oursRun.wallS.back(), oursRun.cpuS.back(), importSeconds);
      },
      [&](int r) {
        peerRun.Add(PeerRun(curl, zip, root + "/all.zip", fetched));
        std::printf("round %d: curl + zip + sync %.3f s (cpu %.3f s)\n", r + 1, peerRun.wallS.back(),
                    peerRun.cpuS.back());
      });
  const double ratio = oursRun.Wall().median / peerRun.Wall().median;
  std::printf(
      "%d tunes + 2 archives into a store of %d, %d rounds:\n  download run:      %s\n"
      "  curl + zip + sync: %s\n  ratio of medians %.2f (budget 1.50): %s\n",
      files, storeTunes, rounds, tw::bench::Describe(oursRun).c_str(), tw::bench::Describe(peerRun).c_str(),
      ratio, ratio <= 1.5 ? "within" : "OVER");

  const bool bigOk = LargeBody(server.url("/blob/" + std::to_string(uint64_t(bigMib) * 1024 * 1024)), root,
                                bigMib, rounds);
  std::error_code ec;
  fs::remove_all(root, ec);
  tw::bench::PrintMachine("end");
  return ratio <= 1.5 && bigOk ? 0 : 1;
}
