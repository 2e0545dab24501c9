// The five entry points a browser finds in NPtunewr.so. Nothing thrown inside may reach the browser.
#include <glib.h>

#include "plugin/entrypoints.h"
#include "plugin/systemservices.h"
#include "plugin/ui/pluginpanel.h"
#include "plugin/ui/qthost.h"

namespace {

// Qt's events, when it runs, come through the host's GLib loop too; a bounded number of rounds keeps
// a busy host from holding the hand-over's wait.
void PumpOnce() {
  tw::plugin::PumpHostEvents();
  for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

struct Library {
  Library() {
    services.pump = PumpOnce;
    services.message = tw::plugin::ShowPluginMessage;
    tw::plugin::SetServices(&services);
    try {
      tw::plugin::RegisterPagePanel();
    } catch (...) {
      // Without its class the library serves nothing: every NPP_New gives 1.
    }
  }
  tw::plugin::SystemServices services;
};

Library g_library;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) NPError NP_GetEntryPoints(NPPluginFuncs* funcs) {
  try {
    return tw::plugin::GetEntryPoints(funcs);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

__attribute__((visibility("default"))) NPError NP_Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* funcs) {
  try {
    return tw::plugin::Initialize(browser, funcs);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

__attribute__((visibility("default"))) NPError NP_Shutdown() {
  try {
    return tw::plugin::Shutdown();
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

__attribute__((visibility("default"))) NPError NP_GetValue(void* future, int variable, void* value) {
  try {
    return tw::plugin::GetValue(future, variable, value);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

__attribute__((visibility("default"))) const char* NP_GetMIMEDescription() {
  return tw::plugin::kMimeDescription;
}

}  // extern "C"
