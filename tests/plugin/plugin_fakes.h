#pragma once
// The plug-in's outside world on a fake clock: a main window that appears at a given time, a bus that
// records what is sent, a spawner that records what is started.
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/tplugin.h"

namespace tw::plugin::testing {

struct FakeServices : PluginServices {
  struct Sent {
    int64_t atMs;
    std::string request;
  };
  struct Started {
    int64_t atMs;
    std::vector<std::string> argv;
    std::string folder;
  };

  int64_t now = 0;
  int64_t mainFrom = -1;  // the main window exists from this time on; -1: never
  SendStatus sendStatus = SendStatus::Ok;
  int startError = 0;
  std::optional<std::string> openCommand = std::string("\"/opt/tw/tunewright\" \"P%1\"");
  std::set<std::string> files{"/opt/tw/tunewright"};
  std::function<void()> onPump;
  int pumps = 0;
  std::vector<Sent> sent;
  std::vector<Started> started;
  std::vector<std::string> messages;

  int64_t NowMs() override { return now; }
  void SleepMs(int ms) override { now += ms; }
  void PumpEvents() override {
    // A wait that never sleeps would never see the fake clock move.
    if (++pumps > 100000) throw std::runtime_error("the wait spins");
    if (onPump) onPump();
  }
  bool MainWindowExists() override { return mainFrom >= 0 && now >= mainFrom; }
  SendStatus SendRequest(const std::string& request) override {
    sent.push_back({now, request});
    return sendStatus;
  }
  int Start(const std::vector<std::string>& argv, const std::string& folder) override {
    started.push_back({now, argv, folder});
    return startError;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::optional<std::string> OpenCommand() override { return openCommand; }
  bool IsRegularFile(const std::string& path) override { return files.count(path) != 0; }
};

// Installs the fakes for one test and takes them away again.
struct ServicesScope {
  explicit ServicesScope(PluginServices& s) { SetServices(&s); }
  ~ServicesScope() { SetServices(nullptr); }
};

}  // namespace tw::plugin::testing
