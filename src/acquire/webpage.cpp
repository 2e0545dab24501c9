// The estimate of the parser's work, the bounded parse with gumbo, and the HTML the viewer is given.
#include "acquire/webpage.h"

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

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

const char* AttributeOf(const GumboElement& e, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
  return a ? a->value : nullptr;
}

bool IsElement(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT; }
bool IsText(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA;
}

// Elements whose content the viewer never shows.
bool Hidden(const GumboElement& e) {
  if (e.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
  switch (e.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_IFRAME:
      return true;
    default:
      return false;
  }
}

bool IsTable(const GumboElement& e) { return e.tag_namespace == GUMBO_NAMESPACE_HTML && e.tag == GUMBO_TAG_TABLE; }
bool IsCell(const GumboElement& e) {
  return e.tag_namespace == GUMBO_NAMESPACE_HTML && (e.tag == GUMBO_TAG_TD || e.tag == GUMBO_TAG_TH);
}

// What the parsed tree asks of the viewer.
struct TreeMeasure {
  int elements = 0;
  int depth = 0;
  int cells = 0;
  int tableNesting = 0;
  size_t text = 0;
  bool Fits() const {
    return elements <= kMaxShownElements && depth <= kMaxShownDepth && cells <= kMaxShownCells &&
           tableNesting <= kMaxShownTableNesting && text <= kMaxShownText;
  }
};

// One pass over the tree, depth first in document order, with a stack of its own so that no page
// can use up the thread's stack: the base, the links and the measure.
void Walk(const GumboNode* root, std::string& base, bool& baseSet, std::vector<std::string>& hrefs,
          TreeMeasure& m) {
  struct Step {
    const GumboNode* node;
    int depth;
    int tables;
    bool hidden;
  };
  std::vector<Step> stack{{root, 1, 0, false}};
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (IsText(step.node)) {
      if (!step.hidden) m.text += std::string_view(step.node->v.text.text).size();
      continue;
    }
    if (!IsElement(step.node)) continue;
    const GumboElement& e = step.node->v.element;
    if (e.tag == GUMBO_TAG_BASE && !baseSet) {
      if (const char* href = AttributeOf(e, "href")) {
        baseSet = true;
        base = href;
      }
    } else if (e.tag == GUMBO_TAG_A || e.tag == GUMBO_TAG_AREA) {
      if (const char* href = AttributeOf(e, "href")) hrefs.emplace_back(href);
    }
    const bool hidden = step.hidden || Hidden(e);
    const int tables = step.tables + (IsTable(e) ? 1 : 0);
    if (!hidden) {
      ++m.elements;
      m.depth = std::max(m.depth, step.depth);
      m.tableNesting = std::max(m.tableNesting, tables);
      if (IsCell(e)) ++m.cells;
    }
    for (unsigned i = e.children.length; i > 0; --i)
      stack.push_back({static_cast<const GumboNode*>(e.children.data[i - 1]), step.depth + 1, tables, hidden});
  }
}

// Text for HTML; a run of more than kLongRun characters without a break gets a zero-width space,
// since the viewer's line breaking takes a time that grows with the square of a word's length.
constexpr size_t kLongRun = 200;
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default: out += c;
    }
    if (attribute) continue;
    const bool lead = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (IsSpace(c)) run = 0;
    else if (lead && ++run > kLongRun) {
      // Before the next character starts, so that no UTF-8 sequence is split.
      const bool nextStarts = i + 1 >= text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80;
      if (nextStarts) {
        out += "\u200B";
        run = 0;
      }
    }
  }
}

bool SafeAttributeName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':';
  });
}

// The name the viewer is given: HTML elements by their own name, anything else (unknown names, SVG,
// MathML) as a span, whose end tag closes it like any other.
std::string_view ShownName(const GumboElement& e) {
  if (e.tag_namespace != GUMBO_NAMESPACE_HTML || e.tag == GUMBO_TAG_UNKNOWN) return "span";
  return gumbo_normalized_tagname(e.tag);
}

bool IsVoid(const GumboElement& e) { return e.tag_namespace == GUMBO_NAMESPACE_HTML && In(kVoid, ShownName(e)); }

// The page as a tree of well-formed HTML: every element closed by its own end tag, so that the
// viewer nests it exactly as measured; scripts, style sheets, the head and comments left out.
std::string TreeHtml(const GumboNode* root) {
  std::string out;
  struct Step {
    const GumboNode* node;
    bool close;
  };
  std::vector<Step> stack{{root, false}};
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (IsText(step.node)) {
      AppendEscaped(out, step.node->v.text.text, false);
      continue;
    }
    if (!IsElement(step.node)) continue;
    const GumboElement& e = step.node->v.element;
    const std::string_view name = ShownName(e);
    if (step.close) {
      out += "</";
      out += name;
      out += '>';
      continue;
    }
    if (Hidden(e)) continue;
    out += '<';
    out += name;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
      const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
      if (!SafeAttributeName(a->name)) continue;
      out += ' ';
      out += a->name;
      out += "=\"";
      AppendEscaped(out, a->value, true);
      out += '"';
    }
    out += '>';
    if (IsVoid(e)) continue;
    stack.push_back({step.node, true});
    for (unsigned i = e.children.length; i > 0; --i)
      stack.push_back({static_cast<const GumboNode*>(e.children.data[i - 1]), false});
  }
  return out;
}

// Elements that start a new line in the text and links of a page.
bool StartsLine(const GumboElement& e) {
  if (e.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
  const std::string_view name = gumbo_normalized_tagname(e.tag);
  return In(kClosesP, name) || name == "br" || name == "tr" || name == "table" || name == "form" ||
         name == "option";
}

// The page's text and links, flat: no nesting, no tables, a bounded number of elements and
// characters; every link stays in the list of links whether shown or not.
std::string TextAndLinksHtml(const GumboNode* root, std::string_view note) {
  std::string out = "<html><body><p><i>";
  AppendEscaped(out, note, false);
  out += "</i></p><p>";
  int elements = 0;
  size_t text = 0;
  bool cut = false;
  bool lineOpen = false;  // text since the last line break
  struct Step {
    const GumboNode* node;
    bool close;
  };
  std::vector<Step> stack{{root, false}};
  int linkDepth = 0;
  while (!stack.empty() && !cut) {
    const Step step = stack.back();
    stack.pop_back();
    if (IsText(step.node)) {
      std::string_view t = step.node->v.text.text;
      if (step.node->type == GUMBO_NODE_WHITESPACE) t = " ";
      if (text + t.size() > kMaxShownText) {
        cut = true;
        break;
      }
      text += t.size();
      AppendEscaped(out, t, false);
      lineOpen = true;
      continue;
    }
    if (!IsElement(step.node)) continue;
    const GumboElement& e = step.node->v.element;
    const bool link = e.tag == GUMBO_TAG_A && AttributeOf(e, "href");
    if (step.close) {
      if (link && --linkDepth == 0) out += "</a>";
      continue;
    }
    if (Hidden(e)) continue;
    // The note before and after the text take seven elements.
    if (elements >= kMaxShownElements - 8) {
      cut = true;
      break;
    }
    if (StartsLine(e) && lineOpen) {
      out += "<br>";
      ++elements;
      lineOpen = false;
    }
    if (link && linkDepth++ == 0) {
      out += "<a href=\"";
      AppendEscaped(out, AttributeOf(e, "href"), true);
      out += "\">";
      ++elements;
    }
    stack.push_back({step.node, true});
    for (unsigned i = e.children.length; i > 0; --i)
      stack.push_back({static_cast<const GumboNode*>(e.children.data[i - 1]), false});
  }
  if (linkDepth > 0) out += "</a>";
  out += "</p>";
  if (cut) out += "<p><i>The rest of the page is not shown.</i></p>";
  out += "</body></html>";
  return out;
}

}  // namespace

std::string ShownPlainText(std::string_view text) {
  std::string out;
  const bool cut = text.size() > kMaxShownText;
  size_t keep = std::min(text.size(), kMaxShownText);
  while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  size_t run = 0;
  for (size_t i = 0; i < keep; ++i) {
    const char c = text[i];
    out += c;
    if (IsSpace(c)) {
      run = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++run > kLongRun &&
               (i + 1 >= keep || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)) {
      out += "\u200B";
      run = 0;
    }
  }
  if (cut) out += "\n\n(The rest of the page is not shown.)";
  return out;
}

PageView ReadPage(std::string_view html, std::string_view pageUrl, const std::atomic<bool>* stop) {
  // The parser's work and memory grow with the nesting: such a page is refused before it starts.
  if (const std::string problem = PageShapeProblem(html); !problem.empty()) throw PageRefused(problem);
  ParseArena arena(stop);
  const GumboOutput* out = arena.Parse(html);
  if (!out) throw PageRefused(arena.Stopped() ? "The page load was stopped." : "The page is too large to be shown.");
  std::string base;
  bool baseSet = false;
  std::vector<std::string> hrefs;
  TreeMeasure measure;
  Walk(out->root, base, baseSet, hrefs, measure);
  PageView view;
  if (measure.Fits()) {
    view.html = TreeHtml(out->root);
  } else {
    view.simplified = true;
    view.html = TextAndLinksHtml(
        out->root, "This page is too large or too deeply nested to be shown as it is: its text and links follow.");
  }
  std::string resolvedBase(pageUrl);
  if (baseSet) {
    const std::string b = ResolveHttpUrl(pageUrl, base);
    if (!b.empty()) resolvedBase = b;
  }
  view.links.reserve(hrefs.size());
  for (const std::string& href : hrefs) {
    std::string abs = ResolveHttpUrl(resolvedBase, href);
    if (!abs.empty()) view.links.push_back(std::move(abs));
  }
  return view;
}

}  // namespace tw
