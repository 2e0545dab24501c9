// The download queue's rules, the HTTP client and the download run against a local web server, into
// a fake window and into a real store.
#include "acquire/webdownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "acquire_fixtures.h"
#include "platform/fileio.h"
#include "platform/net/httpclient.h"
#include "temp_dir.h"
#include "web_server.h"

namespace tw {
namespace {

using testing::Library;
using testing::TempDir;
using testing::WebServer;

// Builds a row that TakeNextQueued will take, because ApplyDownloadInfo has filled in artist and
// category. The pending rows in later tests skip that call and so stay in the queue.
QueueRow Complete(const std::string& link, const std::string& title = "t") {
  QueueRow row;
  ApplyDownloadInfo(row, MakeDownloadInfo("Smith, John", "Jazz"));
  row.title = title;
  row.link = link;
  return row;
}

TEST(WebQueue, DropAddsOnlyLinksNotQueuedYet) {
  // The first argument holds the links already queued, the second the dropped title and link
  // pairs. A.MID counts as the queued a.mid because case is ignored, and the second b.mid repeats
  // a link of the same drop, so one row remains and the first title wins.
  const auto rows = RowsForDrop({"http://h/a.mid"}, {{"a", "http://h/A.MID"},
                                                     {"b", "http://h/b.mid"},
                                                     {"b again", "http://h/b.mid"}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "b");
  // A new row carries the placeholder in both fields and stays incomplete, which keeps it from
  // being downloaded until its details are given.
  EXPECT_EQ(rows[0].category, kQueueTbd);
  EXPECT_EQ(rows[0].artist, kQueueTbd);
  EXPECT_FALSE(rows[0].complete);
}

TEST(WebQueue, DownloadInfoShowsFirstNameFirstAndFillsBlanks) {
  struct Case {
    const char* artist;
    const char* category;
    const char* display;
    const char* typed;
    const char* categoryOut;
  };
  // The display name is turned round at the comma, while the typed form keeps its order. Blanks
  // around the category are cut, and a field that is empty or only blanks becomes Various or
  // Unknown.
  const Case cases[] = {
      {"Smith, John", " Jazz ", "John Smith", "Smith, John", "Jazz"},
      {"Madonna", "Pop", "Madonna", "Madonna", "Pop"},
      {"Bach, Johann Sebastian", "Classic", "Johann Sebastian Bach", "Bach, Johann Sebastian", "Classic"},
      {"", "", "Various", "Various", "Unknown"},
      {"  ", "  ", "Various", "Various", "Unknown"},
  };
  for (const Case& c : cases) {
    const DownloadInfo info = MakeDownloadInfo(c.artist, c.category);
    EXPECT_EQ(info.artistDisplay, c.display) << c.artist;
    EXPECT_EQ(info.artistTyped, c.typed) << c.artist;
    EXPECT_EQ(info.category, c.categoryOut) << c.category;
  }
}

class VectorRows : public IQueueRows {
 public:
  std::vector<QueueRow> rows;
  size_t Count() const override { return rows.size(); }
  // at() throws std::out_of_range for a bad index. Remove makes no such check, so its index must
  // be below Count().
  QueueRow Row(size_t i) const override { return rows.at(i); }
  void Remove(size_t i) override { rows.erase(rows.begin() + static_cast<long>(i)); }
};

TEST(WebQueue, TakesFirstCompleteRowSkippingStoredOnesAndLeavingIncompleteRows) {
  VectorRows q;
  QueueRow pending;
  pending.link = "http://h/pending.mid";
  // The scan passes over the pending row at the front, removes the stored one and reports it
  // through dup, then removes the new one and hands it out in taken. Four rows thus shrink to the
  // two pending ones.
  q.rows = {pending, Complete("http://h/stored.mid"), Complete("http://h/new.mid"), pending};
  std::vector<std::string> duplicates;
  QueueRow taken;
  auto stored = [](const std::string& link) { return link == "http://h/stored.mid"; };
  auto dup = [&](const QueueRow& r) { duplicates.push_back(r.link); };
  ASSERT_TRUE(TakeNextQueued(q, stored, dup, taken));
  EXPECT_EQ(taken.link, "http://h/new.mid");
  EXPECT_EQ(duplicates, std::vector<std::string>{"http://h/stored.mid"});
  EXPECT_FALSE(TakeNextQueued(q, stored, dup, taken));  // only the incomplete rows are left
  EXPECT_EQ(q.rows.size(), 2u);
}

TEST(WebQueue, TemporaryFileIsNamedByContent) {
  // All four signature bytes are needed for the .zip name: "PK" alone, in the last case, falls
  // back to .mid.
  EXPECT_EQ(DownloadFileName("/t", std::string("PK\3\4", 4)), "/t/WebTemp.zip");
  EXPECT_EQ(DownloadFileName("/t", "MThd"), "/t/WebTemp.mid");
  EXPECT_EQ(DownloadFileName("/t", "PK"), "/t/WebTemp.mid");
}

TEST(HttpClient, RefusesOtherSchemesAndResolvesRedirectTargets) {
  HttpClient client;
  // Besides foreign schemes, the list has an address with no scheme and one with a scheme but no
  // host; SetURL throws for these too, before any request is made.
  for (const char* bad : {"file:///etc/hostname", "ftp://h/x.mid", "h/x.mid", "http://", "gopher://h/"}) {
    EXPECT_THROW(client.SetURL(bad), HttpError) << bad;
  }
  EXPECT_NO_THROW(client.SetURL("HTTPS://h.example/x.mid"));
  // A bare name replaces the last path segment, a leading slash starts again at the host, and a
  // target with its own scheme stands alone. A scheme that is not allowed gives an empty string
  // instead of an exception, and a blank in the target is escaped as %20.
  EXPECT_EQ(ResolveHttpUrl("http://h/a/b.mid", "ok.mid"), "http://h/a/ok.mid");
  EXPECT_EQ(ResolveHttpUrl("http://h/a/b.mid", "/ok.mid"), "http://h/ok.mid");
  EXPECT_EQ(ResolveHttpUrl("http://h/a/b.mid", "file:///etc/hostname"), "");
  EXPECT_EQ(ResolveHttpUrl("http://h/a/b.mid", "https://s/x y.mid"), "https://s/x%20y.mid");
}

class WebServerTest : public ::testing::Test {
 protected:
  // dir must be declared before server, whose initializer asks it for the log path. Members are
  // destroyed in reverse order, so the server also goes before its directory does.
  TempDir dir;
  WebServer server{dir.file("requests.log")};
};

TEST_F(WebServerTest, ClientReportsStatusAndWritesExactlyTheServedBytes) {
  HttpClient client;
  const std::string file = dir.file("out.mid");
  struct Case {
    const char* path;
    int status;
    bool fileKept;
  };
  // The cases share one client and one output file, so their order matters: /ok.mid leaves a file
  // behind, and the 404 after it must both write nothing and clear away that earlier file.
  for (const Case& c : {Case{"/ok.mid", 200, true}, Case{"/missing.mid", 404, false},
                        Case{"/r1.mid", 302, false}, Case{"/pack.zip", 200, true}}) {
    client.SetURL(server.url(c.path));
    EXPECT_EQ(client.GetToFile(file, kMaxDownloadBytes), c.status) << c.path;
    EXPECT_EQ(FileExists(file), c.fileKept) << c.path;
  }
  // The client hands a 302 back to its caller instead of following it. The caller finds the target
  // through Header, asked for in lower case.
  client.SetURL(server.url("/r1.mid"));
  std::string body;
  EXPECT_EQ(client.GetToMemory(body, kMaxPageBytes), 302);
  EXPECT_EQ(client.Header("location"), "/ok.mid");
  EXPECT_TRUE(body.empty());
  client.SetURL(server.url("/ok.mid"));
  ASSERT_EQ(client.GetToMemory(body, kMaxPageBytes), 200);
  std::string onDisk;
  // The address set for the memory request is still in force, so this fetches the same resource
  // again and both ways of receiving it can be compared byte for byte.
  client.GetToFile(file, kMaxDownloadBytes);
  ASSERT_TRUE(ReadFileCapped(file, 1 << 20, onDisk));
  EXPECT_EQ(onDisk, body);
  EXPECT_EQ(body.substr(0, 4), "MThd");
}

TEST_F(WebServerTest, ClientFailsOverTheCapAndLeavesNoFile) {
  HttpClient client;
  const std::string file = dir.file("out.mid");
  client.SetURL(server.url("/big.mid"));  // announces 300 MiB
  // A try block is used because the message itself is compared. ADD_FAILURE covers the path on
  // which nothing is thrown, which would otherwise pass unnoticed.
  try {
    client.GetToFile(file, kMaxDownloadBytes);
    ADD_FAILURE() << "no error";
  } catch (const HttpError& e) {
    EXPECT_STREQ(e.what(), "File too large (over 256 MiB)");
  }
  client.SetURL(server.url("/endless.mid"));  // counted, no length given
  // Without an announced length the cap can only act on the bytes as they arrive. A cap of 1 MiB
  // ends this sooner than kMaxDownloadBytes would.
  EXPECT_THROW(client.GetToFile(file, 1024 * 1024), HttpError);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(WebServerTest, ClientNeverWritesThroughALink) {
  HttpClient client;
  const std::string target = dir.file("target");
  testing::WriteBytes(target, "keep");
  const std::string link = dir.file("WebTemp.part");
  // Opening the link for writing in the usual way would overwrite target. Both checks below are
  // needed: the link must be gone, and the file it pointed to must still hold "keep".
  std::filesystem::create_symlink(target, link);
  client.SetURL(server.url("/ok.mid"));
  EXPECT_EQ(client.GetToFile(link, kMaxDownloadBytes), 200);
  EXPECT_FALSE(std::filesystem::is_symlink(link));  // the link itself was replaced
  std::string kept;
  ASSERT_TRUE(ReadFileCapped(target, 100, kept));
  EXPECT_EQ(kept, "keep");
}

// The window as the run sees it: a queue, a store of origins, the import and the result rows.
class FakeHost : public IDownloadHost {
 public:
  VectorRows queue;
  std::set<std::string> stored;
  struct Imported {
    std::string file;
    std::string bytes;
    std::string link;
  };
  // The bytes are copied during the import because the run deletes its temporary files, so a test
  // could not read them afterwards.
  std::vector<Imported> imported;
  std::vector<std::pair<std::string, std::string>> results;  // link, result
  std::vector<std::string> boxes;
  std::function<void(const QueueRow&)> onBegin;
  std::function<void(const std::string& link)> onDone;

  bool TakeNext(QueueRow& row) override {
    // A stored link met while looking for the next row gets its result here, without passing
    // through BeginEntry or EntryDone.
    return TakeNextQueued(
        queue, [this](const std::string& l) { return stored.count(l) > 0; },
        [this](const QueueRow& r) { results.emplace_back(r.link, kWebDuplicate); }, row);
  }
  void BeginEntry(const QueueRow& row) override {
    if (onBegin) onBegin(row);
  }
  void SetStatus(const std::string&) override {}
  // Returns one text for each tune, in the order given. Marking the link as stored makes a later
  // row with the same link a duplicate, as a real import would.
  std::vector<std::string> AddDownloadedTunes(const std::vector<FetchedTune>& tunes) override {
    std::vector<std::string> texts;
    for (const FetchedTune& t : tunes) {
      std::string bytes;
      ReadFileCapped(t.fileName, 1 << 20, bytes);
      imported.push_back({t.fileName, bytes, t.row.link});
      stored.insert(t.row.link);
      texts.push_back("OK");
    }
    return texts;
  }
  // Returns true only after adding the duplicate row itself, so the result for such a link comes
  // from here.
  bool ReportIfStored(const QueueRow& row) override {
    if (!stored.count(row.link)) return false;
    results.emplace_back(row.link, kWebDuplicate);
    return true;
  }
  // Boxes are kept apart from results because one failed transfer can show up in both, as the test
  // of the size cap expects.
  void TransferFailed(const std::string& message) override { boxes.push_back(message); }
  void EntryDone(const QueueRow& row, const std::string& result) override {
    results.emplace_back(row.link, result);
    if (onDone) onDone(row.link);
  }
};

TEST_F(WebServerTest, RunGivesEachRouteItsResult) {
  struct Case {
    const char* path;
    const char* result;
    const char* file;  // the temporary file imported, empty when nothing was
  };
  // /zip.d/x.mid has "zip" in its path but is still saved as WebTemp.mid, since the name follows
  // the content. /r1.mid succeeds with a single redirect, while /r2.mid leads to /r1.mid and fails
  // because a second redirect is not followed.
  const Case cases[] = {
      {"/ok.mid", "OK", "WebTemp.mid"},
      {"/sub/e.mid", "OK", "WebTemp.mid"},
      {"/r1.mid", "OK", "WebTemp.mid"},
      {"/rel.mid", "OK", "WebTemp.mid"},
      {"/r2.mid", kWebUnableToRetrieve, ""},
      {"/missing.mid", kWebUnableToRetrieve, ""},
      {"/file.mid", kHttpInvalidUrl, ""},
      {"/big.mid", "File too large (over 256 MiB)", ""},
      {"/zip.d/x.mid", "OK", "WebTemp.mid"},
      {"/pack.zip", "OK", "WebTemp.zip"},
      {"/html.mid", "OK", "WebTemp.mid"},  // the import refuses it by its bytes
  };
  // Host, client and downloader are new for each case, so one result is expected each time. The
  // server and the directory are shared, which is why the request log can be counted over all
  // cases after the loop.
  for (const Case& c : cases) {
    FakeHost host;
    host.queue.rows = {Complete(server.url(c.path))};
    HttpClient client;
    WebDownloader run(client, dir.path(), [] { return false; });
    // The count is of rows attempted, not of successes: it is 1 for /missing.mid as well.
    EXPECT_EQ(run.RunDownloadQueue(host), 1) << c.path;
    ASSERT_EQ(host.results.size(), 1u) << c.path;
    EXPECT_EQ(host.results[0].second, c.result) << c.path;
    EXPECT_EQ(host.results[0].first, server.url(c.path)) << "the queued link stays";
    if (*c.file) {
      ASSERT_EQ(host.imported.size(), 1u) << c.path;
      EXPECT_EQ(host.imported[0].file, dir.file(c.file)) << c.path;
      EXPECT_EQ(host.imported[0].link, server.url(c.path));
      EXPECT_TRUE(host.boxes.empty()) << c.path;
    } else {
      EXPECT_TRUE(host.imported.empty()) << c.path;
      EXPECT_FALSE(std::filesystem::exists(dir.file("WebTemp.part"))) << c.path;
    }
  }
  // A redirect to a local file never asks for it; the one followed 302 asks once more.
  const auto log = server.Requests();
  EXPECT_EQ(std::count(log.begin(), log.end(), "/etc/hostname"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "/r1.mid"), 2);  // queued once, and r2's one redirect
}

TEST_F(WebServerTest, StoredLinksAreNotFetchedAndEndlessBodiesStopAtTheCap) {
  FakeHost host;
  host.stored = {server.url("/ok.mid")};
  host.queue.rows = {Complete(server.url("/ok.mid")), Complete(server.url("/endless.mid"))};
  HttpClient client;
  // The last argument lowers the cap to 1024 * 1024 bytes, which the error text then gives as 1
  // MiB.
  WebDownloader run(client, dir.path(), [] { return false; }, 1024 * 1024);
  EXPECT_EQ(run.RunDownloadQueue(host), 1);  // the duplicate is no fetch
  ASSERT_EQ(host.results.size(), 2u);
  EXPECT_EQ(host.results[0].second, kWebDuplicate);
  EXPECT_EQ(host.results[1].second, "File too large (over 1 MiB)");
  EXPECT_EQ(host.boxes, std::vector<std::string>{"File too large (over 1 MiB)"});
  // The log must hold this one path and nothing else, which shows that /ok.mid was dropped before
  // any request for it went out.
  EXPECT_EQ(server.Requests(), std::vector<std::string>{"/endless.mid"});
  EXPECT_FALSE(std::filesystem::exists(dir.file("WebTemp.part")));
}

TEST_F(WebServerTest, CancelEndsTheTransferWithoutABoxAndKeepsTheRestQueued) {
  FakeHost host;
  QueueRow pending;
  pending.link = server.url("/p.mid");
  host.queue.rows = {Complete(server.url("/slow.mid")), pending, Complete(server.url("/ok.mid"))};
  // Atomic because the canceller thread sets it while the run reads it through the callback.
  std::atomic<bool> stop{false};
  HttpClient client;
  WebDownloader run(client, dir.path(), [&] { return stop.load(); });
  std::thread canceller;
  host.onBegin = [&](const QueueRow&) {
    // Assigning to a std::thread that is still joinable ends the program, so a second entry must
    // not start another canceller.
    if (canceller.joinable()) return;
    // Once the server has the request the transfer is under way; the slow body takes minutes, so a
    // cancel that did not end it would leave a result other than the cancel's.
    canceller = std::thread([&] {
      // The deadline keeps the test from hanging if the request never appears in the log. The
      // cancel is then sent all the same.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      for (;;) {
        const auto log = server.Requests();
        if (std::find(log.begin(), log.end(), "/slow.mid") != log.end()) break;
        if (std::chrono::steady_clock::now() > giveUp) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // The flag is set before Cancel, so that once the transfer breaks off the run's callback
      // already answers true. In the other order the run could see false and go on to the next
      // row.
      stop = true;
      client.Cancel();
    });
  };
  run.RunDownloadQueue(host);
  // The thread uses stop, client and server by reference, so it has to end before they go out of
  // scope.
  canceller.join();
  ASSERT_EQ(host.results.size(), 1u);
  EXPECT_EQ(host.results[0].second, kHttpCanceled);
  EXPECT_TRUE(host.boxes.empty());
  // The row being fetched had already left the queue, so the incomplete row and /ok.mid remain.
  EXPECT_EQ(host.queue.rows.size(), 2u);
}

TEST_F(WebServerTest, FetchedFileIsImportedWhileTheNextTransferStaysOpen) {
  FakeHost host;
  host.queue.rows = {Complete(server.url("/ok.mid")), Complete(server.url("/held.mid"))};
  std::promise<void> okDone;
  host.onDone = [&](const std::string& link) {
    // A promise can be set only once, and a second set_value would throw, so only the first link's
    // result is let through.
    if (link == server.url("/ok.mid")) okDone.set_value();
  };
  HttpClient client;
  WebDownloader run(client, dir.path(), [] { return false; });
  // The run needs its own thread because it blocks on /held.mid until this thread asks for
  // /release.
  std::thread worker([&] { run.RunDownloadQueue(host); });
  // If the import waited for the second transfer, this would time out and give false. The outcome
  // is only stored here and checked after the join, so that /release is still requested and the
  // worker can end even when the test fails.
  const bool rowWhileHeld = okDone.get_future().wait_for(std::chrono::seconds(45)) == std::future_status::ready;
  HttpClient releaser;
  releaser.SetURL(server.url("/release"));
  std::string body;
  releaser.GetToMemory(body, 1024);
  worker.join();
  EXPECT_TRUE(rowWhileHeld) << "the fetched file waited for the next transfer to end";
  ASSERT_EQ(host.results.size(), 2u);
  EXPECT_EQ(host.results[1], std::make_pair(server.url("/held.mid"), std::string("OK")));
  EXPECT_EQ(host.imported.size(), 2u);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("WebTemp")) << entry.path();
}

// A box that notes whether a store group was open while it was shown: a box runs events, and
// nothing else may reach the store while a group is open.
class GroupCheckingBox : public testing::FakeMessageBox {
 public:
  explicit GroupCheckingBox(const TMyDB& db) : db_(db) {}
  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons, int help) override {
    // The flag is set and never cleared, so one check at the end of the test covers every box
    // shown.
    if (db_.InGroup()) shownInGroup = true;
    return FakeMessageBox::ShowMessageDlg(text, kind, buttons, help);
  }
  bool shownInGroup = false;

 private:
  const TMyDB& db_;
};

// The window's side of a run over the library: its queue, the store's origin test and the import.
class StoreHost : public IDownloadHost {
 public:
  StoreHost(Library& lib, TuneImporter& importer) : lib_(lib), importer_(importer) {}

  bool TakeNext(QueueRow& row) override {
    return TakeNextQueued(queue, [this](const std::string& l) { return Stored(l); },
                          [this](const QueueRow& r) { results.emplace_back(r.link, kWebDuplicate); }, row);
  }
  void BeginEntry(const QueueRow&) override {}
  void SetStatus(const std::string&) override {}
  std::vector<std::string> AddDownloadedTunes(const std::vector<FetchedTune>& tunes) override {
    // All tunes go to ImportFiles in a single call, which lets them share one store group. Calling
    // it once per tune would change the commits that the test below counts.
    std::vector<ImportRequest> requests;
    for (const FetchedTune& t : tunes) requests.push_back(DownloadImportRequest(t));
    std::vector<std::string> texts;
    for (const ImportResult& r : importer_.ImportFiles(requests)) texts.push_back(r.text);
    return texts;
  }
  // The queue below contains a 404, so this also demands that a missing file ends as a result row
  // without a box.
  void TransferFailed(const std::string& message) override { ADD_FAILURE() << "box: " << message; }
  void EntryDone(const QueueRow& row, const std::string& result) override {
    results.emplace_back(row.link, result);
    if (result != kImportOk) return;
    // The row is written only once the tune's record is in the record file.
    const TMyDB& db = lib_.store->MyDB;
    EXPECT_FALSE(db.InGroup()) << row.link;
    // The cast widens the record count before the multiplication, so the product cannot overflow a
    // 32-bit int.
    EXPECT_GE(std::filesystem::file_size(lib_.dir.file("Music.dex")),
              static_cast<uintmax_t>(db.RecordCount()) * kTuneRecSize)
        << row.link;
  }
  bool ReportIfStored(const QueueRow& row) override {
    if (!Stored(row.link)) return false;
    results.emplace_back(row.link, kWebDuplicate);
    return true;
  }

  VectorRows queue;
  std::vector<std::pair<std::string, std::string>> results;  // link, result

 private:
  bool Stored(const std::string& link) const {
    // FindByOrigin needs somewhere to put the key, but only its answer of found or not found is
    // used here.
    int32_t key = 0;
    return lib_.store->MyDB.FindByOrigin(link, key);
  }
  Library& lib_;
  TuneImporter& importer_;
};

// The fetched files are imported together, an "OK" row is a tune whose record is on disk, and a link
// dropped again while its first copy waits is a duplicate.
TEST_F(WebServerTest, FetchedFilesReachTheStoreTogetherAndADropAgainIsADuplicate) {
  Library lib;
  GroupCheckingBox box(lib.store->MyDB);
  ImportServices services;
  services.store = lib.storeTarget.get();
  services.lists = lib.lists.get();
  services.box = &box;
  services.appDir = lib.dir.slash();
  services.tempZipsDir = lib.tempZips;
  // The importer gets a long group time as well, so that a slow machine does not split a group and
  // change the commit counts.
  services.groupTime = std::chrono::minutes(1);
  TuneImporter importer(services);
  std::vector<int32_t> recordsAtCommit;
  // Notes the record count each time a group has written its records. The expected {2, 3} means a
  // first group with ok and e, then a second with x alone. The two tunes of pack.zip raise the
  // total to 5 without adding an entry.
  lib.store->MyDB.GroupProbe = [&](GroupPoint p) {
    if (p == GroupPoint::RecordsWritten) recordsAtCommit.push_back(lib.store->MyDB.RecordCount());
  };

  StoreHost host(lib, importer);
  const char* paths[] = {"/ok.mid", "/sub/e.mid", "/ok.mid", "/zip.d/x.mid", "/html.mid", "/missing.mid",
                         "/pack.zip"};
  for (const char* path : paths) {
    QueueRow row;
    ApplyDownloadInfo(row, MakeDownloadInfo("Smith, John", "Web"));
    row.title = ExtractFileName(path);
    row.link = server.url(path);
    host.queue.rows.push_back(row);
  }
  const std::string trash = lib.dir.file("TempTrash");
  std::filesystem::create_directories(trash);
  HttpClient client;
  WebDownloader run(client, trash, [] { return false; });
  run.groupTime = std::chrono::minutes(1);  // the files, not the clock, end each import here
  // Seven rows are queued and one is a duplicate that is not fetched, which leaves six. The
  // missing file counts among them.
  EXPECT_EQ(run.RunDownloadQueue(host), 6);

  // ok and e went in as one group; ok dropped again was caught while that group waited, and never
  // fetched twice. The file that is no MIDI file asked its question after x's group was committed.
  ASSERT_EQ(host.results.size(), 7u);
  // nullptr marks the row whose text is longer than a fixed constant; only its beginning is
  // compared, after the loop.
  const char* expected[] = {"OK", "OK", kWebDuplicate, "OK", nullptr, kWebUnableToRetrieve, "OK"};
  for (size_t i = 0; i < host.results.size(); ++i) {
    EXPECT_EQ(host.results[i].first, server.url(paths[i]));
    if (expected[i]) {
      EXPECT_EQ(host.results[i].second, expected[i]) << paths[i];
    }
  }
  // The row names the file by its link, not by the temporary file it was read from.
  EXPECT_EQ(host.results[4].second.rfind(server.url("/html.mid") + " is not MIDI file, has ", 0), 0u)
      << host.results[4].second;
  EXPECT_EQ(recordsAtCommit, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(box.texts(), std::vector<std::string>{server.url("/html.mid") +
                                                  " is not a valid MIDI file.\r\nIt will not be added to the database"});
  EXPECT_FALSE(box.shownInGroup);
  const auto log = server.Requests();
  EXPECT_EQ(std::count(log.begin(), log.end(), "/ok.mid"), 1);
  EXPECT_TRUE(std::filesystem::is_empty(trash));

  int32_t key = 0;
  ASSERT_TRUE(lib.store->MyDB.FindByOrigin(server.url("/ok.mid"), key));
  std::string served;
  // This extra request comes after the log was copied into log, so it does not disturb the count
  // of one for /ok.mid.
  client.SetURL(server.url("/ok.mid"));
  ASSERT_EQ(client.GetToMemory(served, kMaxPageBytes), 200);
  EXPECT_EQ(lib.StoredBytes(key), served);

  // The store is closed before a second TMyDB opens the same files, so the checks below rest on
  // what was written to disk and not on the first object's memory.
  lib.store->MyDB.Close();
  TMyDB reopened;
  reopened.Open(lib.dir.slash() + "Music");
  EXPECT_EQ(reopened.LiveCount(), 5);
  // A tune from a zip has the link, a plus sign and the member's name as its origin. The two
  // members of pack.zip and the three single files make up the five live records.
  for (const std::string& origin : {server.url("/ok.mid"), server.url("/sub/e.mid"), server.url("/zip.d/x.mid"),
                                   server.url("/pack.zip") + "+one.mid", server.url("/pack.zip") + "+two.mid"}) {
    EXPECT_TRUE(reopened.FindByOrigin(origin, key)) << origin;
  }
}

}  // namespace
}  // namespace tw
