/*
 * Routes the browser's C calls to the plug-in object stored in each instance's pdata, and fills
 * the function table through which those calls arrive. NPP_New finds the class for the MIME type
 * and stores the new object; the other calls fetch it from there, and exceptions from the object
 * stop here, turned into a return value where there is one. Destruction is the delicate part: it
 * can arrive while a hand-over is still waiting inside the same object, and the delete is then put
 * off until that wait has returned.
 */
#include "plugin/entrypoints.h"

#include <cstddef>
#include <string>
#include <vector>

#include "plugin/classregistry.h"
#include "plugin/tplugin.h"

namespace tw::plugin {

namespace {

NPNetscapeFuncs* g_browserFuncs = nullptr;
NPPluginFuncs* g_pluginFuncs = nullptr;

// Bytes a table must have to hold the slot ending at the member's end.
#define TW_SLOT_END(member) (offsetof(NPPluginFuncs, member) + sizeof(NPPluginFuncs::member))

// Null for a null instance, for one whose NPP_New failed and for one already destroyed, so callers
// test the result before use.
TPlugin* ObjectOf(NPP instance) {
  return instance ? static_cast<TPlugin*>(instance->pdata) : nullptr;
}

// A null entry becomes "" instead of being dropped, so that name i and value i keep the same index
// in the two lists NPP_New builds.
std::vector<std::string> CopyArgList(int16_t count, char** array) {
  std::vector<std::string> list;
  if (array == nullptr || count <= 0) return list;
  const int n = count > kMaxEmbedArguments ? kMaxEmbedArguments : count;
  list.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) list.emplace_back(array[i] ? array[i] : "");
  return list;
}

NPError NPP_New(NPMIMEType type, NPP instance, uint16_t, int16_t argc, char** argn, char** argv,
                NPSavedData*) {
  if (instance == nullptr) return NPERR_GENERIC_ERROR;
  try {
    // Cleared before anything can fail, so that after an error NPP_Destroy finds no object to
    // free.
    instance->pdata = nullptr;
    const TPluginClassInfo* info = FindPluginClass(type ? type : "");
    if (info == nullptr) return NPERR_GENERIC_ERROR;
    PluginArgs args;
    args.instance = instance;
    args.formInfo = info->formInfo.get();
    args.mimeType = type ? type : "";
    args.mode = 1;
    args.argNames = CopyArgList(argc, argn);
    args.argValues = CopyArgList(argc, argv);
    std::unique_ptr<TPlugin> object = info->pluginClass(std::move(args));
    if (!object) return NPERR_GENERIC_ERROR;
    // From here the instance record owns the object, until NPP_Destroy deletes it or leaves that
    // to NPP_StreamAsFile.
    instance->pdata = object.release();
    return NPERR_NO_ERROR;
  } catch (...) {
    instance->pdata = nullptr;
    return NPERR_GENERIC_ERROR;
  }
}

NPError NPP_Destroy(NPP instance, NPSavedData** save) {
  if (save) *save = nullptr;
  TPlugin* object = ObjectOf(instance);
  if (object == nullptr) return NPERR_NO_ERROR;
  // The browser may still hold the record; it must not lead to a freed object.
  instance->pdata = nullptr;
  try {
    if (object->handOverDepth() > 0) {
      // Called from inside the hand-over's wait: the window goes now, the object once the wait
      // has returned.
      object->MarkDestroyed();
      // Marked first: the waiting HandOver loop sees the mark after its next pump and returns
      // without sending, and the mark stands even if this call throws.
      object->DetachWindow();
      return NPERR_NO_ERROR;
    }
    delete object;
    return NPERR_NO_ERROR;
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
  TPlugin* object = ObjectOf(instance);
  if (object == nullptr) return NPERR_GENERIC_ERROR;
  try {
    return object->SetWindow(window);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype) {
  TPlugin* object = ObjectOf(instance);
  if (object == nullptr) return NPERR_GENERIC_ERROR;
  try {
    return object->NewStream(type, stream, seekable, stype);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
  TPlugin* object = ObjectOf(instance);
  if (object == nullptr) return NPERR_GENERIC_ERROR;
  try {
    return object->DestroyStream(stream, reason);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

// Without an object, or when the call throws, the answer is 1; the result is a byte count, not an
// NPError.
int32_t NPP_WriteReady(NPP instance, NPStream* stream) {
  TPlugin* object = ObjectOf(instance);
  if (object == nullptr) return 1;
  try {
    return object->WriteReady(stream);
  } catch (...) {
    return 1;
  }
}

int32_t NPP_Write(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer) {
  TPlugin* object = ObjectOf(instance);
  if (object == nullptr) return 1;
  try {
    return object->Write(stream, offset, len, buffer);
  } catch (...) {
    return 1;
  }
}

void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname) {
  // The pointer is held across the wait because NPP_Destroy may clear pdata meanwhile.
  // StreamAsFile lowers its depth again even when it throws, so the test at the end sees the true
  // depth.
  TPlugin* object = ObjectOf(instance);
  if (object == nullptr) return;
  try {
    object->StreamAsFile(stream, fname);
  } catch (...) {
  }
  // NPP_Destroy came during the wait and left the freeing to the outermost hand-over.
  if (object->destroyed() && object->handOverDepth() == 0) delete object;
}

void NPP_Print(NPP instance, NPPrint* platformPrint) {
  TPlugin* object = ObjectOf(instance);
  if (object == nullptr) return;
  try {
    object->Print(platformPrint);
  } catch (...) {
  }
}

void NPP_URLNotify(NPP instance, const char* url, NPReason reason, void* notifyData) {
  TPlugin* object = ObjectOf(instance);
  if (object == nullptr) return;
  try {
    object->URLNotify(url ? url : "", reason, notifyData);
  } catch (...) {
  }
}

// The low byte is the minor version: 0x0009 passes, 0x0008 leaves both slots untouched. Initialize
// has already refused a major version above 0.
void FillVersionSlots(NPPluginFuncs* funcs, uint16_t browserVersion) {
  if ((browserVersion & 0xFF) < 9) return;
  if (funcs->size >= TW_SLOT_END(urlnotify)) funcs->urlnotify = NPP_URLNotify;
  if (funcs->size >= TW_SLOT_END(javaClass)) funcs->javaClass = nullptr;  // NPP_GetJavaClass: none
}

}  // namespace

NPError GetEntryPoints(NPPluginFuncs* funcs) {
  // Tested before any write. With 8-byte pointers the print slot ends at byte 80 (two 16-bit
  // fields, 4 bytes of padding, nine pointers), so a size of 79 is refused and 80 accepted.
  if (funcs == nullptr || funcs->size < TW_SLOT_END(print)) return NPERR_INVALID_FUNCTABLE_ERROR;
  funcs->version = 9;
  funcs->newp = NPP_New;
  funcs->destroy = NPP_Destroy;
  funcs->setwindow = NPP_SetWindow;
  funcs->newstream = NPP_NewStream;
  funcs->destroystream = NPP_DestroyStream;
  funcs->asfile = NPP_StreamAsFile;
  funcs->writeready = NPP_WriteReady;
  funcs->write = NPP_Write;
  funcs->print = NPP_Print;
  g_pluginFuncs = funcs;
  return NPERR_NO_ERROR;
}

NPError Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* funcs) {
  if (browser == nullptr || browser->size < offsetof(NPNetscapeFuncs, version) + sizeof(browser->version)) {
    return NPERR_INVALID_FUNCTABLE_ERROR;
  }
  g_browserFuncs = browser;
  if ((browser->version >> 8) > 0) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  if (funcs != nullptr) {
    const NPError filled = GetEntryPoints(funcs);
    if (filled != NPERR_NO_ERROR) return filled;
  }
  // True when funcs was null and no GetEntryPoints call has succeeded since loading or since the
  // last Shutdown.
  if (g_pluginFuncs == nullptr) return NPERR_INVALID_FUNCTABLE_ERROR;
  FillVersionSlots(g_pluginFuncs, browser->version);
  return NPERR_NO_ERROR;
}

NPError Shutdown() {
  g_browserFuncs = nullptr;
  g_pluginFuncs = nullptr;
  return NPERR_NO_ERROR;
}

NPError GetValue(void*, int variable, void* value) {
  if (value == nullptr) return NPERR_GENERIC_ERROR;
  switch (variable) {
    // The caller gets a pointer to a constant string of the library, not a copy to free.
    case NPPVpluginNameString:
      *static_cast<const char**>(value) = kPluginName;
      return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString:
      *static_cast<const char**>(value) = kPluginDescription;
      return NPERR_NO_ERROR;
    default:
      return NPERR_GENERIC_ERROR;
  }
}

}  // namespace tw::plugin
