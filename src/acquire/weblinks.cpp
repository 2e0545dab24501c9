// Address completion, link tests and titles, page decoding and link extraction with gumbo.
#include "acquire/weblinks.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/net/httpclient.h"
#include "platform/text.h"

namespace tw {

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return DecodeStoredText(out);
}

// A charset name as the decoder knows it: "utf-8", "windows-1252" or empty for any other.
std::string KnownCharset(std::string_view name) {
  const std::string n = AsciiLowerCopy(Trim(name));
  if (n == "utf-8" || n == "utf8") return "utf-8";
  if (n == "windows-1252" || n == "cp1252" || n == "iso-8859-1" || n == "latin1" || n == "us-ascii" ||
      n == "ascii" || n == "iso8859-1")
    return "windows-1252";
  return {};
}

// The charset a <meta> near the start of the page declares.
std::string MetaCharset(std::string_view body) {
  const std::string head = AsciiLowerCopy(body.substr(0, std::min<size_t>(body.size(), 4096)));
  for (size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
    const size_t end = head.find('>', at);
    const std::string_view tag = std::string_view(head).substr(at, end == std::string::npos ? end : end - at);
    if (const size_t c = tag.find("charset"); c != std::string_view::npos) {
      std::string_view rest = tag.substr(c + 7);
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '=' || rest.front() == '"' ||
                               rest.front() == '\''))
        rest.remove_prefix(1);
      const size_t stop = rest.find_first_of("\"'; >/");
      return std::string(rest.substr(0, stop));
    }
  }
  return {};
}

const char* AttributeOf(const GumboElement& e, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
  return a ? a->value : nullptr;
}

// The base and the links of the tree, depth first in document order; a stack of its own, so that no
// page can use up the thread's stack.
void Walk(const GumboNode* root, std::string& base, std::vector<std::string>& hrefs, bool& baseSet) {
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
    const GumboElement& e = node->v.element;
    if (e.tag == GUMBO_TAG_BASE && !baseSet) {
      if (const char* href = AttributeOf(e, "href")) {
        baseSet = true;
        base = href;
      }
    } else if (e.tag == GUMBO_TAG_A || e.tag == GUMBO_TAG_AREA) {
      if (const char* href = AttributeOf(e, "href")) hrefs.emplace_back(href);
    }
    for (unsigned i = e.children.length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(e.children.data[i - 1]));
  }
}

// Elements without an end tag, and those the next of their kind or their parent's end closes: neither
// makes a page deeper.
bool AddsNoDepth(std::string_view name) {
  static const std::set<std::string_view> names{
      "area", "base", "basefont", "bgsound", "br",       "col",    "colgroup", "dd",    "dt",   "embed",
      "frame", "hr",  "img",      "input",   "keygen",   "li",     "link",     "meta",  "option", "optgroup",
      "p",    "param", "rb",      "rp",      "rt",       "rtc",    "source",   "tbody", "td",   "tfoot",
      "th",   "thead", "tr",      "track",   "wbr"};
  return names.count(name) > 0;
}

// Elements whose content is text up to their end tag.
bool HoldsRawText(std::string_view name) {
  return name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp" ||
         name == "noembed" || name == "noframes";
}

bool IsTagNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string PageShapeProblem(std::string_view html) {
  const std::string page = AsciiLowerCopy(html);
  int depth = 0;
  int foreignAt = -1;  // the depth of an open <svg> or <math>, inside which "/>" ends an element
  uint64_t work = 0;
  for (size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at)) {
    if (page.compare(at, 4, "<!--") == 0) {
      at = page.find("-->", at + 4);
      if (at == std::string::npos) break;
      continue;
    }
    size_t from = at + 1;
    const bool closing = from < page.size() && page[from] == '/';
    if (closing) ++from;
    size_t to = from;
    while (to < page.size() && IsTagNameChar(page[to])) ++to;
    const size_t end = page.find('>', to);
    if (to == from || end == std::string::npos) {
      ++at;  // no tag: "<!doctype", "a < b", or a tag the page never ends
      continue;
    }
    const std::string_view name = std::string_view(page).substr(from, to - from);
    at = end + 1;
    if (closing) {
      if (!AddsNoDepth(name) && depth > 0) --depth;
      if (depth <= foreignAt) foreignAt = -1;
      continue;
    }
    work += static_cast<uint64_t>(depth) + 1;
    if (work > kMaxPageWork) return "The page is too large and too deeply nested to be shown.";
    if (HoldsRawText(name)) {
      at = page.find("</" + std::string(name), at);
      if (at == std::string::npos) break;
      continue;
    }
    // "<div/>" opens a div: the slash counts only in SVG and MathML.
    if ((foreignAt >= 0 && page[end - 1] == '/') || AddsNoDepth(name)) continue;
    if (foreignAt < 0 && (name == "svg" || name == "math")) foreignAt = depth;
    if (++depth > kMaxPageDepth)
      return "The page nests its elements more than " + std::to_string(kMaxPageDepth) + " deep and cannot be shown.";
  }
  return {};
}

std::string CompleteTypedAddress(std::string_view typed) {
  const std::string s = Trim(typed);
  const std::string u = AsciiUpperCopy(s);
  // An address that names its scheme is taken as typed; a second one in front would break it.
  if (u.find("://") != std::string::npos) return s;
  if (u.starts_with("WWW.")) return "http://" + s;
  if (u.find("HTTP:") == std::string::npos) {
    for (const char* ending : {".COM", ".NET", ".ORG", ".EDU", ".GOV"}) {
      if (u.find(ending) != std::string::npos) return "http://" + s;
    }
  }
  return s;
}

bool IsMidiOrZipLink(std::string_view link) {
  const std::string u = AsciiUpperCopy(Trim(link));
  return EndsWith(u, ".MID") || EndsWith(u, ".ZIP");
}

std::string LinkTypeText(std::string_view link) {
  const std::string t = Trim(link);
  return t.size() <= 3 ? t : t.substr(t.size() - 3);
}

std::string TitleFromLink(std::string_view link) {
  const std::string t = Trim(link);
  const size_t dot = t.rfind('.');
  if (dot == std::string::npos || dot == 0) return t;
  const size_t slash = t.find_last_of("/\\", dot);
  const size_t from = slash == std::string::npos ? 0 : slash + 1;
  std::string title = PercentDecode(std::string_view(t).substr(from, dot - from));
  if (Trim(title).empty()) title = PercentDecode(std::string_view(t).substr(from));
  return title;
}

std::string DecodeUrlText(std::string_view text) {
  return PercentDecode(text);
}

std::string CharsetOf(std::string_view contentType) {
  const std::string lower = AsciiLowerCopy(contentType);
  const size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::string_view v = std::string_view(lower).substr(at + 8);
  v = v.substr(0, v.find(';'));
  std::string out = Trim(v);
  std::erase(out, '"');
  std::erase(out, '\'');
  return out;
}

std::string DecodePageText(std::string_view body, std::string_view contentType) {
  std::string charset = KnownCharset(CharsetOf(contentType));
  if (charset.empty()) charset = KnownCharset(MetaCharset(body));
  if (charset == "windows-1252") return Cp1252ToUtf8(body);
  if (IsValidUtf8(body)) return std::string(body);
  return Cp1252ToUtf8(body);
}

std::vector<std::string> ExtractPageLinks(std::string_view html, std::string_view pageUrl) {
  // The parser's work and its own recursion grow with the nesting: such a page is refused first.
  if (const std::string problem = PageShapeProblem(html); !problem.empty()) throw PageRefused(problem);
  GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  std::string base;
  std::vector<std::string> hrefs;
  bool baseSet = false;
  Walk(out->root, base, hrefs, baseSet);
  gumbo_destroy_output(&kGumboDefaultOptions, out);
  std::string resolvedBase(pageUrl);
  if (baseSet) {
    const std::string b = ResolveHttpUrl(pageUrl, base);
    if (!b.empty()) resolvedBase = b;
  }
  std::vector<std::string> links;
  links.reserve(hrefs.size());
  for (const std::string& href : hrefs) {
    std::string abs = ResolveHttpUrl(resolvedBase, href);
    if (!abs.empty()) links.push_back(std::move(abs));
  }
  return links;
}

bool FoundLinks::Less::operator()(std::string_view a, std::string_view b) const {
  return CompareIgnoreAsciiCase(a, b) < 0;
}

std::vector<std::string> FoundLinks::Harvest(const std::vector<std::string>& pageLinks) {
  std::vector<std::string> fresh;
  for (const std::string& link : pageLinks) {
    if (IsMidiOrZipLink(link) && seen_.insert(link).second) fresh.push_back(link);
  }
  return fresh;
}

void FoundLinks::Forget(std::string_view link) {
  if (auto it = seen_.find(link); it != seen_.end()) seen_.erase(it);
}

bool FoundLinks::Seen(std::string_view link) const { return seen_.find(link) != seen_.end(); }

}  // namespace tw
