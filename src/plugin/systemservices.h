#pragma once
// The plug-in's services on a real system: the monotonic clock, the message bus, the registry store
// and detached starts. Pumping events and showing a message belong to the window layer, which sets
// them; until then nothing is pumped and messages go to standard error.
#include <functional>

#include "plugin/tplugin.h"

namespace tw::plugin {

class SystemServices : public PluginServices {
 public:
  int64_t NowMs() override;
  void SleepMs(int ms) override;
  void PumpEvents() override;
  bool MainWindowExists() override;
  SendStatus SendRequest(const std::string& request) override;
  int Start(const std::vector<std::string>& argv, const std::string& folder) override;
  void ShowMessage(const std::string& text) override;
  std::optional<std::string> OpenCommand() override;
  bool IsRegularFile(const std::string& path) override;

  std::function<void()> pump;
  std::function<void(const std::string&)> message;
};

// How long the main program may take to accept a request before the send counts as failed.
inline constexpr int kSendAnswerMs = 5000;

}  // namespace tw::plugin
