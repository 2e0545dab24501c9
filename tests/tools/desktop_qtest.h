#pragma once
// Widget tests whose own process shows its windows on a private X server with a window manager
// (openbox), measured as the window manager frames and places them. TW_DESKTOP_QTEST_MAIN(Class)
// is the program's main; a test function skips when the tools are missing.
#include <unistd.h>

#include <QApplication>
#include <QtTest>
#include <cstdlib>
#include <string>

#include "virtual_display.h"

namespace tw::testing {

inline VirtualDisplay*& Desktop() {
  static VirtualDisplay* display = nullptr;
  return display;
}

inline bool Centred(const VirtualDisplay::Frame& f, const VirtualDisplay::Frame& over) {
  return !f.id.empty() && std::abs(f.x + f.width / 2 - (over.x + over.width / 2)) <= 2 &&
         std::abs(f.y + f.height / 2 - (over.y + over.height / 2)) <= 2;
}

inline QString Describe(const VirtualDisplay::Frame& f) {
  return QStringLiteral("%1,%2 %3 x %4").arg(f.x).arg(f.y).arg(f.width).arg(f.height);
}

// The frame of the window once it matches done, the program's own events handled between the
// looks; the last one seen when a hang guard ends the wait.
template <class Done>
VirtualDisplay::Frame FrameWhen(const std::string& titleRegex, Done done, int timeoutMs = 20000) {
  const long long end = WallMs() + Patience(timeoutMs);
  VirtualDisplay::Frame f;
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    f = Desktop()->FindWindow(titleRegex);
  } while (!done(f) && WallMs() < end);
  return f;
}

inline VirtualDisplay::Frame FrameWhenShown(const std::string& titleRegex) {
  return FrameWhen(titleRegex, [](const VirtualDisplay::Frame& f) { return !f.id.empty(); });
}

template <class Test>
int RunOnDesktop(int argc, char** argv) {
  // The X keyboard library hands strndup a buffer without a terminating NUL, which the strict
  // string checks of a sanitized build report: a test process that runs on X runs again, once,
  // without them.
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  if (asan.find("strict_string_checks=1") != std::string::npos &&
      asan.find("strict_string_checks=0") == std::string::npos) {
    ::setenv("ASAN_OPTIONS", (asan + ":strict_string_checks=0").c_str(), 1);
    ::execv("/proc/self/exe", argv);
  }
  const bool tools = DesktopToolsPresent();
  VirtualDisplay display("1024x768x24", tools);
  Desktop() = &display;
  if (display.hasWindowManager()) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("DISPLAY", display.name().c_str(), 1);
  }
  QApplication app(argc, argv);
  Test test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace tw::testing

#define TW_DESKTOP_QTEST_MAIN(Class)                     \
  int main(int argc, char** argv) {                      \
    return tw::testing::RunOnDesktop<Class>(argc, argv); \
  }
