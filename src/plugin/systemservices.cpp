/*
 * Connects the plug-in's service interface to the system, mostly by passing each call on to the
 * clock, bus, registry, file or spawn functions. Pumping and messages go through callbacks that
 * may be unset.
 */
#include "plugin/systemservices.h"

#include <time.h>

#include <cstdio>

#include "platform/fileio.h"
#include "platform/registry.h"
#include "plugin/spawn.h"

namespace tw::plugin {

int64_t SystemServices::NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Rounded down to whole milliseconds: 2 s and 345678901 ns give 2345.
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

void SystemServices::SleepMs(int ms) {
  // 1500 ms become 1 s and 500000000 ns. When a signal cuts the sleep short, nanosleep writes the
  // remainder into ts, so the loop sleeps just for what is left.
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

void SystemServices::PumpEvents() {
  if (pump) pump();
}

bool SystemServices::MainWindowExists() {
  return BusEndpointAlive(BusFolder(), kMainWindowClass);
}

SendStatus SystemServices::SendRequest(const std::string& request) {
  BusMessage msg;
  msg.name = kWmNavPIRequest;
  msg.wParam = 1;
  msg.fields = {request};
  return BusSend(BusFolder(), kMainWindowClass, std::move(msg), kSendAnswerMs).status;
}

int SystemServices::Start(const std::vector<std::string>& argv, const std::string& folder) {
  return StartDetached(argv, folder);
}

void SystemServices::ShowMessage(const std::string& text) {
  if (message) {
    message(text);
  } else {
    std::fprintf(stderr, "NPtunewr: %s\n", text.c_str());
  }
}

std::optional<std::string> SystemServices::OpenCommand() {
  return Registry(Registry::DefaultPath()).ReadString(kOpenCommandKey, "");
}

bool SystemServices::IsRegularFile(const std::string& path) {
  return FileExists(path);
}

}  // namespace tw::plugin
