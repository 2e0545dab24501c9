// The HTML the viewer is given: the page's elements through the allow-list, or its text and links.
#include "acquire/shownhtml.h"

#include <algorithm>
#include <string_view>

#include "acquire/webpage.h"

namespace tw {

namespace {

// How the viewer is given an element of the page.
enum class Show {
  Hidden,    // neither the element nor its content: scripts, style sheets, the head
  Content,   // its content only: anything not on the allow-list
  Element,   // as itself, without attributes
  Link,      // <a> with its href, the one attribute shown
  Block,     // as a <div>: a section of the page whose own element the viewer does not know
  Pre,       // as a <pre>: the old names of preformatted text
  List,      // as a <dl>
  ListItem,  // as a <dd> led by its bullet or number
  Caption,   // as a row of its own, since the viewer drops text put in a table outside its cells
};

// The viewer's own lists take a time that grows with the square of their length, so a list is shown
// as a definition list whose items carry their bullet or number as text.

// Elements of the allow-list that start a line of their own.
bool StartsLine(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
      return true;
    default:
      return false;
  }
}

Show ShowOf(const GumboElement& e) {
  // A link in SVG is a link too.
  if (e.tag == GUMBO_TAG_A) return gumbo_get_attribute(&e.attributes, "href") ? Show::Link : Show::Content;
  if (e.tag_namespace != GUMBO_NAMESPACE_HTML) return Show::Content;
  if (StartsLine(e.tag)) return Show::Element;
  switch (e.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_IFRAME:
      return Show::Hidden;
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_B:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_I:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_U:
    case GUMBO_TAG_S:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_VAR:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
      return Show::Element;
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
      return Show::Block;
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
      return Show::Pre;
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_DIR:
      return Show::List;
    case GUMBO_TAG_LI:
      return Show::ListItem;
    case GUMBO_TAG_CAPTION:
      return Show::Caption;
    default:
      return Show::Content;
  }
}

bool IsHtml(const GumboElement& e, GumboTag tag) {
  return e.tag_namespace == GUMBO_NAMESPACE_HTML && e.tag == tag;
}

// Elements whose children are a table's rows or a row's cells; the viewer takes nothing else there.
bool HoldsRows(const GumboElement& e) {
  return IsHtml(e, GUMBO_TAG_TABLE) || IsHtml(e, GUMBO_TAG_THEAD) || IsHtml(e, GUMBO_TAG_TBODY) ||
         IsHtml(e, GUMBO_TAG_TFOOT) || IsHtml(e, GUMBO_TAG_TR);
}
bool IsCell(const GumboElement& e) {
  return IsHtml(e, GUMBO_TAG_TD) || IsHtml(e, GUMBO_TAG_TH);
}
bool FitsInRows(const GumboElement& e) {
  return IsCell(e) || IsHtml(e, GUMBO_TAG_TR) || IsHtml(e, GUMBO_TAG_THEAD) || IsHtml(e, GUMBO_TAG_TBODY) ||
         IsHtml(e, GUMBO_TAG_TFOOT) || IsHtml(e, GUMBO_TAG_CAPTION);
}

bool IsElement(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT;
}
bool IsText(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
         node->type == GUMBO_NODE_CDATA;
}
const GumboNode* Child(const GumboElement& e, unsigned i) {
  return static_cast<const GumboNode*>(e.children.data[i]);
}
const char* AttributeOf(const GumboElement& e, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
  return a ? a->value : nullptr;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Text for HTML; a run of more than kLongRun characters without a break gets a zero-width space,
// since the viewer's line breaking takes a time that grows with the square of a word's length.
constexpr size_t kLongRun = 200;
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      default:
        out += c;
    }
    if (attribute) continue;
    const bool lead = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (IsSpace(c))
      run = 0;
    else if (lead && ++run > kLongRun) {
      // Before the next character starts, so that no UTF-8 sequence is split.
      const bool nextStarts =
          i + 1 >= text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80;
      if (nextStarts) {
        out += "\u200B";
        run = 0;
      }
    }
  }
}

// What the shown elements ask of the viewer. A table is laid out as a grid of its rows by its
// longest row, whatever the other rows hold, so its cells are counted as that grid.
struct TreeMeasure {
  struct Grid {
    size_t rows = 0;
    size_t columns = 0;
  };
  int elements = 0;
  int depth = 0;
  int tableNesting = 0;
  size_t text = 0;
  size_t cells = 0;
  std::vector<Grid> tables;

  void AddRow(size_t table, size_t columns) {
    Grid& g = tables[table];
    cells -= g.rows * g.columns;
    ++g.rows;
    g.columns = std::max(g.columns, columns);
    cells += g.rows * g.columns;
  }
  bool Fits() const {
    return elements <= kMaxShownElements && depth <= kMaxShownDepth &&
           tableNesting <= kMaxShownTableNesting && text <= kMaxShownText &&
           cells <= static_cast<size_t>(kMaxShownCells);
  }
};

// The end tag of an element shown as itself.
std::string_view EndTag(GumboTag tag) {
  static const std::vector<std::string> tags = [] {
    std::vector<std::string> v;
    for (int t = 0; t < GUMBO_TAG_LAST; ++t)
      v.push_back("</" + std::string(gumbo_normalized_tagname(GumboTag(t))) + ">");
    return v;
  }();
  return tags[tag];
}

// The tags an element is shown with: none for one shown by its content only, no end tag for a
// line break or a rule.
struct Tags {
  std::string open;
  std::string_view close;
  int elements = 0;  // how many elements the tags make
};

Tags TagsOf(const GumboElement& e, Show show, const std::string& marker) {
  switch (show) {
    case Show::Element: {
      const std::string_view name = gumbo_normalized_tagname(e.tag);
      const bool isVoid = IsHtml(e, GUMBO_TAG_BR) || IsHtml(e, GUMBO_TAG_HR);
      return {"<" + std::string(name) + ">", isVoid ? std::string_view{} : EndTag(e.tag), 1};
    }
    case Show::Link: {
      std::string open = "<a href=\"";
      AppendEscaped(open, AttributeOf(e, "href"), true);
      open += "\">";
      return {std::move(open), "</a>", 1};
    }
    case Show::Block:
      return {"<div>", "</div>", 1};
    case Show::Pre:
      return {"<pre>", "</pre>", 1};
    case Show::List:
      return {"<dl>", "</dl>", 1};
    case Show::ListItem:
      return {"<dd>" + marker, "</dd>", 1};
    case Show::Caption:
      return {"<tr><td>", "</td></tr>", 2};
    case Show::Hidden:
    case Show::Content:
      break;
  }
  return {};
}

// One pass over the tree, depth first in document order, with a stack of its own so that no page
// can use up the thread's stack: the base, the links, the shown HTML and what it asks of the viewer.
// The base and the links are taken from hidden parts as well.
void Walk(const GumboNode* root, ShownTree& tree, TreeMeasure& m) {
  struct List {
    bool ordered;
    int items;
  };
  struct Step {
    const GumboNode* node;
    std::string_view close;  // set: the end tag of a shown element whose content is done
    bool hidden;
    bool inRows;  // a child of a table, a table's section or a row
    int depth;    // of the shown elements around it
    int tables;
    int table;  // the index of its table's grid, -1 outside tables
    int list;   // the index of its list, -1 outside lists
  };
  std::vector<List> lists;
  std::vector<Step> stack{{root, {}, false, false, 0, 0, -1, -1}};
  std::string& out = tree.html;
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (!step.close.empty()) {
      if (m.Fits()) out += step.close;
      continue;
    }
    if (IsText(step.node)) {
      if (step.hidden || step.inRows) continue;
      const std::string_view text = step.node->v.text.text;
      m.text += text.size();
      if (m.Fits()) AppendEscaped(out, text, false);
      continue;
    }
    if (!IsElement(step.node)) continue;
    const GumboElement& e = step.node->v.element;
    // In any namespace, as a link in SVG is one too.
    if (e.tag == GUMBO_TAG_BASE && !tree.baseSet) {
      if (const char* href = AttributeOf(e, "href")) {
        tree.baseSet = true;
        tree.base = href;
      }
    } else if (e.tag == GUMBO_TAG_A || e.tag == GUMBO_TAG_AREA) {
      if (const char* href = AttributeOf(e, "href")) tree.hrefs.emplace_back(href);
    }
    const Show show = ShowOf(e);
    Step child = step;
    child.hidden = step.hidden || (step.inRows && !FitsInRows(e)) || show == Show::Hidden;
    child.inRows = HoldsRows(e);
    if (!child.hidden) {
      std::string marker;
      if (show == Show::List) {
        child.list = static_cast<int>(lists.size());
        lists.push_back({IsHtml(e, GUMBO_TAG_OL), 0});
      } else if (show == Show::ListItem) {
        const bool ordered = step.list >= 0 && lists[step.list].ordered;
        marker = ordered ? std::to_string(++lists[step.list].items) + ". " : "\u2022 ";
        m.text += marker.size();
      } else if (IsHtml(e, GUMBO_TAG_TABLE)) {
        child.table = static_cast<int>(m.tables.size());
        m.tables.emplace_back();
        m.tableNesting = std::max(m.tableNesting, ++child.tables);
      } else if ((IsHtml(e, GUMBO_TAG_TR) || show == Show::Caption) && step.table >= 0) {
        size_t columns = 0;
        for (unsigned i = 0; i < e.children.length; ++i) {
          if (IsElement(Child(e, i)) && IsCell(Child(e, i)->v.element)) ++columns;
        }
        m.AddRow(static_cast<size_t>(step.table), show == Show::Caption ? 1 : columns);
      }
      const Tags tags = TagsOf(e, show, marker);
      m.elements += tags.elements;
      child.depth += tags.elements;
      m.depth = std::max(m.depth, child.depth);
      if (m.Fits()) out += tags.open;
      if (!tags.close.empty()) stack.push_back({step.node, tags.close, false, false, 0, 0, -1, -1});
    }
    for (unsigned i = e.children.length; i > 0; --i) {
      child.node = Child(e, i - 1);
      stack.push_back(child);
    }
  }
}

// Elements that start a new line in the text and links of a page.
bool StartsLine(const GumboElement& e) {
  switch (ShowOf(e)) {
    case Show::Block:
    case Show::Pre:
    case Show::List:
    case Show::ListItem:
    case Show::Caption:
      return true;
    case Show::Element:
      return StartsLine(e.tag);
    default:
      return IsHtml(e, GUMBO_TAG_OPTION);
  }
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
  bool lineOpen = false;   // text since the last line break
  bool lineEnded = false;  // an element that holds lines of its own ended since the last text
  // The note before and after the text take seven elements.
  const auto room = [&] {
    if (elements >= kMaxShownElements - 8) cut = true;
    return !cut;
  };
  const auto breakLine = [&] {
    if (!lineOpen || !room()) return;
    out += "<br>";
    ++elements;
    lineOpen = false;
  };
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
      if (lineEnded) breakLine();
      lineEnded = false;
      text += t.size();
      AppendEscaped(out, t, false);
      lineOpen = true;
      continue;
    }
    if (!IsElement(step.node)) continue;
    const GumboElement& e = step.node->v.element;
    const bool link = ShowOf(e) == Show::Link;
    if (step.close) {
      if (link && --linkDepth == 0) out += "</a>";
      if (StartsLine(e)) lineEnded = true;
      continue;
    }
    if (ShowOf(e) == Show::Hidden) continue;
    if (!room()) break;
    if (StartsLine(e)) breakLine();
    // The cells of a row stay apart on its line.
    if (IsCell(e) && lineOpen) out += ' ';
    if (link && linkDepth++ == 0) {
      out += "<a href=\"";
      AppendEscaped(out, AttributeOf(e, "href"), true);
      out += "\">";
      ++elements;
    }
    stack.push_back({step.node, true});
    for (unsigned i = e.children.length; i > 0; --i) stack.push_back({Child(e, i - 1), false});
  }
  if (linkDepth > 0) out += "</a>";
  out += "</p>";
  if (cut) out += "<p><i>The rest of the page is not shown.</i></p>";
  out += "</body></html>";
  return out;
}

}  // namespace

ShownTree ShowTree(const GumboNode* root) {
  ShownTree tree;
  TreeMeasure measure;
  Walk(root, tree, measure);
  if (!measure.Fits()) {
    tree.simplified = true;
    tree.html = TextAndLinksHtml(
        root, "This page is too large or too deeply nested to be shown as it is: its text and links follow.");
  }
  return tree;
}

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

}  // namespace tw
