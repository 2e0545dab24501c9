// The archive dialog on a desktop with a window manager: it opens centred over its window, frame
// included, at every import, however long the window manager takes to frame it.
#include <unistd.h>

#include <QApplication>
#include <QtTest>
#include <cstdlib>
#include <string>

#include "acquire/ui/archiveform.h"
#include "virtual_display.h"

using tw::testing::VirtualDisplay;

namespace {

VirtualDisplay* desktop = nullptr;

bool Centred(const VirtualDisplay::Frame& f, const VirtualDisplay::Frame& over) {
  return !f.id.empty() && std::abs(f.x + f.width / 2 - (over.x + over.width / 2)) <= 2 &&
         std::abs(f.y + f.height / 2 - (over.y + over.height / 2)) <= 2;
}

// The frame of the window once it matches done, the program's own events handled between the
// looks; the last one seen when a hang guard ends the wait.
template <class Done>
VirtualDisplay::Frame FrameWhen(const std::string& titleRegex, Done done) {
  const long long end = tw::testing::WallMs() + tw::testing::Patience(20000);
  VirtualDisplay::Frame f;
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    f = desktop->FindWindow(titleRegex);
  } while (!done(f) && tw::testing::WallMs() < end);
  return f;
}

}  // namespace

class ArchiveFormDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void opensCentredOverItsWindowAtEveryImport() {
    if (!desktop->hasWindowManager()) QSKIP("Xvfb and openbox are needed (scripts/lib.sh)");
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Archive owner"));
    owner.setGeometry(70, 140, 760, 540);
    owner.show();
    const VirtualDisplay::Frame main =
        FrameWhen("^Archive owner$", [](const VirtualDisplay::Frame& f) { return !f.id.empty(); });
    QVERIFY(!main.id.empty());
    tw::TArchiveForm form(&owner);
    for (int run = 1; run <= 2; ++run) {
      VirtualDisplay::Frame seen;
      form.Run("songs.zip", 8, [&] {
        seen = FrameWhen("^Archive processing status$",
                         [&main](const VirtualDisplay::Frame& f) { return Centred(f, main); });
      });
      QVERIFY2(Centred(seen, main), qPrintable(QStringLiteral("import %1: %2,%3 %4 x %5 over %6,%7 %8 x %9")
                                                   .arg(run)
                                                   .arg(seen.x)
                                                   .arg(seen.y)
                                                   .arg(seen.width)
                                                   .arg(seen.height)
                                                   .arg(main.x)
                                                   .arg(main.y)
                                                   .arg(main.width)
                                                   .arg(main.height)));
    }
  }
};

int main(int argc, char** argv) {
  // The X keyboard library hands strndup a buffer without a terminating NUL, which the strict
  // string checks of a sanitized build report: this test's own process runs on X, so it runs again
  // without them.
  const char* asan = std::getenv("ASAN_OPTIONS");
  if (asan && std::string(asan).find("strict_string_checks=1") != std::string::npos &&
      std::string(asan).find("strict_string_checks=0") == std::string::npos) {
    ::setenv("ASAN_OPTIONS", (std::string(asan) + ":strict_string_checks=0").c_str(), 1);
    ::execv("/proc/self/exe", argv);
  }
  const bool tools = tw::testing::OnPath("Xvfb") && tw::testing::OnPath("openbox") &&
                     tw::testing::OnPath("xdotool") && tw::testing::OnPath("xprop");
  VirtualDisplay display("1024x768x24", tools);
  desktop = &display;
  if (display.hasWindowManager()) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("DISPLAY", display.name().c_str(), 1);
  }
  QApplication app(argc, argv);
  ArchiveFormDesktopTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "archiveform_desktop_wtest.moc"
