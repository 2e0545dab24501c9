// The plug-in in nphost, our browser stand-in, on a private X display: received files reach the real
// program, which stores and plays them; the page panel lives in the embed window. The test is a child
// subreaper, so the program the plug-in starts (detached from nphost) is ours to stop and reap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/registry.h"
#include "plugin/tplugin.h"
#include "program_harness.h"
#include "virtual_display.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;
using testing::VirtualDisplay;
using testing::WallMs;
using testing::WriteBytes;

const std::string kTunes = std::string(TW_SOURCE_DIR) + "/tests/player/data/";

// Runs a command and returns its standard output.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  return testing::WaitUntil(done, timeoutMs);
}

// Processes whose parent is pid (zombies included).
std::vector<std::string> ChildrenOf(pid_t pid) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadBytes(entry.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == pid) out.push_back(entry.path().filename().string() + " " + state);
  }
  return out;
}

// The children the plug-in started, reparented to this process, stopped and reaped at the end;
// also those a failed test never got to know (the program started as the plug-in opens), which
// would go on running beside the next tests.
struct Subreaper {
  Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Subreaper() {
    // A killed program's own children come to this process in turn; each round reaps one or more.
    for (;;) {
      const std::vector<std::string> children = ChildrenOf(::getpid());
      if (children.empty()) break;
      for (const std::string& child : children) ::kill(std::stoi(child), SIGKILL);
      if (::waitpid(-1, nullptr, 0) < 0) break;
    }
  }
  // Waits for the end of a child it adopted; its exit status, or -1.
  int Wait(pid_t pid, int timeoutMs) {
    const long long end = WallMs() + testing::Patience(timeoutMs);
    for (;;) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (WallMs() >= end) return -1;
      ::usleep(5000);
    }
  }
};


// A browser stand-in: nphost with plain Xlib windows, or nphost-gtk with the windows of a GTK 3
// browser (embed kind "gtk-socket" or "gtk-area").
struct HostRun {
  explicit HostRun(ProgramHarness& harness, const std::string& name = "nphost", const std::string& embed = "xlib")
      : h(harness), embed(embed) {
    out = h.rootPath() + "/" + name + ".out";
    cache = h.rootPath() + "/cache [c]";
    ::mkdir(cache.c_str(), 0700);
  }
  pid_t Start(const std::vector<std::string>& steps) {
    std::vector<std::string> args{"--plugin", TW_PLUGIN_PATH, "--embed", embed, "--cache", cache};
    args.insert(args.end(), steps.begin(), steps.end());
    h.SetStdout(out);
    pid = h.Start(args, "/", embed == "xlib" ? TW_NPHOST_PATH : TW_NPHOST_GTK_PATH);
    h.SetStdout({});
    return pid;
  }
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> found;
    std::istringstream in(ReadBytes(out));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    }
    return found;
  }
  bool WaitLines(const std::string& prefix, size_t count, int timeoutMs = 20000) const {
    return WaitFor([&] { return Lines(prefix).size() >= count; }, timeoutMs);
  }
  void Go(const std::string& name) { WriteBytes(h.rootPath() + "/" + name, ""); }
  std::string GoPath(const std::string& name) const { return h.rootPath() + "/" + name; }

  ProgramHarness& h;
  std::string embed;
  std::string out, cache;
  pid_t pid = -1;
};

// The geometry of the windows inside an embed window, as "WxH+X+Y" each.
std::vector<std::string> ChildGeometries(const VirtualDisplay& d, const std::string& window) {
  const std::string text = Capture("xwininfo -display " + d.name() + " -children -id " + window + " 2>/dev/null");
  std::vector<std::string> out;
  const std::regex child(R"(^\s+0x[0-9a-f]+ .*\s(\d+x\d+\+-?\d+\+-?\d+)\s+\+-?\d+\+-?\d+\s*$)");
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, child)) out.push_back(m[1]);
  }
  return out;
}

void WriteOpenCommand(const ProgramHarness& h, const std::string& program) {
  Registry reg(h.rootPath() + "/registry");
  ASSERT_TRUE(reg.WriteString(plugin::kOpenCommandKey, "", "\"" + program + "\" \"P%1\""));
}

bool NonSilentWav(const std::string& path) {
  const std::string wav = ReadBytes(path);
  if (wav.size() <= 44) return false;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    const int16_t s = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8));
    if (s > 64 || s < -64) return true;
  }
  return false;
}

// On a bare X server and on a desktop whose window manager frames the browser's window.
class PluginOnDisplay : public ::testing::TestWithParam<bool> {};

TEST_P(PluginOnDisplay, HandsFilesToTheProgramAndShowsItsPanel) {
  const bool withWindowManager = GetParam();
  if (withWindowManager && !testing::OnPath("openbox")) GTEST_SKIP() << "openbox is needed (scripts/lib.sh)";
  Subreaper reaper;
  VirtualDisplay display("1024x768x24", withWindowManager);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  ASSERT_EQ(display.hasWindowManager(), withWindowManager);
  ProgramHarness h;
  h.SetEnv("DISPLAY", display.name());
  // The X keyboard library hands strndup an unterminated buffer, which strict string checks report.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    h.SetEnv("ASAN_OPTIONS", std::string(asan) + ":strict_string_checks=0");
  }
  const std::string wav = h.rootPath() + "/out.wav";
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", wav);
  WriteOpenCommand(h, ProgramHarness::ProgramPath());
  HostRun host(h);
  const std::string url1 = "http://127.0.0.1:9/tunes/first tune \"q\" [1].mid";
  const std::string url2 = "http://127.0.0.1:9/tunes/second [2].mid";
  const std::string url3 = "http://127.0.0.1:9/tunes/damaged.mid";
  const std::string url4 = "http://127.0.0.1:9/tunes/empty.mid";
  const std::string damaged = h.rootPath() + "/damaged.mid";
  const std::string empty = h.rootPath() + "/empty.mid";  // a stream of no bytes at all
  WriteBytes(empty, "");
  // A track that claims 64 bytes and holds two.
  const char truncated[] = "MThd\0\0\0\6\0\1\0\1\1\xE0MTrk\0\0\0\x40\0\x90";
  WriteBytes(damaged, std::string(truncated, sizeof truncated - 1));
  ASSERT_GT(host.Start({"new", "window", "stream", url1, kTunes + "wholems_format0.mid", "await", host.GoPath("go1"),
                        "resize", "400x200", "await", host.GoPath("go1b"), "rewindow", "await", host.GoPath("go2"), "reload", "stream", url2,
                        kTunes + "wholems_format1.mid", "await", host.GoPath("go3"), "stream", url3, damaged,
                        "stream", url4, empty, "await", host.GoPath("go4"), "destroy", "await", host.GoPath("go5")}),
            0);

  // No main program was running: the plug-in started it, and the request arrived byte for byte.
  // A program's start is guarded as in the other process tests: on a loaded machine its first writes
  // to disk may wait seconds for the disk's flushes.
  ASSERT_TRUE(h.WaitForEvent("request", 1, 60000)) << ReadBytes(host.out) << h.Stderr(host.pid) << "event log:\n"
                                                   << ReadBytes(h.trace);
  const std::string cached1 = host.cache + "/first tune \"q\" [1].mid";
  EXPECT_EQ(h.Requests().at(0), "1 NV" + cached1 + "[" + url1);
  ASSERT_TRUE(h.WaitForEvent("play", 1, 60000)) << "event log:\n" << ReadBytes(h.trace);
  const pid_t mainPid = h.Events("request").at(0).pid;
  EXPECT_TRUE(ChildrenOf(host.pid).empty());  // nothing left for the browser to reap

  // The panel fills the embed window, and follows it when the page resizes it.
  ASSERT_TRUE(host.WaitLines("embed-window ", 1));
  const std::string embed1 = host.Lines("embed-window ").at(0);
  EXPECT_TRUE(WaitFor([&] { return ChildGeometries(display, embed1) == std::vector<std::string>{"559x309+0+0"}; },
                      5000))
      << ChildGeometries(display, embed1).size();
  host.Go("go1");
  ASSERT_TRUE(host.WaitLines("step-done resize", 1));
  EXPECT_TRUE(WaitFor([&] { return ChildGeometries(display, embed1) == std::vector<std::string>{"400x200+0+0"}; },
                      5000));
  // A new window for the same instance: the form moves there, none is left in the old one.
  host.Go("go1b");
  ASSERT_TRUE(host.WaitLines("old-embed-children ", 1));
  EXPECT_EQ(host.Lines("old-embed-children ").at(0), "0");
  const std::string embedMoved = host.Lines("embed-window ").at(1);
  EXPECT_TRUE(WaitFor([&] {
    return ChildGeometries(display, embedMoved) == std::vector<std::string>{"400x200+0+0"};
  }, 5000));

  // A second load in a new instance works the same way.
  host.Go("go2");
  ASSERT_TRUE(h.WaitForEvent("request", 2, 20000));
  // The plug-in's requests each come alone: the index is always 1.
  EXPECT_EQ(h.Requests().at(1), "1 NV" + host.cache + "/second [2].mid[" + url2);
  ASSERT_TRUE(h.WaitForEvent("play", 2, 20000));
  ASSERT_TRUE(host.WaitLines("embed-window ", 3));
  const std::string embed2 = host.Lines("embed-window ").at(2);
  EXPECT_TRUE(WaitFor([&] { return ChildGeometries(display, embed2) == std::vector<std::string>{"400x200+0+0"}; },
                      5000));

  // A file the program cannot load: the receiver shows its notice. An empty stream is handed over too.
  host.Go("go3");
  ASSERT_TRUE(h.WaitForEvent("request", 3, 20000));
  EXPECT_TRUE(WaitFor([&] {
    return !Capture("DISPLAY=" + display.name() + " xdotool search --onlyvisible --name 'Tunewright plugin message'")
                .empty();
  }, 10000));
  ASSERT_TRUE(h.WaitForEvent("request", 4, 20000)) << ReadBytes(host.out) << h.Stderr(host.pid);
  EXPECT_EQ(h.Requests().at(3), "1 NV" + host.cache + "/empty.mid[" + url4);

  // The instance ends: nothing of the panel is left in the embed window.
  host.Go("go4");
  ASSERT_TRUE(host.WaitLines("embed-children ", 1));
  EXPECT_EQ(host.Lines("embed-children ").at(0), "0");
  EXPECT_EQ(host.Lines("embed-unchanged ").at(0), "yes");  // the browser's window is as it gave it
  host.Go("go5");
  EXPECT_EQ(h.Wait(host.pid, 20000), 0) << h.Stderr(host.pid);

  // A page that goes at once: the browser's window, just made (and framed by the window manager
  // meanwhile), is as it gave it.
  HostRun quick(h, "quick");
  ASSERT_GT(quick.Start({"new", "window", "destroy"}), 0);
  EXPECT_EQ(h.Wait(quick.pid, 20000), 0) << h.Stderr(quick.pid);
  EXPECT_EQ(quick.Lines("embed-children "), std::vector<std::string>{"0"});
  EXPECT_EQ(quick.Lines("embed-unchanged "), std::vector<std::string>{"yes"});

  // The tune is heard (its first note comes a second in) before the program is stopped.
  EXPECT_TRUE(WaitFor([&] { return NonSilentWav(wav); }, 15000)) << ReadBytes(wav).size() << " bytes";
  ::kill(mainPid, SIGTERM);
  EXPECT_EQ(reaper.Wait(mainPid, 20000), 0);
  const std::string dex = ReadBytes(h.home + "/Music.dex");
  EXPECT_NE(dex.find("Netscape default"), std::string::npos);
  EXPECT_NE(dex.find("Unknown"), std::string::npos);
  EXPECT_NE(dex.find(url1), std::string::npos);
  EXPECT_NE(dex.find(url2), std::string::npos);
  EXPECT_EQ(dex.find(url3), std::string::npos);
  EXPECT_EQ(dex.find(url4), std::string::npos);
  EXPECT_TRUE(NonSilentWav(wav));
}

std::string DisplayName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "UnderAWindowManager" : "OnABareServer";
}

INSTANTIATE_TEST_SUITE_P(PluginInBrowser, PluginOnDisplay, ::testing::Values(false, true), DisplayName);

// A tune of half an hour: one note, then an end of track far away. Its position moves a thousandth
// in 1.8 s, so the bar's handle stays where the test finds it however slowly the machine runs.
std::string LongMidi() {
  const std::string track("\x00\x90\x3C\x60\x60\x80\x3C\x00\x95\x8C\x00\xFF\x2F\x00", 14);
  std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);  // 96 ticks a quarter
  midi += std::string("MTrk\x00\x00\x00", 7) + static_cast<char>(track.size());
  return midi + track;
}

// The absolute position of a window's top left corner.
std::pair<int, int> WindowOrigin(const VirtualDisplay& d, const std::string& window) {
  const std::string info = d.Output("xwininfo -id " + window);
  const auto field = [&info](const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
  };
  return {field("Absolute upper-left X:"), field("Absolute upper-left Y:")};
}

// The panel in a real embed, driven by the mouse through the X server: the bar's handle is dragged
// and the program seeks to where it was let go; a click on the bar and the two buttons reach the
// program too. The embed window is a plain X window, a GTK 3 socket that takes the panel in through
// XEmbed, or a GTK 3 drawing area that follows the pointer: GDK selects XInput2 pointer events on
// its windows, as browsers on Linux do.
class PanelInARealEmbed : public ::testing::TestWithParam<std::string> {};

TEST_P(PanelInARealEmbed, AnswersTheMouse) {
  if (!testing::OnPath("openbox") || !testing::OnPath("xdotool")) GTEST_SKIP() << "openbox and xdotool are needed";
  Subreaper reaper;
  VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  ProgramHarness h;
  h.SetEnv("DISPLAY", display.name());
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    h.SetEnv("ASAN_OPTIONS", std::string(asan) + ":strict_string_checks=0");
  }
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", h.rootPath() + "/out.wav");
  WriteOpenCommand(h, ProgramHarness::ProgramPath());
  const std::string tune = h.rootPath() + "/long.mid";
  WriteBytes(tune, LongMidi());
  HostRun host(h, "nphost", GetParam());
  ASSERT_GT(host.Start({"new", "window", "stream", "http://127.0.0.1:9/long.mid", tune, "await", host.GoPath("go")}),
            0);
  ASSERT_TRUE(h.WaitForEvent("play", 1, 60000)) << ReadBytes(host.out) << h.Stderr(host.pid) << "event log:\n"
                                                << ReadBytes(h.trace);
  ASSERT_TRUE(host.WaitLines("embed-window ", 1));
  const std::string embed = host.Lines("embed-window ").at(0);
  ASSERT_TRUE(WaitFor([&] { return ChildGeometries(display, embed) == std::vector<std::string>{"559x309+0+0"}; },
                      5000));
  const auto [ex, ey] = WindowOrigin(display, embed);
  ASSERT_GE(ex, 0);
  // At 559 by 309 the bar is 374 wide at 92,105 and 21 high, the buttons 35 by 23 at 241,127 and 282,127.
  const auto at = [&, ex = ex, ey = ey](int x, int y) {
    return std::to_string(ex + x) + " " + std::to_string(ey + y);
  };

  // The handle, at the start of the bar, dragged 200 pixels to the right. The bar is enabled once
  // the panel has seen the program's window: until then a drag does nothing, and is tried again.
  bool sought = false;
  for (int attempt = 0; attempt < 10 && !sought; ++attempt) {
    display.Tool("mousemove --sync " + at(99, 115) + " mousedown 1");
    for (int dx = 20; dx <= 200; dx += 20) display.Tool("mousemove --sync " + at(99 + dx, 115 + dx / 20));
    display.Tool("mouseup 1");
    sought = h.WaitForEvent("seek", 1, 2000);
  }
  ASSERT_TRUE(sought) << h.Stderr(host.pid);
  const int dragged = std::stoi(h.Events("seek").at(0).detail);
  EXPECT_GT(dragged, 450);  // where it was let go, not where it was taken (a click moves it by 75)
  EXPECT_LT(dragged, 650);

  // A click on the bar beyond the handle moves it one page step (75) that way. Until the program's
  // next report reaches the panel, the bar may still show where the tune was before the drag (the
  // handle was under x = 99 then, within its first fifty thousandths).
  display.Tool("mousemove --sync " + at(440, 115) + " click 1");
  ASSERT_TRUE(h.WaitForEvent("seek", 2, 20000));
  const int from = std::stoi(h.Events("seek").at(1).detail) - 75;
  EXPECT_TRUE((from >= dragged && from <= dragged + 25) || (from >= 0 && from < 50)) << from << " " << dragged;

  display.Tool("mousemove --sync " + at(258, 138) + " click 1");
  EXPECT_TRUE(h.WaitForEvent("bring-to-front", 1, 20000));
  display.Tool("mousemove --sync " + at(299, 138) + " click 1");
  EXPECT_TRUE(h.WaitForEvent("mixer-window", 1, 20000));
  EXPECT_EQ(h.Events("seek").size(), 2u);
  host.Go("go");
  EXPECT_EQ(h.Wait(host.pid, 20000), 0) << h.Stderr(host.pid);
}

std::string EmbedName(const ::testing::TestParamInfo<std::string>& info) {
  if (info.param == "gtk-socket") return "InAGtkSocket";
  if (info.param == "gtk-area") return "InAGtkDrawingArea";
  return "InAnXlibWindow";
}

INSTANTIATE_TEST_SUITE_P(PluginInBrowser, PanelInARealEmbed, ::testing::Values("xlib", "gtk-socket", "gtk-area"),
                         EmbedName);

// The program the plug-in starts has nothing of the browser's: whatever reads the browser's output
// (here the pipe of its standard output) sees it end when the browser ends, while the program runs on.
TEST(PluginInBrowser, TheProgramItStartsKeepsNoneOfTheBrowsersOutputOpen) {
  Subreaper reaper;
  ProgramHarness h;
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", h.rootPath() + "/out.wav");
  WriteOpenCommand(h, ProgramHarness::ProgramPath());
  HostRun host(h);
  const std::string pipe = h.rootPath() + "/browser-output";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  h.SetStdout(pipe);
  h.ownProcessGroup = true;  // the browser started as a job from a terminal
  const std::string url = "http://127.0.0.1:9/tunes/out.mid";
  const pid_t hostPid = h.Start({"--plugin", TW_PLUGIN_PATH, "--cache", host.cache, "new", "stream", url,
                                 kTunes + "wholems_format0.mid"},
                                "/", TW_NPHOST_PATH);
  h.SetStdout({});
  ASSERT_GT(hostPid, 0);
  ASSERT_TRUE(h.WaitForEvent("request", 1, 60000)) << h.Stderr(hostPid) << "\nevent log:\n" << ReadBytes(h.trace);
  const pid_t mainPid = h.Events("request").at(0).pid;
  EXPECT_EQ(h.Wait(hostPid, 30000), 0) << h.Stderr(hostPid);

  // Read the browser's output to its end; a writer that is left holds it open.
  std::string output;
  bool ended = false;
  const long long end = WallMs() + testing::Patience(20000);
  while (!ended && WallMs() < end) {
    pollfd p{reader, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(reader, buf, sizeof buf);
    if (n > 0) output.append(buf, static_cast<size_t>(n));
    ended = n == 0;
  }
  ::close(reader);
  EXPECT_TRUE(ended) << "the browser's output is still open";
  EXPECT_NE(output.find("call NPP_StreamAsFile"), std::string::npos) << output;
  EXPECT_EQ(::waitpid(mainPid, nullptr, WNOHANG), 0) << "the program has ended";
  // Ctrl+C in the browser's terminal, and its hang-up, go to the browser's process group; the
  // program ends only by its own clean-up (exit 0), not by an interrupt.
  ::kill(-hostPid, SIGINT);
  ::kill(-hostPid, SIGHUP);
  EXPECT_EQ(::getsid(mainPid), ::getsid(0)) << "the program is scheduled in a session of its own";
  ::kill(mainPid, SIGTERM);
  EXPECT_EQ(reaper.Wait(mainPid, 20000), 0);
}

// With a program that never opens a main window, the plug-in waits 6 s without burning the host's
// processor, then starts the program again with the request.
TEST(PluginInBrowser, StartsTheProgramWithTheRequestAfterTheWait) {
  Subreaper reaper;
  ProgramHarness h;
  const std::string log = h.rootPath() + "/stub.log";
  const std::string stub = h.rootPath() + "/stub program";
  WriteBytes(stub, "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$(date +%s%3N)\" \"$#\" \"$1\" >> \"" + log + "\"\n");
  ::chmod(stub.c_str(), 0700);
  WriteOpenCommand(h, stub);
  HostRun host(h);
  const std::string url = "http://127.0.0.1:9/a \"b\" [c].mid";
  ASSERT_GT(host.Start({"new", "stream", url, kTunes + "wholems_format0.mid"}), 0);
  EXPECT_EQ(h.Wait(host.pid, 30000), 0) << h.Stderr(host.pid);
  ASSERT_TRUE(WaitFor([&] {
    const std::string text = ReadBytes(log);
    return std::count(text.begin(), text.end(), '\n') >= 2;
  }, 5000))
      << ReadBytes(log);
  std::istringstream in(ReadBytes(log));
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  const long long t1 = std::stoll(first.substr(0, first.find('|')));
  const long long t2 = std::stoll(second.substr(0, second.find('|')));
  EXPECT_EQ(first.substr(first.find('|')), "|0|");
  EXPECT_EQ(second.substr(second.find('|')), "|1|NV" + host.cache + "/a \"b\" [c].mid[" + url);
  // The stamps are the stubs' own: a first stub slow to start on a busy machine shortens the gap
  // between them, never the wait itself; no wait at all would leave well under a second.
  EXPECT_GE(t2 - t1, 5000);
  const auto timing = host.Lines("call NPP_StreamAsFile ");
  ASSERT_EQ(timing.size(), 1u);
  std::smatch m;
  const std::regex cpu(R"(cpu_ms=([0-9.]+))");
  ASSERT_TRUE(std::regex_search(timing[0], m, cpu));
  EXPECT_LT(std::stod(m[1]), 300.0) << timing[0];
}

}  // namespace
}  // namespace tw
