// The program's windows on a desktop with a window manager: where they open, what stays above what,
// and that the run ends with the main window whatever else is open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "platform/msgbus.h"
#include "program_harness.h"
#include "virtual_display.h"

namespace tw {
namespace {

using testing::DesktopToolsPresent;
using testing::OnPath;
using testing::ProgramHarness;
using testing::VirtualDisplay;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// A library of two titles and a settings file that puts the main window where the test wants it.
void WriteLibrary(ProgramHarness& h, int left, int top) {
  ::mkdir(h.home.c_str(), 0700);
  testing::WriteFixtureLibrary(h.home + "/", {"Air", "Bourree"}, h.rootPath());
  testing::WriteBytes(h.home + "/Tunewright.ini", "[Format]\r\nTop=" + std::to_string(top) + "\r\nLeft=" +
                                                      std::to_string(left) + "\r\nWidth=800\r\nHeight=560\r\n");
}

void ExpectInsideScreen(const VirtualDisplay::Frame& f, const std::string& what) {
  EXPECT_GE(f.x, 0) << what;
  EXPECT_GE(f.y, 0) << what;
  EXPECT_LE(f.x + f.width, kScreenWidth) << what;
  EXPECT_LE(f.y + f.height, kScreenHeight) << what;
}

// Index of a window in the window manager's stacking order, bottom first; -1 when absent.
long StackIndex(const VirtualDisplay& display, const std::string& id) {
  const std::string list = display.Output("xprop -root _NET_CLIENT_LIST_STACKING");
  const long wanted = std::stol(id);
  long index = 0;
  for (size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 2), ++index) {
    if (std::stol(list.substr(at), nullptr, 16) == wanted) return index;
  }
  return -1;
}

bool AskMixerWindow(const ProgramHarness& h) {
  BusMessage msg;
  msg.name = kMsgShowMixerWindow;
  return BusPost(h.runtime + "/tunewright", "TMasterFrm", msg).status == SendStatus::Ok;
}

// File > Exit by the keyboard, once the main window has the focus.
bool ExitByMenu(const VirtualDisplay& display, const ProgramHarness& h) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    display.Tool("search --sync --onlyvisible --name '^Tunewright$' windowactivate --sync");
    display.Tool("key --clearmodifiers alt+f");
    display.Tool("key x");
    if (h.WaitForEvent("close", 1, 3000)) return true;
    display.Tool("key Escape");
  }
  return false;
}

TEST(DesktopWindows, ExitWithTheSoundControlOpenEndsTheRunAndFreesTheInstance) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (scripts/lib.sh)";
  VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  ProgramHarness h;
  WriteLibrary(h, 40, 40);
  display.Use(h);
  const pid_t first = h.Start({});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done", 1, 60000)) << h.Stderr(first);

  ASSERT_TRUE(AskMixerWindow(h));
  const VirtualDisplay::Frame mixer = display.WaitForWindow("Tunewright sound control");
  ASSERT_FALSE(mixer.id.empty()) << h.Stderr(first);
  // The sound control is centred on the screen (to a pixel of rounding), not where the desktop puts it.
  ExpectInsideScreen(mixer, "sound control");
  EXPECT_NEAR(mixer.x + mixer.width / 2, kScreenWidth / 2, 2);
  EXPECT_NEAR(mixer.y + mixer.height / 2, kScreenHeight / 2, 2);

  // The main window shows the program's icon, and the desktop entries' icon file exists.
  const VirtualDisplay::Frame main = display.WaitForWindow("^Tunewright$");
  const std::string iconProperty = display.Output("xprop -id " + main.id + " -f _NET_WM_ICON 32c _NET_WM_ICON");
  EXPECT_NE(iconProperty.find("= 256, 256, "), std::string::npos) << iconProperty.substr(0, 80);
  const std::string icon = h.rootPath() + "/data/icons/hicolor/256x256/apps/tunewright.png";
  EXPECT_EQ(testing::ReadBytes(icon).substr(0, 4), "\x89PNG");

  ASSERT_TRUE(ExitByMenu(display, h)) << h.Stderr(first);
  EXPECT_EQ(h.Wait(first, 30000), 0) << h.Stderr(first);

  // The instance lock and the bus name are free: the next start is an instance of its own.
  const pid_t second = h.Start({});
  ASSERT_GT(second, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done", 2, 60000)) << h.Stderr(second);
  h.Signal(second, SIGTERM);
  EXPECT_EQ(h.Wait(second, 30000), 0) << h.Stderr(second);
}

// A first run of a one-tune library (no settings file) whose boxes are shown on the display, with
// no volumes to scan; the program's pid.
pid_t StartFirstRunShowingBoxes(const VirtualDisplay& display, ProgramHarness& h) {
  ::mkdir(h.home.c_str(), 0700);
  testing::WriteFixtureLibrary(h.home + "/", {"Air"}, h.rootPath());
  display.Use(h);
  h.SetEnv("TUNEWRIGHT_DIALOGS", "");
  h.SetEnv("TUNEWRIGHT_MOUNTINFO", h.rootPath() + "/no-volumes");
  return h.Start({});
}

TEST(DesktopWindows, HelpFromAModalBoxComesAboveItAndClosesWhileItWaits) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (scripts/lib.sh)";
  VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  ProgramHarness h;
  const pid_t pid = StartFirstRunShowingBoxes(display, h);
  ASSERT_GT(pid, 0);

  // The scan question of the first run; its Help button.
  const VirtualDisplay::Frame box = display.WaitForWindow("^Confirmation$", 60000);
  ASSERT_FALSE(box.id.empty()) << h.Stderr(pid);
  display.Tool("windowactivate --sync " + box.id);
  display.Tool("key --clearmodifiers alt+h");
  const VirtualDisplay::Frame help = display.WaitForWindow("^Tunewright Help$");
  ASSERT_FALSE(help.id.empty()) << h.Stderr(pid);
  ASSERT_TRUE(h.WaitForEvent("help")) << h.Stderr(pid);
  EXPECT_EQ(h.Events("help").front().detail, "201");
  ExpectInsideScreen(help, "help");
  EXPECT_GT(StackIndex(display, help.id), StackIndex(display, box.id));

  // The help window takes the keyboard while the box waits: Escape closes it, the box stays.
  display.Tool("windowactivate --sync " + help.id);
  display.Tool("key Escape");
  const long long end = testing::WallMs() + 30000;
  while (!display.Output("xdotool search --onlyvisible --name '^Tunewright Help$'").empty() &&
         testing::WallMs() < end) {
    ::usleep(50000);
  }
  EXPECT_TRUE(display.Output("xdotool search --onlyvisible --name '^Tunewright Help$'").empty());
  EXPECT_FALSE(display.Output("xdotool search --onlyvisible --name '^Confirmation$'").empty());
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid, 30000), 0) << h.Stderr(pid);
}

// The frame of a window once it has stopped moving: the window manager places a window after it
// shows, and the program may move it once the frame is known.
VirtualDisplay::Frame SettledFrame(const VirtualDisplay& display, const std::string& titleRegex) {
  VirtualDisplay::Frame last = display.WaitForWindow(titleRegex);
  const long long end = testing::WallMs() + testing::Patience(10000);
  for (int same = 0; !last.id.empty() && same < 3 && testing::WallMs() < end;) {
    ::usleep(100000);
    const VirtualDisplay::Frame now = display.WaitForWindow(titleRegex);
    same = now.x == last.x && now.y == last.y && now.width == last.width && now.height == last.height ? same + 1 : 0;
    last = now;
  }
  return last;
}

// Centred over the other frame to a pixel of rounding, as far as the screen lets it be.
void ExpectCentredOver(const VirtualDisplay::Frame& f, const VirtualDisplay::Frame& over, const std::string& what) {
  if (f.id.empty()) {
    ADD_FAILURE() << what << " did not open";
    return;
  }
  EXPECT_NEAR(f.x + f.width / 2, over.x + over.width / 2, 2) << what << " at " << f.x << "," << f.y;
  EXPECT_NEAR(f.y + f.height / 2, over.y + over.height / 2, 2) << what << " at " << f.x << "," << f.y;
  ExpectInsideScreen(f, what);
}

// The frame of a window once it stands centred over the other frame: the window manager places a
// window after it shows, and the program moves it once it has been framed; waited for, a hang guarded.
VirtualDisplay::Frame CentredFrame(const VirtualDisplay& display, const std::string& titleRegex,
                                   const VirtualDisplay::Frame& over) {
  VirtualDisplay::Frame f = display.WaitForWindow(titleRegex);
  const long long end = testing::WallMs() + testing::Patience(15000);
  const auto centred = [&over](const VirtualDisplay::Frame& g) {
    return std::abs(g.x + g.width / 2 - (over.x + over.width / 2)) <= 2 &&
           std::abs(g.y + g.height / 2 - (over.y + over.height / 2)) <= 2;
  };
  while (!f.id.empty() && !centred(f) && testing::WallMs() < end) {
    ::usleep(100000);
    f = display.WaitForWindow(titleRegex);
  }
  return f;
}

// Keys pressed in a window once it has the focus.
void PressIn(const VirtualDisplay& display, const VirtualDisplay::Frame& f, const std::string& keys) {
  display.Tool("windowactivate --sync " + f.id);
  display.Tool("key --clearmodifiers " + keys);
}

// Runs a menu command of the main window by the keyboard, until the window whose title matches
// comes; its frame once it stands centred over *over (as it comes, over null).
VirtualDisplay::Frame OpenByMenu(const VirtualDisplay& display, const std::string& keys,
                                 const std::string& titleRegex, const VirtualDisplay::Frame* over) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    display.Tool("search --sync --onlyvisible --name '^Tunewright$' windowactivate --sync");
    display.Tool("key --clearmodifiers --delay 100 " + keys);
    const VirtualDisplay::Frame f = display.WaitForWindow(titleRegex, 3000);
    if (!f.id.empty()) return over ? CentredFrame(display, titleRegex, *over) : f;
    display.Tool("key Escape Escape Escape");
  }
  return {};
}

TEST(DesktopWindows, WindowsOpenInsideTheScreen) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (scripts/lib.sh)";
  VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  ProgramHarness h;
  WriteLibrary(h, 600, 500);  // the main window's saved place runs past the bottom right corner
  display.Use(h);
  const pid_t pid = h.Start({});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done", 1, 60000)) << h.Stderr(pid);

  const VirtualDisplay::Frame help = OpenByMenu(display, "alt+h v", "^Tunewright Help$", nullptr);
  ASSERT_FALSE(help.id.empty()) << h.Stderr(pid);
  ExpectInsideScreen(help, "help");

  ASSERT_TRUE(AskMixerWindow(h));
  const VirtualDisplay::Frame mixer = display.WaitForWindow("Tunewright sound control");
  ASSERT_FALSE(mixer.id.empty());
  ExpectInsideScreen(mixer, "sound control");
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid, 30000), 0) << h.Stderr(pid);
}

TEST(DesktopWindows, ASavedPlaceAtTheTopKeepsTheCaptionOnTheScreen) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (scripts/lib.sh)";
  VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  for (const int top : {-20, 6}) {
    ProgramHarness h;
    WriteLibrary(h, 4, top);  // the client area's place, as the end of a run saves it
    display.Use(h);
    const pid_t pid = h.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(h.WaitForEvent("startup-done", 1, 60000)) << h.Stderr(pid);
    // The frame is moved once the window manager has framed the window: waited for, a hang guarded.
    VirtualDisplay::Frame main = SettledFrame(display, "^Tunewright$");
    const long long end = testing::WallMs() + testing::Patience(15000);
    while (!main.id.empty() && main.y < 0 && testing::WallMs() < end) {
      ::usleep(100000);
      main = display.WaitForWindow("^Tunewright$");
    }
    ASSERT_FALSE(main.id.empty());
    ExpectInsideScreen(main, "main window, saved top " + std::to_string(top));
    h.Signal(pid, SIGTERM);
    EXPECT_EQ(h.Wait(pid, 30000), 0) << h.Stderr(pid);
  }
}

TEST(DesktopWindows, TheFirstRunQuestionsAreCentredOverTheMainWindow) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (scripts/lib.sh)";
  VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  ProgramHarness h;
  const pid_t pid = StartFirstRunShowingBoxes(display, h);
  ASSERT_GT(pid, 0);

  // The scan question, then the default-player question once it is answered No.
  const VirtualDisplay::Frame screen{0, 0, kScreenWidth, kScreenHeight, "root"};
  for (const char* question : {"scan", "default player"}) {
    // The first run centres the whole window on the screen, and each question over it, however long
    // the window manager takes to frame them.
    const VirtualDisplay::Frame main = CentredFrame(display, "^Tunewright$", screen);
    ASSERT_FALSE(main.id.empty()) << question << "\n" << h.Stderr(pid);
    ExpectCentredOver(main, screen, "main window");
    const VirtualDisplay::Frame box = CentredFrame(display, "^Confirmation$", main);
    ASSERT_FALSE(box.id.empty()) << question << "\n" << h.Stderr(pid);
    ExpectCentredOver(box, main, question);
    PressIn(display, box, "alt+n");
    const long long end = testing::WallMs() + testing::Patience(10000);
    while (display.Output("xdotool search --onlyvisible --name '^Confirmation$'").find(box.id) != std::string::npos &&
           testing::WallMs() < end) {
      ::usleep(50000);
    }
  }

  // Placed, the window is the user's: moved off the centre, it stays where it was put while the
  // program goes on (Help > View help file is asked for after the move).
  display.Tool("search --sync --onlyvisible --name '^Tunewright$' windowmove --sync 30 40");
  const VirtualDisplay::Frame moved = SettledFrame(display, "^Tunewright$");
  ASSERT_TRUE(moved.x <= 30 && moved.y <= 40) << "not moved: " << moved.x << "," << moved.y;
  ASSERT_FALSE(OpenByMenu(display, "alt+h v", "^Tunewright Help$", nullptr).id.empty()) << h.Stderr(pid);
  const VirtualDisplay::Frame after = display.WaitForWindow("^Tunewright$");
  EXPECT_EQ(after.x, moved.x);
  EXPECT_EQ(after.y, moved.y);
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid, 30000), 0) << h.Stderr(pid);
}

TEST(DesktopWindows, ReportAndSaveDialogsOpenCentredOverTheirWindow) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (scripts/lib.sh)";
  VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  ProgramHarness h;
  WriteLibrary(h, 60, 90);
  display.Use(h);
  h.SetEnv("TUNEWRIGHT_DIALOGS", "");  // every dialog shown
  const pid_t pid = h.Start({});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done", 1, 60000)) << h.Stderr(pid);
  const VirtualDisplay::Frame main = SettledFrame(display, "^Tunewright$");
  ASSERT_FALSE(main.id.empty());

  // Categories > Print > All categories: the report's parameters over the main window; its Print!
  // opens the system's print dialog over the parameters.
  const VirtualDisplay::Frame params = OpenByMenu(display, "alt+c p p a", "^Set printing parameters$", &main);
  ExpectCentredOver(params, main, "report parameters");
  PressIn(display, params, "Return");
  const VirtualDisplay::Frame print = CentredFrame(display, "^Print$", params);
  ExpectCentredOver(print, params, "print dialog");
  PressIn(display, print, "Escape");
  PressIn(display, params, "Escape");

  // Categories > Save to disk > All categories: the question, then the file dialog of the first title.
  const VirtualDisplay::Frame sure = OpenByMenu(display, "alt+c s a", "^Warning$", &main);
  ExpectCentredOver(sure, main, "question");
  PressIn(display, sure, "alt+y");
  ExpectCentredOver(CentredFrame(display, "^Save .* to\\.\\.\\.$", main), main, "save dialog");
  h.Signal(pid, SIGTERM);
  EXPECT_EQ(h.Wait(pid, 30000), 0) << h.Stderr(pid);
}

}  // namespace
}  // namespace tw
