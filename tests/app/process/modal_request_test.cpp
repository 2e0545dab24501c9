// A request that comes while a modal dialog is open waits for the dialog, and runs as soon as it has
// closed, without another request to wake it: the real program on a desktop (Xvfb and openbox), the
// dialog opened and closed by the keyboard.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "library_fixture.h"
#include "platform/fileio.h"
#include "platform/msgbus.h"
#include "program_harness.h"
#include "virtual_display.h"

namespace tw {
namespace {

using testing::DesktopToolsPresent;
using testing::OnPath;
using testing::ProgramHarness;
using testing::VirtualDisplay;

// Help > About by the keyboard, tried again when the menu missed the keys.
VirtualDisplay::Frame OpenAboutBox(const VirtualDisplay& display) {
  VirtualDisplay::Frame about;
  for (int attempt = 0; attempt < 5 && about.id.empty(); ++attempt) {
    display.Tool("search --sync --onlyvisible --name '^Tunewright$' windowactivate --sync");
    display.Tool("key --clearmodifiers alt+h");
    display.Tool("key a");
    about = display.WaitForWindow("^About Tunewright", 3000);
  }
  return about;
}

TEST(ModalRequests, APluginRequestHandedOverUnderTheAboutBoxRunsWhenItCloses) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (scripts/lib.sh)";
  VirtualDisplay display("1024x768x24", true);
  ASSERT_TRUE(display.hasWindowManager());
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  testing::WriteFixtureLibrary(h.home + "/", {"Air"}, h.rootPath());
  testing::WriteBytes(h.home + "/Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\n");
  display.Use(h);
  h.SetEnv("TUNEWRIGHT_DIALOGS", "");  // the dialogs are shown, and wait for the keyboard
  h.SetEnv("TUNEWRIGHT_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
  h.SetEnv("TUNEWRIGHT_AUDIO_FILE", h.rootPath() + "/out.wav");
  const pid_t pid = h.Start({});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done", 1, 60000)) << h.Stderr(pid);

  const VirtualDisplay::Frame about = OpenAboutBox(display);
  ASSERT_FALSE(about.id.empty()) << h.Stderr(pid);

  // The plug-in hands a stream over; its 200 ms pass while the box is open, and it waits.
  const std::string tune = h.rootPath() + "/cache [1].mid";
  testing::WriteBytes(tune, testing::TinyMidi());
  const std::string url = "http://127.0.0.1:9/tunes/handed.mid";
  BusMessage msg;
  msg.name = kWmNavPIRequest;
  msg.wParam = 1;
  msg.fields = {"NV" + tune + "[" + url};
  ASSERT_EQ(BusSend(h.runtime + "/tunewright", kMainWindowClass, msg, testing::Patience(10000)).status,
            SendStatus::Ok);
  ASSERT_TRUE(h.WaitForEvent("plugin-handover")) << h.Stderr(pid);
  EXPECT_TRUE(h.Requests().empty());  // not inside the box's loop
  EXPECT_FALSE(display.Output("xdotool search --onlyvisible --name '^About Tunewright'").empty());

  // Escape closes the box; nothing else comes, and the request runs.
  display.Tool("windowactivate --sync " + about.id);
  display.Tool("key Escape");
  ASSERT_TRUE(h.WaitForEvent("request")) << h.Stderr(pid);
  EXPECT_EQ(h.Requests(), std::vector<std::string>{"1 NV" + tune + "[" + url});
  ASSERT_TRUE(h.WaitForEvent("play")) << h.Stderr(pid);
  h.Signal(pid, SIGTERM);
  ASSERT_EQ(h.Wait(pid, 30000), 0) << h.Stderr(pid);
  std::vector<TTuneRec> tunes;
  ASSERT_TRUE(ReadRecordFile(h.home + "/Music.dex", tunes));
  EXPECT_TRUE(std::any_of(tunes.begin(), tunes.end(),
                          [&](const TTuneRec& r) { return r.Live && r.Origin == url; }));
}

}  // namespace
}  // namespace tw
