/*
 * Keeps one process-wide list of plug-in classes and picks the one to construct for a MIME type.
 * Registering splits the type text and appends an entry; a lookup walks from the newest entry to
 * the oldest, so a later registration wins over an earlier one for the same type. The list has no
 * lock of its own.
 */
#include "plugin/classregistry.h"

#include <stdexcept>

#include "plugin/tplugin.h"

namespace tw::plugin {

namespace {

// Built on first use, so a registration made while another static object is being constructed
// finds it ready. Entries sit behind unique_ptr: a pointer from FindPluginClass survives growth of
// the vector, until ClearPluginClasses.
std::vector<std::unique_ptr<TPluginClassInfo>>& Classes() {
  static std::vector<std::unique_ptr<TPluginClassInfo>> classes;
  return classes;
}

bool IsSeparator(char c) {
  return c == ';' || c == '|';
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

TPluginClassInfo::TPluginClassInfo(std::string_view mimeText, PluginClass cls,
                                   std::unique_ptr<PluginFormInfoBase> info)
    : formInfo(std::move(info)) {
  if (cls == nullptr) throw std::invalid_argument("NIL plugin class not allowed");
  mimeTypes = ParseMimeTypes(mimeText);
  pluginClass = cls;
}

void RegisterPluginClass(PluginClass pluginClass, std::string_view mimeText,
                         std::unique_ptr<PluginFormInfoBase> formInfo) {
  Classes().push_back(std::make_unique<TPluginClassInfo>(mimeText, pluginClass, std::move(formInfo)));
}

const TPluginClassInfo* FindPluginClass(std::string_view mimeType) {
  const auto& classes = Classes();
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    if (MatchesMimeType(**it, mimeType)) return it->get();
  }
  return nullptr;
}

void ClearPluginClasses() {
  Classes().clear();
}

// "a;|b;" gives "a", "b" and "". Separators alone are used up by the leading skip and give an
// empty list, which matches every type as well.
std::vector<std::string> ParseMimeTypes(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size() && IsSeparator(text[i])) ++i;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    out.emplace_back(text.substr(start, i - start));
    if (i == text.size()) break;
    while (i < text.size() && IsSeparator(text[i])) ++i;
    if (i == text.size()) out.emplace_back();  // trailing separators: an entry that matches all
  }
  return out;
}

bool MatchesMimeType(const TPluginClassInfo& entry, std::string_view mimeType) {
  if (entry.mimeTypes.empty()) return true;
  for (const auto& type : entry.mimeTypes) {
    if (type.empty() || EqualIgnoringAsciiCase(type, mimeType)) return true;
  }
  return false;
}

}  // namespace tw::plugin
