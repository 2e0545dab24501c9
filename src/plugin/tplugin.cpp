#include "plugin/tplugin.h"

#include <stdexcept>

#include "platform/fileio.h"

namespace tw::plugin {

namespace {

PluginServices* g_services = nullptr;

}  // namespace

PluginServices& Services() {
  if (g_services == nullptr) throw std::logic_error("plug-in services not installed");
  return *g_services;
}

void SetServices(PluginServices* services) {
  g_services = services;
}

std::string ExtractExecutablePath(std::string_view command) {
  if (command.size() < 2 || command.front() != '"') return {};
  const size_t close = command.find('"', 1);
  if (close == std::string_view::npos) return {};
  return std::string(command.substr(1, close - 1));
}

std::unique_ptr<TPlugin> CreateBasePlugin(PluginArgs args) {
  return std::make_unique<TPlugin>(std::move(args));
}

TPlugin::TPlugin(PluginArgs args)
    : instance_(args.instance),
      formInfo_(args.formInfo),
      argNames_(std::move(args.argNames)),
      argValues_(std::move(args.argValues)) {
  PluginServices& services = Services();
  exePath_ = ExtractExecutablePath(services.OpenCommand().value_or(std::string()));
  if (exePath_.empty() || !services.IsRegularFile(exePath_)) {
    throw std::runtime_error("Tunewright executable (*" + exePath_ + "*) not properly listed in registry");
  }
  // Started early so that it is up by the time the file has arrived; a failure here is retried,
  // with the request, when the hand-over finds no main window.
  if (!services.MainWindowExists()) StartMain({exePath_}, false);
}

NPError TPlugin::SetWindow(NPWindow* record) {
  void* handle = record ? record->window : nullptr;
  if (record) {
    // Browsers that wrote the embed's size back from this record expect the 1 by 1 it always had;
    // the form takes its size from the window itself.
    record->width = 1;
    record->height = 1;
  }
  if (handle != window_) {
    DetachWindow();
    window_ = handle;
    AttachWindow();
  }
  WindowChanged();
  return NPERR_NO_ERROR;
}

NPError TPlugin::NewStream(NPMIMEType, NPStream* stream, NPBool, uint16_t* streamType) {
  streamUrl_ = stream && stream->url ? stream->url : "";
  if (streamType) *streamType = NP_ASFILEONLY;
  return NPERR_NO_ERROR;
}

void TPlugin::MarkDestroyed() {
  destroyed_ = true;
}

void TPlugin::StreamAsFile(NPStream* stream, const char* fileName) {
  if (stream == nullptr || fileName == nullptr || *fileName == '\0') return;
  // A stream without a URL (a page's data: or generated content) still delivered a file: the cache
  // file is then its only source, and the main program stores it under that name.
  const std::string source = streamUrl_.empty() ? std::string(fileName) : streamUrl_;
  const std::string request = "NV" + std::string(fileName) + "[" + source;
  ++handOverDepth_;
  try {
    HandOver(request);
  } catch (...) {
    --handOverDepth_;
    throw;
  }
  --handOverDepth_;
}

void TPlugin::HandOver(const std::string& request) {
  PluginServices& services = Services();
  if (request.size() > kMaxHandOverBytes) {
    // The main program would refuse it; say so at once rather than start it for nothing.
    services.ShowMessage("error with ExecuteFile: " + std::to_string(kRequestTooLong));
    return;
  }
  const int64_t start = services.NowMs();
  for (;;) {
    services.PumpEvents();
    if (destroyed_) return;  // the page went away: nothing is sent, nothing started
    if (services.MainWindowExists()) {
      // A window that vanished between the look and the send is as good as none: start at once.
      if (services.SendRequest(request) != SendStatus::NoEndpoint) return;
      break;
    }
    if (services.NowMs() - start >= kHandOverWaitMs) break;
    services.SleepMs(kHandOverRoundMs);
  }
  StartMain({exePath_, request}, true);
}

void TPlugin::StartMain(std::vector<std::string> argv, bool reportFailure) {
  PluginServices& services = Services();
  const int err = services.Start(argv, ExtractFilePath(exePath_));
  if (err != 0 && reportFailure) services.ShowMessage("error with ExecuteFile: " + std::to_string(err));
}

}  // namespace tw::plugin
