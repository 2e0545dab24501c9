// The main window on a desktop, measured: where the player area's and the library area's controls
// stand at the size the program opens with and maximised, with the tool row shown and hidden, and
// what the mouse does to the separator between the album and the category side. The window reports
// its controls' places in the event log ("layout"); clicks by the mouse at those places prove that
// the controls are there on the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "program_harness.h"
#include "virtual_display.h"

namespace tw {
namespace {

using testing::DesktopToolsPresent;
using testing::OnPath;
using testing::ProgramHarness;
using testing::VirtualDisplay;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  int midX() const { return x + w / 2; }
  int midY() const { return y + h / 2; }
};

// One "layout" event: the client area's size and the shown controls, in window coordinates.
struct Layout {
  int width = 0, height = 0;
  std::map<std::string, Box> at;
  bool Shows(const std::string& name) const { return at.count(name) != 0; }
  const Box& operator[](const std::string& name) const {
    static const Box none;
    const auto it = at.find(name);
    return it == at.end() ? none : it->second;
  }
};

Layout ParseLayout(const std::string& detail) {
  Layout l;
  std::istringstream in(detail);
  std::string item;
  in >> item;
  std::sscanf(item.c_str(), "%dx%d", &l.width, &l.height);
  while (in >> item) {
    const size_t eq = item.find('=');
    Box b;
    if (eq != std::string::npos &&
        std::sscanf(item.c_str() + eq + 1, "%d,%d,%d,%d", &b.x, &b.y, &b.w, &b.h) == 4)
      l.at[item.substr(0, eq)] = b;
  }
  return l;
}

// The last layout the window reported once it satisfies done; an empty layout when none came.
template <class Done>
Layout WaitForLayout(const ProgramHarness& h, Done&& done) {
  Layout last;
  testing::WaitUntil(
      [&] {
        const auto events = h.Events("layout");
        if (events.empty()) return false;
        last = ParseLayout(events.back().detail);
        return done(last);
      },
      30000);
  return last;
}

// The client area of the main window on the screen.
struct Client {
  std::string id;
  int x = -1, y = -1, width = 0, height = 0;
};

Client MainClient(const VirtualDisplay& display) {
  Client c;
  const std::string ids = display.Output("xdotool search --onlyvisible --name '^Tunewright$'");
  c.id = ids.substr(0, ids.find('\n'));
  if (c.id.empty()) return c;
  const std::string info = display.Output("xwininfo -id " + c.id);
  const auto field = [&info](const char* name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(name));
  };
  c.x = field("Absolute upper-left X:");
  c.y = field("Absolute upper-left Y:");
  c.width = field("Width:");
  return c;
}

// The layout for the window's width on the screen once that width is a wanted one and the window
// has reported it.
Layout SettledLayout(
    const VirtualDisplay& display, const ProgramHarness& h, Client* client,
    const std::function<bool(int width)>& wanted = [](int) { return true; }) {
  Layout l;
  testing::WaitUntil(
      [&] {
        *client = MainClient(display);
        if (client->width <= 0 || !wanted(client->width)) return false;
        const auto events = h.Events("layout");
        if (events.empty()) return false;
        l = ParseLayout(events.back().detail);
        return l.width == client->width;
      },
      30000);
  return l;
}

void Click(const VirtualDisplay& display, const Client& c, const Box& b) {
  display.Tool("mousemove " + std::to_string(c.x + b.midX()) + " " + std::to_string(c.y + b.midY()) +
               " click 1");
}

// A drag with the left button from one point of the window to another, through the middle.
void Drag(const VirtualDisplay& display, const Client& c, int fromX, int y, int toX) {
  const std::string sy = std::to_string(c.y + y);
  display.Tool("mousemove " + std::to_string(c.x + fromX) + " " + sy + " mousedown 1 mousemove " +
               std::to_string(c.x + (fromX + toX) / 2) + " " + sy + " mousemove " +
               std::to_string(c.x + toX) + " " + sy + " mouseup 1");
}

// The player area: the display spans the width up to the three sound sliders at the right edge,
// the position slider lies below it, "Add + Play" and then "Add" start the button row at the left,
// and the button groups share the rest of the row in equal gaps.
void ExpectPlayerArea(const Layout& l) {
  const Box& top = l["TopPanel"];
  const Box& display = l["Panel11"];
  EXPECT_EQ(top.x, 0);
  EXPECT_EQ(top.w, l.width);
  EXPECT_EQ(top.h, display.h + 51);
  const Box& treble = l["mmsTreble"];
  const Box& bass = l["mmsBass"];
  const Box& volume = l["mmsMIDI"];
  EXPECT_EQ(treble.right(), top.right() - 3);
  EXPECT_EQ(bass.right(), treble.x);
  EXPECT_EQ(volume.right(), bass.x);
  for (const Box* s : {&treble, &bass, &volume}) {
    EXPECT_EQ(s->w, 20);
    EXPECT_EQ(s->y, top.y + 4);
    EXPECT_EQ(s->h, top.h - 10);
  }
  EXPECT_EQ(display.w, volume.x - top.x - 4) << "the display's width follows the window";
  EXPECT_LT(display.right(), volume.x);

  const Box& slider = l["MMSlider1"];
  EXPECT_EQ(slider.y, top.y + display.h + 3);
  EXPECT_GE(slider.y, display.bottom()) << "the position slider lies below the display";
  EXPECT_EQ(slider.x, top.x + 3);
  EXPECT_EQ(slider.w, display.w - 1);

  const Box& addPlay = l["PlayReplace"];
  const Box& add = l["Play"];
  const Box& list = l["ListPanel"];
  const Box& transport = l["PlayPanel"];
  const Box& sound = l["SoundPanel"];
  const Box& switchRight = l["ToolPanelRight"];
  const Box& switchLeft = l["ToolPanelLeft"];
  for (const Box* b : {&addPlay, &add, &list, &transport, &sound}) {
    EXPECT_EQ(b->y, top.y + display.h + 22);
    EXPECT_GE(b->y, slider.bottom());
    EXPECT_LE(b->bottom(), top.bottom());
  }
  EXPECT_EQ(addPlay.x, top.x + 5) << "\"Add + Play\" starts the row";
  EXPECT_EQ(add.x, addPlay.right()) << "\"Add\" right of \"Add + Play\"";
  const int gap = list.x - add.right();
  EXPECT_GT(gap, 0);
  EXPECT_EQ(transport.x - list.right(), gap);
  EXPECT_EQ(sound.x - transport.right(), gap);
  EXPECT_GE(switchRight.x - sound.right(), gap);
  EXPECT_LT(switchRight.x - sound.right(), gap + 4);
  EXPECT_EQ(switchRight.right(), top.x + display.w);
  for (const Box* b : {&switchRight, &switchLeft}) {
    EXPECT_EQ(b->y, top.y + display.h + 28);
    EXPECT_LE(b->bottom(), top.bottom());
  }
  EXPECT_GE(switchLeft.x, add.right()) << "the left switch stands in the first gap";
  EXPECT_LE(switchLeft.right(), list.x);
}

// The library area below it: the six tool buttons side by side, centred, between the new-album
// button and the acquisition buttons; the two sides and the separator fill the rest.
void ExpectLibraryArea(const Layout& l, bool tools) {
  const Box& lib = l["LibraryPanel"];
  EXPECT_EQ(lib.y, l["TopPanel"].bottom());
  EXPECT_EQ(lib.w, l.width);
  EXPECT_EQ(lib.bottom(), l.height + l["TopPanel"].y) << "down to the status bar";
  const char* const row[] = {"EditCat", "MailTitle", "Archive", "ExportTitle", "PrintCat", "TrashCat"};
  for (const char* hidden : {"Panel4", "GetMIDIsPanel", "EditCat", "Archive", "PrintCat", "TrashCat"})
    EXPECT_EQ(l.Shows(hidden), tools) << hidden;
  const Box& alb = l["AlbPanel"];
  if (tools) {
    int sum = 0, x = l["EditCat"].x;
    for (const char* name : row) {
      const Box& b = l[name];
      EXPECT_EQ(b.x, x) << name << ": the buttons stand in order, without gaps";
      EXPECT_EQ(b.y, lib.y + 4) << name;
      x = b.right();
      sum += b.w;
    }
    EXPECT_EQ(l["EditCat"].x - lib.x, lib.w / 2 - sum / 2 - 10) << "the row is centred";
    EXPECT_EQ(l["Panel4"].x, lib.x + 6);
    EXPECT_LT(l["Panel4"].right(), l["EditCat"].x);
    EXPECT_EQ(l["GetMIDIsPanel"].right(), lib.right() - 6);
    EXPECT_GT(l["GetMIDIsPanel"].x, l["TrashCat"].right());
    EXPECT_EQ(alb.y, lib.y + 32);
  } else {
    EXPECT_EQ(alb.y, lib.y) << "the sides start at the top";
  }
  const Box& sep = l["Separator"];
  const Box& cat = l["CatPanel"];
  EXPECT_EQ(alb.x, lib.x + 5);
  EXPECT_EQ(sep.x, alb.right());
  EXPECT_EQ(sep.w, 5);
  EXPECT_EQ(cat.x, sep.right());
  EXPECT_EQ(cat.right(), lib.right() - 5);
  for (const Box* b : {&alb, &sep, &cat}) {
    EXPECT_EQ(b->y, alb.y);
    EXPECT_EQ(b->bottom(), lib.bottom() - 5);
  }
}

// A library with a settings file that keeps the window's default size and place.
void WriteLibrary(ProgramHarness& h, int albPanelWidth) {
  ::mkdir(h.home.c_str(), 0700);
  testing::WriteFixtureLibrary(h.home + "/", {"Air", "Bourree"}, h.rootPath());
  testing::WriteBytes(h.home + "/Tunewright.ini", "[Setup]\r\nShowTools=1\r\n[Format]\r\nAlbPanelWidth=" +
                                                      std::to_string(albPanelWidth) + "\r\n");
}

// Clicks a control that only shows its help and waits for that help; the help window is closed again.
bool ClickShowsHelp(const VirtualDisplay& display, const ProgramHarness& h, const Client& c, const Box& b,
                    const std::string& context) {
  const size_t before = h.Events("help").size();
  Click(display, c, b);
  if (!h.WaitForEvent("help", before + 1, 30000) || h.Events("help").back().detail != context) return false;
  const VirtualDisplay::Frame help = display.WaitForWindow("^Tunewright Help$");
  display.Tool("windowactivate --sync " + help.id);
  display.Tool("key Escape");
  return testing::WaitUntil(
      [&] { return display.Output("xdotool search --onlyvisible --name '^Tunewright Help$'").empty(); },
      30000);
}

// The program on a desktop with a window manager, on a library whose album side was saved
// albPanelWidth wide, and its window at the size it opens with.
class MainWindowLayout : public ::testing::Test {
 protected:
  void Open(int albPanelWidth) {
    ASSERT_TRUE(display_.hasWindowManager());
    WriteLibrary(h_, albPanelWidth);
    display_.Use(h_);
    pid_ = h_.Start({});
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(h_.WaitForEvent("startup-done", 1, 60000)) << h_.Stderr(pid_);
    opening_ = SettledLayout(display_, h_, &client_);
    ASSERT_GT(opening_.width, 0) << h_.Stderr(pid_);
  }
  // Maximises or restores the window, as openbox does on a double click on the caption, and waits
  // for its layout at the new width.
  Layout ToggleMaximised() {
    const bool toMaximised = client_.width == opening_.width;
    display_.Tool("mousemove " + std::to_string(client_.x + client_.width / 2) + " " +
                  std::to_string(client_.y - 8) + " click --repeat 2 --delay 80 1");
    const int opened = opening_.width;
    return SettledLayout(display_, h_, &client_,
                         [&](int width) { return toMaximised ? width > opened : width == opened; });
  }
  // Ends the run as the desktop's session end does; the settings are written.
  void End() {
    h_.Signal(pid_, SIGTERM);
    EXPECT_EQ(h_.Wait(pid_, 30000), 0) << h_.Stderr(pid_);
  }

  VirtualDisplay display_{"1024x768x24", true};
  ProgramHarness h_;
  pid_t pid_ = -1;
  Client client_;
  Layout opening_;
};

TEST_F(MainWindowLayout, ControlsStandWhereTheRulesPutThemAtTheOpeningSizeAndMaximised) {
  if (!DesktopToolsPresent())
    GTEST_SKIP() << "Xvfb, openbox, xdotool, xwininfo and xprop are needed (scripts/lib.sh)";
  ASSERT_NO_FATAL_FAILURE(Open(200));
  {
    SCOPED_TRACE("opening size");
    ExpectPlayerArea(opening_);
    ExpectLibraryArea(opening_, true);
  }
  // The drop buttons and the tool buttons only show their help on a click: each is where it was said to be.
  EXPECT_TRUE(ClickShowsHelp(display_, h_, client_, opening_["PlayReplace"], "3"));
  EXPECT_TRUE(ClickShowsHelp(display_, h_, client_, opening_["Play"], "4"));
  EXPECT_TRUE(ClickShowsHelp(display_, h_, client_, opening_["EditCat"], "6"));
  EXPECT_TRUE(ClickShowsHelp(display_, h_, client_, opening_["TrashCat"], "9"));

  const Layout maximised = ToggleMaximised();
  ASSERT_GT(maximised.width, opening_.width) << "not maximised";
  {
    SCOPED_TRACE("maximised");
    ExpectPlayerArea(maximised);
    ExpectLibraryArea(maximised, true);
    EXPECT_EQ(maximised["Panel11"].w - opening_["Panel11"].w, maximised.width - opening_.width)
        << "the display takes all the width the window gained";
  }

  // The music-toolbar switches: the left one hides the tool row, the right one shows it again.
  Click(display_, client_, maximised["ToolPanelLeft"]);
  const Layout hidden = WaitForLayout(h_, [](const Layout& l) { return !l.Shows("EditCat"); });
  {
    SCOPED_TRACE("tool row hidden");
    ExpectPlayerArea(hidden);
    ExpectLibraryArea(hidden, false);
  }
  Click(display_, client_, hidden["ToolPanelRight"]);
  const Layout shown = WaitForLayout(h_, [](const Layout& l) { return l.Shows("EditCat"); });
  {
    SCOPED_TRACE("tool row shown again");
    ExpectLibraryArea(shown, true);
  }
  End();
}

TEST_F(MainWindowLayout, TheSeparatorStopsAt140AndASqueezedWindowNarrowsTheAlbumSideForGood) {
  if (!DesktopToolsPresent())
    GTEST_SKIP() << "Xvfb, openbox, xdotool, xwininfo and xprop are needed (scripts/lib.sh)";
  ASSERT_NO_FATAL_FAILURE(Open(300));
  EXPECT_EQ(opening_["AlbPanel"].w, 300) << "the saved width";
  Layout l = ToggleMaximised();
  ASSERT_GT(l.width, opening_.width) << "not maximised";
  const int y = l["Separator"].midY();

  // Far to the right: the category side keeps 140; far to the left: the album side does.
  Drag(display_, client_, l["Separator"].midX(), y, l.width - 2);
  l = WaitForLayout(h_, [](const Layout& now) { return now["CatPanel"].w == 140; });
  EXPECT_EQ(l["CatPanel"].w, 140);
  ExpectLibraryArea(l, true);
  Drag(display_, client_, l["Separator"].midX(), y, 1);
  l = WaitForLayout(h_, [](const Layout& now) { return now["AlbPanel"].w == 140; });
  EXPECT_EQ(l["AlbPanel"].w, 140);
  ExpectLibraryArea(l, true);
  // A press and release without moving changes nothing; a drag after it still does.
  const size_t before = h_.Events("layout").size();
  Drag(display_, client_, l["Separator"].midX(), y, l["Separator"].midX());
  Drag(display_, client_, l["Separator"].midX(), y, l.width - 2);
  l = WaitForLayout(h_, [](const Layout& now) { return now["CatPanel"].w == 140; });
  const auto events = h_.Events("layout");
  for (size_t i = before; i + 1 < events.size(); ++i)
    EXPECT_EQ(ParseLayout(events[i].detail)["AlbPanel"].w, 140) << "moved by a click";
  const int wide = l["AlbPanel"].w;

  // Back to the opening size, narrower than the album side: the separator moves to 140 from the
  // right edge and the album side narrows; maximised again, it keeps the narrower width.
  l = ToggleMaximised();
  ASSERT_EQ(l.width, opening_.width);
  const int narrowed = l["AlbPanel"].w;
  EXPECT_LT(narrowed, wide);
  EXPECT_EQ(l["Separator"].x - l["LibraryPanel"].x, l["LibraryPanel"].w - 140);
  EXPECT_EQ(l["CatPanel"].w, 130);
  ExpectLibraryArea(l, true);
  // A click on the separator still changes nothing, though the category side is narrower than the
  // 140 a drag leaves it.
  const size_t clicked = h_.Events("layout").size();
  Drag(display_, client_, l["Separator"].midX(), l["Separator"].midY(), l["Separator"].midX());
  l = WaitForLayout(h_, [&](const Layout&) { return h_.Events("layout").size() > clicked; });
  EXPECT_EQ(l["AlbPanel"].w, narrowed) << "moved by a click";
  l = ToggleMaximised();
  ASSERT_GT(l.width, opening_.width) << "not maximised";
  EXPECT_EQ(l["AlbPanel"].w, narrowed);
  l = ToggleMaximised();
  ASSERT_EQ(l.width, opening_.width);

  // The end of the run keeps the album side's width.
  End();
  EXPECT_NE(testing::ReadBytes(h_.home + "/Tunewright.ini")
                .find("AlbPanelWidth=" + std::to_string(narrowed) + "\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tw
