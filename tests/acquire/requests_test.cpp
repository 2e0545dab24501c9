#include "acquire/requests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "acquire_fixtures.h"
#include "patience.h"
#include "store/tmydb.h"

namespace tw {
namespace {

using testing::BuildZip;
using testing::DamagedSmf;
using testing::Library;
using testing::Smf;

TEST(RequestGrammar, Forms) {
  using F = RequestForm;
  const struct {
    const char* request;
    F form;
    const char* file;
    const char* title;
    const char* origin;
    const char* category;
  } cases[] = {
      {"X", F::Minimise, "", "", "", ""},
      {" X\t", F::Minimise, "", "", "", ""},
      {"x", F::Ignored, "", "", "", ""},
      {"", F::Ignored, "", "", "", ""},
      {"P/music/a b.mid", F::Play, "/music/a b.mid", "a b.mid", "/music/a b.mid", "Windows default"},
      {"O/m/c.mid", F::Play, "/m/c.mid", "c.mid", "/m/c.mid", "Windows default"},
      {"P", F::Play, "", "", "", "Windows default"},
      {"Z/m/[1] x.mid ", F::Add, "/m/[1] x.mid ", "[1] x.mid ", "/m/[1] x.mid ", "Windows default"},
      {"M/m/mail.mid", F::Mail, "/m/mail.mid", "mail.mid", "/m/mail.mid", "Email default"},
      {"/home/u/bare.mid", F::Play, "/home/u/bare.mid", "bare.mid", "/home/u/bare.mid", "Windows default"},
      {"NV/tmp/np1[http://h/tunes/my_song.mid", F::Plugin, "/tmp/np1", "my_song.mid",
       "http://h/tunes/my_song.mid", "Netscape default"},
      {"NV/tmp/np2[ http://h/a?x=[1] ", F::Plugin, "/tmp/np2", "a?x=[1] ", "http://h/a?x=[1]",
       "Netscape default"},
      // A plug-in's title is decoded as a download's is; its origin stays as the address came.
      {"NV/tmp/np6[http://h/long%20name.mid", F::Plugin, "/tmp/np6", "long name.mid",
       "http://h/long%20name.mid", "Netscape default"},
      {"NV/tmp/np7[http://h/%C3%A9t%C3%A9%2bfin.mid", F::Plugin, "/tmp/np7", "\xC3\xA9t\xC3\xA9+fin.mid",
       "http://h/%C3%A9t%C3%A9%2bfin.mid", "Netscape default"},
      {"NV/tmp/np8[http://h/caf%E9 100%25 %zz.mid", F::Plugin, "/tmp/np8", "caf\xC3\xA9 100% %zz.mid",
       "http://h/caf%E9 100%25 %zz.mid", "Netscape default"},
      {"NV/tmp/np3[", F::Ignored, "", "", "", ""},  // no source URL
      {"NV/tmp/np4[   ", F::Ignored, "", "", "", ""},
      {"NV[http://h/x.mid", F::Ignored, "", "", "", ""},  // no file before "["
      {"NV/tmp/np5", F::Ignored, "", "", "", ""},
      {"C:\\tunes\\a.mid", F::Ignored, "", "", "", ""},  // a drive letter is no path here
      {"p/m/a.mid", F::Ignored, "", "", "", ""},
      {"Q/m/a.mid", F::Ignored, "", "", "", ""},
      {"N/m/a.mid", F::Ignored, "", "", "", ""},
      {" P/m/a.mid", F::Ignored, "", "", "", ""},
  };
  for (const auto& c : cases) {
    const ParsedRequest p = ParseRequest(c.request);
    EXPECT_EQ(p.form, c.form) << c.request;
    EXPECT_EQ(p.file, c.file) << c.request;
    EXPECT_EQ(p.title, c.title) << c.request;
    EXPECT_EQ(p.origin, c.origin) << c.request;
    EXPECT_EQ(p.categoryName, c.category) << c.request;
  }
}

TEST(RequestGrammar, UrlName) {
  const std::pair<const char*, const char*> cases[] = {{"http://h/tunes/my_song.mid", "my_song.mid"},
                                                       {"http://h/music/", "music/"},
                                                       {"plain", "plain"},
                                                       {"", ""},
                                                       {"/", "/"},
                                                       {"a/b%20c.mid", "b%20c.mid"}};
  for (const auto& [url, name] : cases) EXPECT_EQ(ExtractUrlName(url), name) << url;
}

// A cache path may hold "[" itself, and so may the URL: the split follows the longest prefix that
// names a file, and only without one the first "[".
TEST(RequestGrammar, BracketInCachePath) {
  testing::TempDir dir;
  ::mkdir(dir.file("c[1]").c_str(), 0700);
  const std::string file = dir.file("c[1]/a[b].mid");
  testing::WriteBytes(file, "x");
  ::mkdir(dir.file("d[").c_str(), 0700);  // a folder is no file to split at
  // A cache file "tr[9].mid" with a file "tr" beside it.
  testing::WriteBytes(dir.file("tr"), "short");
  testing::WriteBytes(dir.file("tr[9].mid"), "x");
  const struct {
    std::string request, file, url;
  } cases[] = {
      {"NV" + file + "[http://h/a[1].mid", file, "http://h/a[1].mid"},
      {"NV" + dir.file("d[") + "[http://h/x", dir.path() + "/d", "[http://h/x"},
      {"NV" + dir.file("none[2].mid") + "[u", dir.path() + "/none", "2].mid[u"},
      {"NV" + dir.file("tr[9].mid") + "[http://h/tr[9].mid", dir.file("tr[9].mid"), "http://h/tr[9].mid"},
      {"NV" + dir.file("tr[9].mid") + "[http://h/[x]/[y].mid", dir.file("tr[9].mid"), "http://h/[x]/[y].mid"},
      {"NV" + dir.file("tr") + "[http://h/[9].mid", dir.file("tr"), "http://h/[9].mid"},
  };
  for (const auto& c : cases) {
    std::string f, title, url;
    ASSERT_TRUE(ParseNavPIRequest(c.request, f, title, url)) << c.request;
    EXPECT_EQ(f, c.file) << c.request;
    EXPECT_EQ(url, c.url) << c.request;
  }
}

// A field of a million "[" (the bus carries up to a megabyte) is parsed in linear time: the parser
// does not try each prefix as a file name. The guard only catches a hang: the old parser needs
// minutes here, the linear one a moment.
TEST(RequestGrammar, AMillionBracketsAreParsedWithoutTryingEachPrefix) {
  testing::TempDir dir;
  testing::WriteBytes(dir.file("a"), "x");
  const std::vector<std::string> requests{
      "NVa" + std::string(1'000'000, '['),
      "NV" + dir.file("a") + std::string(4'000'000, '['),
      "NV" + dir.file("") + std::string(4'000'000, '[') + "/" + std::string(100, '['),
  };
  struct Result {
    std::mutex lock;
    std::vector<std::string> files;
    bool done = false;
  };
  auto result = std::make_shared<Result>();
  // Detached, so that a parser that hangs fails the test instead of holding it.
  std::thread([result, requests] {
    for (const std::string& r : requests) {
      std::string f, title, url;
      ParseNavPIRequest(r, f, title, url);
      std::lock_guard<std::mutex> g(result->lock);
      result->files.push_back(f);
    }
    std::lock_guard<std::mutex> g(result->lock);
    result->done = true;
  }).detach();
  ASSERT_TRUE(tw::testing::WaitUntil(
      [&] {
        std::lock_guard<std::mutex> g(result->lock);
        return result->done;
      },
      60000))
      << "the parser has not finished";
  std::lock_guard<std::mutex> g(result->lock);
  EXPECT_EQ(result->files, (std::vector<std::string>{"a", dir.file("a"), dir.file("")}));
}

// The main window's side, recorded.
struct Window {
  RequestActions Actions() {
    RequestActions a;
    a.minimise = [this] { ++minimised; };
    a.play = [this](const std::vector<int32_t>& keys, bool fromPlugin) {
      played.push_back(keys);
      pluginPlays += fromPlugin ? 1 : 0;
    };
    a.mail = [this](const std::vector<int32_t>& keys) { mailed.push_back(keys); };
    a.showBadFile = [this] { ++badFile; };
    a.tellStoreFailure = [this](const std::string& file, const std::string& reason) {
      told.push_back(file + " | " + reason);
    };
    return a;
  }
  std::vector<std::string> told;
  int minimised = 0;
  int badFile = 0;
  int pluginPlays = 0;
  std::vector<std::vector<int32_t>> played;
  std::vector<std::vector<int32_t>> mailed;
};

struct Requests {
  Library lib;
  Window window;
  RequestProcessor processor{*lib.importer, *lib.storeTarget, *lib.lists, window.Actions()};
  void Run(const std::string& request) { processor.ProcessCommand(request, 1); }
};

// What a second start with "Z" and three files leaves in the library, read back from the files.
TEST(ProcessCommand, ZStoresEachFileWithItsFieldsAndBytes) {
  Requests r;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"in/first_tune.mid", Smf(2, 60)},
      {"in/a folder with blanks/[live] take 2.mid", Smf(4, 61)},
      {"in/x[y]/third.rmi", Smf(3, 62)},
  };
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) paths.push_back(r.lib.Put(name, bytes));
  for (const std::string& p : paths) r.Run("Z" + p);
  EXPECT_TRUE(r.window.played.empty());
  EXPECT_TRUE(r.processor.RequestHandled());

  r.lib.store.reset();  // the program ends; the store is read again from its files
  TMyDB db;
  db.Open(r.lib.dir.slash() + "Music");
  ASSERT_EQ(db.LiveCount(), 3);
  const struct {
    const char* title;
    const char* type;
    int32_t seconds;
  } expected[] = {{"first tune", "MIDI", 2}, {"[live] take 2", "MIDI", 4}, {"third", "RMI", 3}};
  for (int32_t i = 0; i < 3; ++i) {
    TTuneRec rec;
    ASSERT_TRUE(db.ReadRec(rec, i + 1));
    const std::string& bytes = files[static_cast<size_t>(i)].second;
    EXPECT_EQ(rec.Title, expected[i].title);
    EXPECT_EQ(rec.FileType, expected[i].type);
    EXPECT_EQ(rec.Seconds, expected[i].seconds);
    EXPECT_EQ(rec.CategoryName, "Windows default");
    EXPECT_EQ(rec.FullName, "Unknown");
    EXPECT_EQ(rec.Origin, paths[static_cast<size_t>(i)]);
    EXPECT_EQ(
        static_cast<uint32_t>(rec.Crc),
        ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    const std::string blob = r.lib.dir.file("check.zip");
    ASSERT_TRUE(db.ExtractBlob(rec, blob, rec.TuneKey));
    const std::string out = r.lib.dir.file("check" + std::to_string(i));
    std::filesystem::create_directories(out);
    std::string message, written;
    ASSERT_TRUE(UnzipSingleFile(blob, out, message, written)) << message;
    EXPECT_EQ(ExtractFileName(written), "AAATune.TTT");
    EXPECT_EQ(testing::ReadBytes(written), bytes) << rec.Title;
  }
}

TEST(ProcessCommand, PlaysExactlyTheKeysStoredOrFound) {
  Requests r;
  const std::string a = r.lib.Put("a.mid", Smf(1, 60));
  const std::string zip = r.lib.dir.file("pair.zip");
  ASSERT_TRUE(BuildZip(zip, {{"one.mid", Smf(1, 61)}, {"two.mid", Smf(1, 62)}}));
  const std::string damaged = r.lib.Put("damaged.mid", DamagedSmf());

  r.Run("P" + a);
  r.Run("O" + a);  // its path is stored: the stored tune plays, nothing is added
  r.Run(a);        // a bare path
  r.Run("P" + zip);
  r.Run("P" + damaged);  // nothing stored: nothing plays, not even the newest tune
  EXPECT_EQ(r.window.played, (std::vector<std::vector<int32_t>>{{1}, {1}, {1}, {2, 3}}));
  EXPECT_EQ(r.lib.store->MyDB.LiveCount(), 3);
  EXPECT_EQ(r.window.pluginPlays, 0);
  EXPECT_EQ(r.window.badFile, 0);
}

TEST(ProcessCommand, PluginRequests) {
  Requests r;
  const std::string local = r.lib.Put("cache/np001", Smf(2));
  r.Run("NV" + local + "[http://site/tunes/my_song.mid");
  ASSERT_EQ(r.window.played.size(), 1u);
  const TTuneRec rec = r.lib.Tune(r.window.played[0][0]);
  EXPECT_EQ(rec.Title, "my song");
  EXPECT_EQ(rec.CategoryName, "Netscape default");
  EXPECT_EQ(rec.FullName, "Unknown");
  EXPECT_EQ(rec.Origin, "http://site/tunes/my_song.mid");
  EXPECT_EQ(r.window.pluginPlays, 1);

  // The URL is stored already: that tune plays, whatever the local file holds now.
  const std::string other = r.lib.Put("cache/np002", Smf(5));
  r.Run("NV" + other + "[http://site/tunes/my_song.mid");
  EXPECT_EQ(r.window.played.back(), std::vector<int32_t>{rec.TuneKey});

  const std::string damaged = r.lib.Put("cache/np003", DamagedSmf());
  r.Run("NV" + damaged + "[http://site/bad.mid");
  EXPECT_EQ(r.window.badFile, 1);
  EXPECT_EQ(r.window.played.size(), 2u);
  EXPECT_EQ(r.lib.store->MyDB.LiveCount(), 1);

  // An escaped name is titled as a download would be; the origin keeps the address as it came, so
  // the same address finds the tune again.
  const std::string escaped = r.lib.Put("cache/np004", Smf(3));
  r.Run("NV" + escaped + "[http://site/tunes/long%20name.mid");
  const TTuneRec named = r.lib.Tune(r.window.played.back().at(0));
  EXPECT_EQ(named.Title, "long name");
  EXPECT_EQ(named.Origin, "http://site/tunes/long%20name.mid");
  r.Run("NV" + other + "[http://site/tunes/long%20name.mid");
  EXPECT_EQ(r.window.played.back(), std::vector<int32_t>{named.TuneKey});
  EXPECT_EQ(r.lib.store->MyDB.LiveCount(), 2);
}

TEST(ProcessCommand, MailAddAndTheFormsThatDoNothing) {
  Requests r;
  const std::string m = r.lib.Put("mail_me.mid", Smf(1));
  r.Run("M" + m);
  ASSERT_EQ(r.window.mailed.size(), 1u);
  EXPECT_EQ(r.lib.Tune(r.window.mailed[0][0]).CategoryName, "Email default");

  const std::string f = r.lib.Put("ignored.mid", Smf(1, 70));
  const std::string fifo = r.lib.dir.file("fifo.mid");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int resortsBefore = r.lib.lists->resorts;
  for (const std::string& request :
       std::vector<std::string>{"p" + f, "Q" + f, "x", "N" + f, "Z" + fifo, "P" + fifo})
    r.Run(request);
  EXPECT_EQ(r.lib.store->MyDB.LiveCount(), 1);
  EXPECT_EQ(r.lib.lists->resorts,
            resortsBefore + 1);  // the "Z" of a file that cannot be read still refreshes

  r.Run(" X ");
  EXPECT_EQ(r.window.minimised, 1);
  EXPECT_TRUE(r.window.played.empty());
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(ProcessCommand, StoreFailureReasonIsTheSystemsOnly) {
  const std::string stored = std::string(kImportStoreFailedPrefix) + "/lib/Music.dax: No space left on device";
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {kImportOk, ""},
      {kImportDuplicate, ""},
      {kImportCorrupted, ""},
      {"/in/notes.mid is not MIDI file, has 5 bytes", ""},
      {stored, "/lib/Music.dax: No space left on device"},
      {kImportOkButPrefix + stored, "/lib/Music.dax: No space left on device"},
      {std::string(kImportOkButPrefix) + kImportDuplicate, ""},
      {std::string(kImportOkButPrefix) + kImportErrorDecompressing, ""},
  };
  for (const auto& c : cases) {
    ImportResult r;
    r.text = c.text;
    EXPECT_EQ(StoreFailureReason(r), c.reason) << c.text;
  }
}

// A store whose disk is full: every tune fails to be stored. The user is told once per hand-over; files
// that are not MIDI stay quiet.
class FullStore : public IImportStore {
 public:
  bool FindByOrigin(std::string_view, int32_t&, const OriginFile*) const override { return false; }
  int32_t AddTune(const std::string&, const NewTune&, bool) override {
    throw std::runtime_error("/lib/Music.dax: No space left on device");
  }
};

TEST(ProcessCommand, AStoreFailureIsToldOncePerHandOver) {
  Library lib;
  FullStore full;
  lib.services.store = &full;
  lib.importer = std::make_unique<TuneImporter>(lib.services);
  Window window;
  RequestProcessor processor{*lib.importer, full, *lib.lists, window.Actions()};
  const std::string a = lib.Put("a.mid", Smf(1, 60));
  const std::string b = lib.Put("b.mid", Smf(1, 61));
  const std::string text = lib.Put("notes.mid", "words, not a tune");
  const std::string zip = lib.dir.file("pair.zip");
  ASSERT_TRUE(BuildZip(zip, {{"one.mid", Smf(1, 62)}, {"two.mid", Smf(1, 63)}}));

  processor.ProcessCommand("Z" + text, 1);  // a hand-over of one file that is not MIDI
  EXPECT_TRUE(window.told.empty());
  const std::vector<std::string> handOver = {"Z" + text, "Z" + a, "P" + b, "Z" + zip};
  for (size_t i = 0; i < handOver.size(); ++i) processor.ProcessCommand(handOver[i], static_cast<int>(i + 1));
  ASSERT_EQ(window.told.size(), 1u);
  EXPECT_EQ(window.told[0], a + " | /lib/Music.dax: No space left on device");
  // The next hand-over is told again; the plug-in still gets its notice.
  processor.ProcessCommand("NV" + lib.Put("cache/np1", Smf(2, 64)) + "[http://site/c.mid", 1);
  ASSERT_EQ(window.told.size(), 2u);
  EXPECT_EQ(window.told[1], lib.dir.file("cache/np1") + " | /lib/Music.dax: No space left on device");
  EXPECT_EQ(window.badFile, 1);
  EXPECT_EQ(lib.store->MyDB.LiveCount(), 0);
  EXPECT_TRUE(window.played.empty());
  EXPECT_TRUE(lib.box.shown.empty());  // the box is the window's, told above
}

}  // namespace
}  // namespace tw
