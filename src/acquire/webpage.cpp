// The estimate of the parser's work and the bounded parse with gumbo; shownhtml.cpp makes what the
// viewer is given of the tree.
#include "acquire/webpage.h"

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "acquire/shownhtml.h"
#include "platform/net/httpclient.h"
#include "platform/text.h"

namespace tw {

namespace {

using Names = std::unordered_set<std::string_view>;

bool In(const Names& names, std::string_view name) { return names.count(name) > 0; }

// The element kinds of the HTML parsing rules that decide how deep a page nests.
const Names kSpecial{"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound",
                     "blockquote", "body", "br", "button", "caption", "center", "col", "colgroup", "dd",
                     "details", "dir", "div", "dl", "dt", "embed", "fieldset", "figcaption", "figure",
                     "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head",
                     "header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li", "link",
                     "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes", "noscript",
                     "object", "ol", "p", "param", "plaintext", "pre", "script", "section", "select",
                     "source", "style", "summary", "table", "tbody", "td", "template", "textarea", "tfoot",
                     "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp"};
// Where a search for an open element in scope stops.
const Names kScope{"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"};
// Elements that come back after a block closed them; markers end the run that comes back.
const Names kFormatting{"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"};
const Names kMarker{"applet", "marquee", "object", "td", "th", "caption", "template"};
const Names kVoid{"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "image",
                  "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
// Text up to their end tag, in HTML (inside SVG and MathML they hold markup).
const Names kRawText{"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"};
const Names kClosesP{"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                     "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu",
                     "nav", "ol", "p", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre",
                     "listing", "hr", "xmp", "li", "dd", "dt"};
const Names kHeading{"h1", "h2", "h3", "h4", "h5", "h6"};
// HTML start tags that end SVG or MathML content.
const Names kBreakOut{"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em",
                      "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing",
                      "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small", "span", "strong",
                      "strike", "sub", "sup", "table", "tt", "u", "ul", "var"};
const Names kIntegration{"mi", "mo", "mn", "ms", "mtext", "annotation-xml", "foreignobject", "desc", "title"};
const Names kTableSection{"tbody", "thead", "tfoot"};

// The work of making an element anew, in steps of a search of the stack.
constexpr uint64_t kCloneWork = 64;

// The parser's stack of open elements as the scan follows it, and the work the parser does on it.
class ShapeScan {
 public:
  ShapeScan() {
    Push("html", {});
    Push("body", {});
  }

  uint64_t work = 0;

  int Depth() const { return static_cast<int>(stack_.size()); }

  // Any text between tags: formatting elements closed by a block come back, and each character
  // looks for the last of them on the stack.
  void Text(size_t length) {
    if (length == 0) return;
    Reconstruct();
    if (segments_.back().listed > 0) work += static_cast<uint64_t>(length) * (Depth() + 1);
  }

  enum class After { Markup, RawText, PlainText };
  // What follows the tag: markup, text up to its end tag, or text to the end of the page.
  After StartTag(std::string_view name, std::string_view tag, bool selfClosing) {
    work += static_cast<uint64_t>(Depth()) + 1;
    if (InForeign()) {
      const bool fontBreaks = name == "font" && (tag.find("color") != std::string_view::npos ||
                                                 tag.find("face") != std::string_view::npos ||
                                                 tag.find("size") != std::string_view::npos);
      if (!In(kBreakOut, name) && !fontBreaks) {
        if (!selfClosing) Push(name, {.foreign = true, .integration = In(kIntegration, name), .formatting = false, .key = {}});
        return After::Markup;
      }
      PopTo(Top(htmlPoints_) + 1, false);
    }
    if (name == "html" || name == "head" || name == "body" || name == "frameset") return After::Markup;
    if (name == "svg" || name == "math") {
      Reconstruct();
      if (!selfClosing) Push(name, {.foreign = true, .integration = false, .formatting = false, .key = {}});
      return After::Markup;
    }
    if (SelectOpen()) {
      if (name == "option" || name == "optgroup") {
        if (TopName() == "option") PopTo(Depth() - 1, false);
        if (name == "optgroup" && TopName() == "optgroup") PopTo(Depth() - 1, false);
        Push(name, {});
        return After::Markup;
      }
      if (name == "select" || name == "input" || name == "keygen" || name == "textarea") {
        PopTo(TopOf("select"), false);
        if (name == "select") return After::Markup;
      } else if (name != "script" && name != "template") {
        return After::Markup;  // ignored inside a select
      }
    }
    const int table = TopOf("table");
    if (name == "td" || name == "th" || name == "tr" || In(kTableSection, name) || name == "caption" ||
        name == "colgroup" || name == "col") {
      if (table < 0) return After::Markup;  // ignored outside a table
      if (name == "col") return After::Markup;
      if (name == "caption" || name == "colgroup") {
        PopTo(table + 1, false);
        Push(name, {});
        return After::Markup;
      }
      if (name == "td" || name == "th") {
        if (const int cell = std::max(TopOf("td"), TopOf("th")); cell > table) PopTo(cell, false);
      }
      if (name != "td" && name != "th") {
        if (const int row = TopOf("tr"); row > table) PopTo(row, false);
      }
      if (In(kTableSection, name)) {
        if (const int s = TopSection(); s > table) PopTo(s, false);
      }
      if (TopSection() < table && !In(kTableSection, name)) Push("tbody", {});
      if ((name == "td" || name == "th") && TopOf("tr") < table) Push("tr", {});
      Push(name, {});
      return After::Markup;
    }
    if (name == "table" && table >= 0) {
      const int tableMode = std::max({table, TopSection(), TopOf("tr")});
      const int cell = std::max({TopOf("td"), TopOf("th"), TopOf("caption")});
      if (tableMode > cell) PopTo(table, false);  // a table directly in a table ends the first
    }
    if (name == "form") {
      if (formOpen_) return After::Markup;
      formOpen_ = true;
    }
    if (In(kClosesP, name) || name == "table" || name == "form" || name == "plaintext") CloseP();
    if (name == "li") {
      if (const int li = TopOf("li"); li > Top(listStops_)) PopTo(li, false);
    } else if (name == "dd" || name == "dt") {
      if (const int d = std::max(TopOf("dd"), TopOf("dt")); d > Top(listStops_)) PopTo(d, false);
    } else if (In(kHeading, name) && In(kHeading, TopName())) {
      PopTo(Depth() - 1, false);
    } else if (name == "button") {
      if (const int open = TopOf(name); open > Top(scopes_)) PopTo(open, true);
    } else if (name == "a" || name == "nobr") {
      // A second one ends the first, unless a block opened inside it keeps the depth.
      if (const int open = TopOf(name); open > Top(scopes_) && open > Top(specials_)) PopTo(open, true);
    }
    if (name == "plaintext") return After::PlainText;
    if (In(kRawText, name)) return After::RawText;
    if (In(kVoid, name)) return After::Markup;
    if (!In(kSpecial, name)) Reconstruct();
    Push(name, {.formatting = In(kFormatting, name), .key = tag});
    return After::Markup;
  }

  void EndTag(std::string_view name) {
    work += static_cast<uint64_t>(Depth()) + 1;
    if (InForeign()) {
      if (const int open = TopOf(name); open > Top(htmlPoints_)) {
        PopTo(open, true);
        return;
      }
    }
    if (name == "html" || name == "head" || name == "body") return;  // the parser keeps them open
    const int open = TopOf(name);
    if (open < 0) return;  // nothing to close: the parser ignores it
    if (name == "form") {
      formOpen_ = false;
      if (open == Depth() - 1) PopTo(open, true);
      return;
    }
    const int table = TopOf("table");
    if (name == "table" || name == "tr" || name == "td" || name == "th" || In(kTableSection, name) ||
        name == "caption" || name == "colgroup") {
      if (name == "table" || open > table) PopTo(open, true);
      return;
    }
    if (In(kFormatting, name)) {
      // With a block opened inside it, the parser moves the block out and keeps the depth.
      if (open > Top(specials_) && open > Top(scopes_)) PopTo(open, true);
      return;
    }
    if (In(kSpecial, name)) {
      if (open > Top(scopes_) || kScope.count(name)) PopTo(open, true);
      return;
    }
    if (open > Top(specials_)) PopTo(open, true);
  }

 private:
  struct Kind {
    bool foreign = false;
    bool integration = false;
    bool formatting = false;
    std::string_view key;
  };
  struct Open {
    std::string_view name;
    Kind kind;
    bool special = false;
    bool marker = false;
  };
  // The formatting elements listed since the last marker: how many the list holds (at most three
  // alike, as the parser keeps them) and how many of those are off the stack.
  struct Segment {
    std::unordered_map<std::string_view, int> alike;
    int listed = 0;
    int offStack = 0;
  };

  static int Top(const std::vector<int>& v) { return v.empty() ? -1 : v.back(); }
  int TopOf(std::string_view name) const {
    const auto it = at_.find(name);
    return it == at_.end() || it->second.empty() ? -1 : it->second.back();
  }
  int TopSection() const { return std::max({TopOf("tbody"), TopOf("thead"), TopOf("tfoot")}); }
  std::string_view TopName() const { return stack_.empty() ? std::string_view{} : stack_.back().name; }
  bool InForeign() const { return !stack_.empty() && stack_.back().kind.foreign && !stack_.back().kind.integration; }
  bool SelectOpen() const {
    const int select = TopOf("select");
    return select >= 0 && select > Top(scopes_);
  }

  void CloseP() {
    if (const int p = TopOf("p"); p > Top(scopes_) && p > TopOf("button")) PopTo(p, false);
  }

  void Push(std::string_view name, Kind kind) {
    const int index = Depth();
    Open open{name, kind, In(kSpecial, name), In(kMarker, name)};
    at_[name].push_back(index);
    if (open.special) specials_.push_back(index);
    if (In(kScope, name) || kind.integration) scopes_.push_back(index);
    if (open.special && name != "address" && name != "div" && name != "p" && name != "li" && name != "dd" &&
        name != "dt")
      listStops_.push_back(index);
    if (!kind.foreign || kind.integration) htmlPoints_.push_back(index);
    if (open.marker) segments_.emplace_back();
    if (kind.formatting) {
      Segment& s = segments_.back();
      if (s.alike[kind.key]++ < 3) ++s.listed;
    }
    stack_.push_back(open);
  }

  // Pops the elements from index up; ownEnd: the element at index is closed by its own end tag,
  // which also takes it off the formatting list.
  void PopTo(int index, bool ownEnd) {
    index = std::max(index, 0);
    while (Depth() > index) {
      const int i = Depth() - 1;
      const Open open = stack_.back();
      stack_.pop_back();
      at_[open.name].pop_back();
      for (std::vector<int>* v : {&specials_, &scopes_, &listStops_, &htmlPoints_}) {
        if (!v->empty() && v->back() == i) v->pop_back();
      }
      if (open.kind.formatting) {
        Segment& s = segments_.back();
        if (i == index && ownEnd) {
          if (--s.alike[open.kind.key] < 3 && s.listed > 0) --s.listed;
          s.offStack = std::min(s.offStack, s.listed);
        } else {
          s.offStack = std::min(s.offStack + 1, s.listed);
        }
      }
      if (open.marker && segments_.size() > 1) segments_.pop_back();
    }
  }

  // The formatting elements off the stack are opened again, each found by a search of the stack.
  void Reconstruct() {
    Segment& s = segments_.back();
    const int count = s.offStack;
    if (count == 0) return;
    s.offStack = 0;
    // Each is a new element with copies of the attributes: far more work than a step of a search.
    work += static_cast<uint64_t>(count) * (Depth() + 1 + kCloneWork);
    // Stand-ins: no end tag names them, so only an enclosing end closes them again.
    for (int k = 0; k < count; ++k) Push("\x01", {.formatting = true, .key = "\x01"});
  }

  std::vector<Open> stack_;
  std::unordered_map<std::string_view, std::vector<int>> at_;
  std::vector<int> specials_, scopes_, listStops_, htmlPoints_;
  std::vector<Segment> segments_{1};
  bool formOpen_ = false;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string PageShapeProblem(std::string_view html) {
  if (html.size() > kMaxParsedPageBytes) return "The page is too large to be shown.";
  const std::string page = AsciiLowerCopy(html);
  const std::string_view p(page);
  const std::string tooMuch = "The page is too large and too deeply nested to be shown.";
  ShapeScan scan;
  size_t textFrom = 0;
  size_t at = p.find('<');
  for (; at != std::string_view::npos; at = p.find('<', at)) {
    const size_t next = at + 1 < p.size() ? at + 1 : at;
    if (p.compare(at, 4, "<!--") == 0) {
      // "<!-->" and "<!--->" end at once; else the first "-->" or "--!>".
      size_t end;
      if (p.compare(at + 4, 1, ">") == 0) {
        end = at + 5;
      } else if (p.compare(at + 4, 2, "->") == 0) {
        end = at + 6;
      } else {
        const size_t a = p.find("-->", at + 4);
        const size_t b = p.find("--!>", at + 4);
        if (a == std::string_view::npos && b == std::string_view::npos) break;
        end = a < b ? a + 3 : b + 4;
      }
      scan.Text(at - textFrom);
      at = textFrom = end;
      continue;
    }
    const bool closing = p[next] == '/';
    const size_t from = closing ? at + 2 : at + 1;
    if (from >= p.size()) break;
    if (!IsAsciiAlpha(p[from])) {
      // "<!doctype", "<?...>" and "</ ...>" run to the next ">"; "a < b" is text.
      if (p[next] == '!' || p[next] == '?' || closing) {
        const size_t end = p.find('>', at);
        if (end == std::string_view::npos) break;
        scan.Text(at - textFrom);
        at = textFrom = end + 1;
      } else {
        ++at;
      }
      continue;
    }
    size_t to = from;
    while (to < p.size() && !IsSpace(p[to]) && p[to] != '/' && p[to] != '>') ++to;
    const size_t end = p.find('>', to);
    if (end == std::string_view::npos) break;
    scan.Text(at - textFrom);
    const std::string_view name = p.substr(from, to - from);
    const std::string_view tag = p.substr(at, end + 1 - at);
    at = textFrom = end + 1;
    if (closing) {
      scan.EndTag(name);
    } else {
      // "/>" closes the element only where the slash is no part of an unquoted value.
      const bool selfClosing = p[end - 1] == '/' && (end - 1 == to || IsSpace(p[end - 2]) || p[end - 2] == '"' ||
                                                     p[end - 2] == '\'');
      const ShapeScan::After after = scan.StartTag(name, tag, selfClosing);
      if (after == ShapeScan::After::PlainText) break;
      if (after == ShapeScan::After::RawText) {
        const size_t close = p.find("</" + std::string(name), at);
        if (close == std::string_view::npos) break;
        at = textFrom = close;
      }
    }
    if (scan.work > kMaxPageWork) return tooMuch;
  }
  scan.Text(p.size() - std::min(textFrom, p.size()));
  if (scan.work > kMaxPageWork) return tooMuch;
  return {};
}

namespace {

// The parser's memory: every block is listed, so that a parse given up half-way leaves nothing
// behind, and the tree, however deep, goes without a walk of it.
class ParseArena {
 public:
  explicit ParseArena(const std::atomic<bool>* stop) : stop_(stop) {}
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;
  ~ParseArena() {
    while (head_) {
      Block* next = head_->next;
      std::free(head_);
      head_ = next;
    }
  }

  // Null when the parse was given up: stopped, or more memory than allowed.
  GumboOutput* Parse(std::string_view html) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParseArena::Allocate;
    options.deallocator = &ParseArena::Free;
    options.userdata = this;
    options.max_errors = 0;  // the errors are not read, and each would copy the stack of open elements
    if (setjmp(jump_) != 0) return nullptr;
    return gumbo_parse_with_options(&options, html.data(), html.size());
  }
  bool Stopped() const { return stopped_; }

 private:
  struct alignas(std::max_align_t) Block {
    Block* prev;
    Block* next;
    size_t size;
  };

  // Called by the parser, which has nothing of its own to release when it is left through here:
  // all it holds is in the arena.
  static void* Allocate(void* userdata, size_t size) {
    auto* self = static_cast<ParseArena*>(userdata);
    if (self->stop_ && self->stop_->load(std::memory_order_relaxed)) {
      self->stopped_ = true;
      std::longjmp(self->jump_, 1);
    }
    if (size > kMaxParseMemory - self->bytes_) std::longjmp(self->jump_, 1);
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block) std::longjmp(self->jump_, 1);
    block->prev = nullptr;
    block->next = self->head_;
    block->size = size;
    if (self->head_) self->head_->prev = block;
    self->head_ = block;
    self->bytes_ += size;
    return block + 1;
  }

  static void Free(void* userdata, void* ptr) {
    if (!ptr) return;
    auto* self = static_cast<ParseArena*>(userdata);
    Block* block = static_cast<Block*>(ptr) - 1;
    if (block->prev) block->prev->next = block->next;
    else self->head_ = block->next;
    if (block->next) block->next->prev = block->prev;
    self->bytes_ -= block->size;
    std::free(block);
  }

  const std::atomic<bool>* stop_;
  std::jmp_buf jump_;
  Block* head_ = nullptr;
  size_t bytes_ = 0;
  bool stopped_ = false;
};

}  // namespace

PageView ReadPage(std::string_view html, std::string_view pageUrl, const std::atomic<bool>* stop) {
  // The parser's work and memory grow with the nesting: such a page is refused before it starts.
  if (const std::string problem = PageShapeProblem(html); !problem.empty()) throw PageRefused(problem);
  ParseArena arena(stop);
  const GumboOutput* out = arena.Parse(html);
  if (!out) throw PageRefused(arena.Stopped() ? "The page load was stopped." : "The page is too large to be shown.");
  ShownTree tree = ShowTree(out->root);
  PageView view;
  view.html = std::move(tree.html);
  view.simplified = tree.simplified;
  std::string resolvedBase(pageUrl);
  if (tree.baseSet) {
    const std::string b = ResolveHttpUrl(pageUrl, tree.base);
    if (!b.empty()) resolvedBase = b;
  }
  view.links.reserve(tree.hrefs.size());
  for (const std::string& href : tree.hrefs) {
    std::string abs = ResolveHttpUrl(resolvedBase, href);
    if (!abs.empty()) view.links.push_back(std::move(abs));
  }
  return view;
}

}  // namespace tw
