#pragma once
// The plug-in classes the library serves, by MIME type: each entry names the class to construct for
// an embed and, for a class that shows a form, what form.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/npapi.h"

namespace tw::plugin {

class TPlugin;

// What a form plug-in constructs; the form layer derives the concrete kind.
class PluginFormInfoBase {
 public:
  virtual ~PluginFormInfoBase() = default;
};

// The arguments of one construction, as NPP_New received them.
struct PluginArgs {
  NPP instance = nullptr;
  PluginFormInfoBase* formInfo = nullptr;  // not owned
  std::string mimeType;
  int mode = 1;
  std::vector<std::string> argNames;
  std::vector<std::string> argValues;
};

// The "virtual constructor" of a plug-in class.
using PluginClass = std::unique_ptr<TPlugin> (*)(PluginArgs args);

struct TPluginClassInfo {
  // A null class throws "NIL plugin class not allowed".
  TPluginClassInfo(std::string_view mimeText, PluginClass pluginClass,
                   std::unique_ptr<PluginFormInfoBase> formInfo);
  std::vector<std::string> mimeTypes;
  PluginClass pluginClass = nullptr;
  std::unique_ptr<PluginFormInfoBase> formInfo;
};

void RegisterPluginClass(PluginClass pluginClass, std::string_view mimeText,
                         std::unique_ptr<PluginFormInfoBase> formInfo);
// The latest registered entry that matches, or null.
const TPluginClassInfo* FindPluginClass(std::string_view mimeType);
// Forgets every registration (tests).
void ClearPluginClasses();

// Splits at runs of ";" and "|"; a text ending in separators gets one empty entry after its last token.
std::vector<std::string> ParseMimeTypes(std::string_view text);
// An empty list, or an empty entry, matches every type; else equal ignoring the case of ASCII letters.
bool MatchesMimeType(const TPluginClassInfo& entry, std::string_view mimeType);

}  // namespace tw::plugin
