#pragma once
// The plug-in object of one embed: it makes sure the main program runs, lets the browser fetch the
// MIDI file whole into its cache, and hands the cache path and the URL to the main program.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/msgbus.h"
#include "plugin/classregistry.h"
#include "plugin/npapi.h"

namespace tw::plugin {

// Everything the plug-in does outside itself, so tests can run it on a fake clock, bus and spawner.
class PluginServices {
 public:
  virtual ~PluginServices() = default;
  virtual int64_t NowMs() = 0;
  virtual void SleepMs(int ms) = 0;
  // Runs the host's pending events (the browser stays responsive and may call the library).
  virtual void PumpEvents() = 0;
  virtual bool MainWindowExists() = 0;
  virtual SendStatus SendRequest(const std::string& request) = 0;
  // Starts argv[0] with argv in folder, detached; 0 or the errno of the failure.
  virtual int Start(const std::vector<std::string>& argv, const std::string& folder) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // The default value of the document class's Open command, when there is one.
  virtual std::optional<std::string> OpenCommand() = 0;
  virtual bool IsRegularFile(const std::string& path) = 0;
};

// The services the library runs with; the module installs the real ones at load.
PluginServices& Services();
void SetServices(PluginServices* services);

inline constexpr const char* kOpenCommandKey = "HKEY_CLASSES_ROOT\\Tunewright.Document\\Shell\\Open\\Command";
inline constexpr int kHandOverWaitMs = 6000;
inline constexpr int kHandOverRoundMs = 20;
// errno E2BIG: what a request above the hand-over limit reports.
inline constexpr int kRequestTooLong = 7;

// The program path of an Open command written as a quoted path and its arguments; empty unless the
// value starts with a double quote and has a second one.
std::string ExtractExecutablePath(std::string_view command);

class TPlugin {
 public:
  // Reads the main program's path and starts it when no main window exists; throws when the path
  // names no regular file.
  explicit TPlugin(PluginArgs args);
  virtual ~TPlugin() = default;
  TPlugin(const TPlugin&) = delete;
  TPlugin& operator=(const TPlugin&) = delete;

  virtual void DetachWindow() {}
  virtual void AttachWindow() {}
  virtual void WindowChanged() {}

  NPError SetWindow(NPWindow* window);
  virtual NPError NewStream(NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* streamType);
  virtual NPError DestroyStream(NPStream*, NPReason) { return NPERR_NO_ERROR; }
  virtual int32_t WriteReady(NPStream*) { return 0; }
  virtual int32_t Write(NPStream*, int32_t, int32_t, void*) { return 0; }
  // The hand-over of a complete file.
  virtual void StreamAsFile(NPStream* stream, const char* fileName);
  virtual void Print(NPPrint*) {}
  virtual void URLNotify(const std::string&, NPReason, void*) {}

  // The browser destroyed the instance while a hand-over waits: the wait stops and the object is
  // freed once the hand-over has returned.
  void MarkDestroyed();
  bool destroyed() const { return destroyed_; }
  int handOverDepth() const { return handOverDepth_; }

  NPP instance() const { return instance_; }
  void* window() const { return window_; }
  PluginFormInfoBase* formInfo() const { return formInfo_; }
  const std::vector<std::string>& argNames() const { return argNames_; }
  const std::vector<std::string>& argValues() const { return argValues_; }
  const std::string& streamUrl() const { return streamUrl_; }
  const std::string& exePath() const { return exePath_; }

 private:
  void HandOver(const std::string& request);
  void StartMain(std::vector<std::string> argv, bool reportFailure);

  NPP instance_;
  void* window_ = nullptr;
  PluginFormInfoBase* formInfo_;
  std::vector<std::string> argNames_;
  std::vector<std::string> argValues_;
  std::string streamUrl_;
  std::string exePath_;
  bool destroyed_ = false;
  int handOverDepth_ = 0;
};

std::unique_ptr<TPlugin> CreateBasePlugin(PluginArgs args);

}  // namespace tw::plugin
