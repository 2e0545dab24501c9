// The web window in the running program: a page's MIDI links are dragged into the queue with the
// mouse, downloaded into the store, and a shut-down during a slow transfer or a page load still ends
// cleanly; no page holds the window.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <thread>

#include "library_fixture.h"
#include "platform/net/httpclient.h"
#include "program_harness.h"
#include "virtual_display.h"
#include "web_server.h"

namespace tw {
namespace {

using testing::OnPath;
using testing::ProgramHarness;
using testing::VirtualDisplay;
using testing::WaitForDialogLine;
using testing::WebServer;

class WebProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/lib.sh)";
    ASSERT_FALSE(display.name().empty());
    ::mkdir(h.home.c_str(), 0700);
    home = h.home + "/";
    testing::WriteFixtureLibrary(home, {"Air"}, h.rootPath());
    testing::WriteBytes(home + "Tunewright.ini", "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
    display.Use(h);
    h.SetEnv("TUNEWRIGHT_ANSWERS", "1");  // OK to the download-information dialog
    pid = h.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(pid);
  }

  // File > Search the Web, the window placed at the screen's corner (there is no window manager),
  // the address typed into the address box.
  void OpenPage(const std::string& url) {
    OpenWindow();
    TypeAddress(url);
    ASSERT_TRUE(h.WaitForEvent("web-found")) << h.Stderr(pid);
  }

  void OpenWindow() {
    std::string window;
    for (int attempt = 0; attempt < 5 && window.empty(); ++attempt) {
      display.Tool("search --sync --onlyvisible --name '^Tunewright$' windowfocus --sync");
      display.Tool("key --clearmodifiers alt+f");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      display.Tool("key w");
      if (!display.WaitForWindow("Search the Web", 5000).id.empty()) window = "found";
      else display.Tool("key Escape");
    }
    ASSERT_FALSE(window.empty()) << h.Stderr(pid);
    const std::string web = "search --onlyvisible --name 'Search the Web' ";
    display.Tool(web + "windowmove --sync 0 0");
    display.Tool(web + "windowsize --sync 800 600");
    display.Tool(web + "windowfocus --sync");
  }

  // Until the page of that address has been shown; the wait guards against a hang.
  bool WaitForPage(const std::string& url) const {
    const long long end = testing::WallMs() + testing::Patience(30000);
    while (!PageShown(url)) {
      if (testing::WallMs() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  bool PageShown(const std::string& url) const {
    for (const auto& t : h.Events("web-page")) {
      if (t.detail == url) return true;
    }
    return false;
  }

  // Until the server was asked for the page; the wait guards against a hang.
  bool WaitForRequest(const std::string& path) const {
    const long long end = testing::WallMs() + testing::Patience(30000);
    for (;;) {
      const auto log = server.Requests();
      if (std::find(log.begin(), log.end(), path) != log.end()) return true;
      if (testing::WallMs() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void EndSessionWhileLoading(const std::string& page, int signal) {
    OpenWindow();
    ASSERT_TRUE(h.WaitForEvent("web-page", 1, 30000)) << h.Stderr(pid);
    TypeAddress(server.url(page));
    ASSERT_TRUE(WaitForRequest(page)) << h.Stderr(pid);
    h.Signal(pid, signal);
    ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
    EXPECT_EQ(h.Events("session-end").size(), 1u);
    EXPECT_EQ(h.Events("finished").size(), 1u);
    EXPECT_NE(testing::ReadBytes(home + "Tunewright.ini").find("[Web]"), std::string::npos);
  }

  // Into the address box, which has the focus after each Go.
  void TypeAddress(const std::string& url) {
    display.Tool("key ctrl+a");
    display.Tool("type '" + url + "'");
    display.Tool("key Return");
  }

  // Every found file, dragged with the mouse onto the queue; the dialog is answered OK.
  void QueueAllFound() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    display.Tool("mousemove 50 93 click 1");
    display.Tool("key ctrl+a");
    display.Tool("mousemove 50 107 mousedown 1");
    for (int x : {80, 150, 250, 400, 500, 600}) {
      display.Tool("mousemove " + std::to_string(x) + " 170");
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    display.Tool("mouseup 1");
    ASSERT_TRUE(WaitForDialogLine(h, "Input file download information...", 30000)) << h.Stderr(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  testing::TempDir dir;
  WebServer server{dir.file("requests.log")};
  VirtualDisplay display;
  ProgramHarness h;
  std::string home;
  pid_t pid = -1;
};

TEST_F(WebProcess, DraggedLinksAreDownloadedIntoTheStoreWithTheirQueuedLinks) {
  OpenPage(server.url("/p1.html"));
  QueueAllFound();
  display.Tool("key --clearmodifiers alt+d");
  ASSERT_TRUE(h.WaitForEvent("web-run-end", 1, 60000)) << h.Stderr(pid);
  // File > Exit with the web window still open ends the program. Another try only while the main
  // window is still there: a program that is ending has none, and waiting for it would never end.
  int exitCode = -1;
  for (int attempt = 0; attempt < 5 && exitCode == -1; ++attempt) {
    if (!display.Tool("search --onlyvisible --name '^Tunewright$' windowfocus --sync")) {
      exitCode = h.Wait(pid);
      break;
    }
    display.Tool("key --clearmodifiers alt+f");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    display.Tool("key x");
    exitCode = h.Wait(pid, 3000);
  }
  ASSERT_EQ(exitCode, 0) << h.Stderr(pid);

  std::vector<TTuneRec> stored;
  ASSERT_TRUE(ReadRecordFile(home + "Music.dex", stored));
  std::map<std::string, TTuneRec> byOrigin;
  for (const auto& r : stored) {
    if (r.Live) byOrigin[r.Origin] = r;
  }
  HttpClient client;
  for (const char* path : {"/ok.mid", "/r1.mid", "/sub/e.mid"}) {
    ASSERT_EQ(byOrigin.count(server.url(path)), 1u) << path;
    const TTuneRec& r = byOrigin[server.url(path)];
    EXPECT_EQ(r.CategoryName, "Unknown") << path;
    EXPECT_EQ(r.FullName, "Various") << path;
    std::string served;
    client.SetURL(server.url(path == std::string("/r1.mid") ? "/ok.mid" : path));
    client.GetToMemory(served, 1 << 20);
    EXPECT_EQ(r.FileSize, static_cast<int32_t>(served.size())) << path;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(served.data()), static_cast<uInt>(served.size()));
    EXPECT_EQ(static_cast<uint32_t>(r.Crc), static_cast<uint32_t>(crc)) << path;
  }
  for (const char* path : {"/r2.mid", "/missing.mid", "/file.mid"})
    EXPECT_EQ(byOrigin.count(server.url(path)), 0u) << path;
  const auto results = h.Events("web-result");
  EXPECT_TRUE(std::any_of(results.begin(), results.end(), [&](const auto& t) {
    return t.detail == "Invalid URL|" + server.url("/file.mid");
  }));
}

TEST_F(WebProcess, EndOfSessionDuringASlowTransferEndsCleanly) {
  OpenPage(server.url("/p2.html"));
  QueueAllFound();
  display.Tool("key --clearmodifiers alt+d");
  const long long until = testing::WallMs() + testing::Patience(30000);
  auto requested = [&] {
    const auto log = server.Requests();
    return std::find(log.begin(), log.end(), "/slow.mid") != log.end();
  };
  while (!requested() && testing::WallMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(requested()) << h.Stderr(pid);
  // The slow body would take hours: a shut-down that waited for the transfer would not end here.
  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid), 0) << h.Stderr(pid);
  const std::string ini = testing::ReadBytes(home + "Tunewright.ini");
  EXPECT_NE(ini.find("[Web]"), std::string::npos);
  std::vector<TTuneRec> stored;
  ASSERT_TRUE(ReadRecordFile(home + "Music.dex", stored));
  EXPECT_FALSE(stored.empty());
}

// Pages built to make the parser or the viewer work for minutes, one after the other: none holds the
// window (a second start is answered while each loads, until it is shown), the next address or the
// end of the program, and the links of those shown are found.
TEST_F(WebProcess, HostilePagesHoldNeitherTheWindowNorTheNextAddressNorTheEnd) {
  OpenWindow();
  // The start page first: the program puts each loaded page's address into the box, which would
  // undo a selection made before it ends.
  ASSERT_TRUE(h.WaitForEvent("web-page", 1, 30000)) << h.Stderr(pid);
  const char* pages[] = {"/hostile-svg.html",       "/nested-tables.html",    "/nested-divs.html",
                         "/hostile-end-tags.html",  "/hostile-svg-deep.html", "/hostile-formatting.html",
                         "/hostile-tables.html",    "/hostile-word.html",     "/hostile-colspan.html",
                         "/hostile-sizes.html",     "/hostile-grid.html",     "/hostile-list.html"};
  for (const char* page : pages) {
    TypeAddress(server.url(page));
    ASSERT_TRUE(WaitForRequest(page)) << page;
    const long long until = testing::WallMs() + testing::Patience(30000);
    do {
      ASSERT_EQ(h.Run({}), 0) << page << "\n" << testing::ReadBytes(h.trace);
    } while (!PageShown(server.url(page)) && testing::WallMs() < until);
    ASSERT_TRUE(WaitForPage(server.url(page))) << page << "\n" << testing::ReadBytes(h.trace);
    if (page == pages[0]) {
      // The first find turns to the downloads tab: back to the address box.
      ASSERT_TRUE(h.WaitForEvent("web-found", 1, 30000)) << testing::ReadBytes(h.trace);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      display.Tool("mousemove 60 12 click 1");
    }
  }
  TypeAddress(server.url("/p2.html"));
  ASSERT_TRUE(WaitForPage(server.url("/p2.html"))) << testing::ReadBytes(h.trace);
  // ok.mid and slow.mid of p2, and the link of each page shown, as it is or as its text and links
  // (svg, tables, word, colspan, sizes, grid, list); the pages refused give none.
  const size_t expected = 2 + 7;
  auto found = [&] {
    size_t n = 0;
    for (const auto& t : h.Events("web-found")) n += std::stoul(t.detail);
    return n;
  };
  const long long until = testing::WallMs() + testing::Patience(30000);
  while (found() < expected && testing::WallMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(found(), expected) << testing::ReadBytes(h.trace);
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid, 30000), 0) << h.Stderr(pid);
}

// The end of the session while a page loads: the program ends at once, its clean-up run once.
TEST_F(WebProcess, SessionEndWhileAPageLoadsEndsTheProgramOnce) {
  EndSessionWhileLoading("/hostile-colspan.html", SIGTERM);
}

TEST_F(WebProcess, HangUpWhileAPageLoadsEndsTheProgramOnce) {
  EndSessionWhileLoading("/hostile-grid.html", SIGHUP);
}

}  // namespace
}  // namespace tw
