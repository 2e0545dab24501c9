// Hostile pages: the parser's work is estimated as the parser builds the tree, so that no page makes
// it work for minutes, and the viewer is given only what it lays out quickly.
#include "acquire/webpage.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <set>

namespace tw {
namespace {

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// How the viewer will nest the HTML it is given: its depth, elements, table cells (each table's grid:
// its rows by its longest row) and tables in tables, read from the tags (the HTML is well formed:
// every element but the void ones is closed).
struct Nesting {
  int depth = 0;
  int elements = 0;
  size_t cells = 0;
  int tables = 0;
};
Nesting NestingOf(const std::string& html) {
  static const std::set<std::string> voids{"br", "img", "hr", "input", "col", "area", "base", "link", "meta",
                                           "wbr", "embed", "param", "source", "track", "keygen", "basefont",
                                           "bgsound", "frame", "image"};
  struct Grid {
    size_t rows = 0;
    size_t columns = 0;
    size_t row = 0;  // cells of the row under way
  };
  Nesting n;
  std::vector<std::string> open;
  std::vector<Grid> tables;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const bool closing = html[at + 1] == '/';
    const size_t from = at + (closing ? 2 : 1);
    const std::string name = html.substr(from, html.find_first_of(" >", from) - from);
    if (closing) {
      EXPECT_FALSE(open.empty());
      if (open.empty()) return n;
      EXPECT_EQ(open.back(), name);
      if (name == "table") {
        n.cells += tables.back().rows * tables.back().columns;
        tables.pop_back();
      } else if (name == "tr" && !tables.empty()) {
        Grid& g = tables.back();
        ++g.rows;
        g.columns = std::max(g.columns, g.row);
        g.row = 0;
      }
      open.pop_back();
      continue;
    }
    ++n.elements;
    if ((name == "td" || name == "th") && !tables.empty()) ++tables.back().row;
    if (voids.count(name)) continue;
    if (name == "table") {
      tables.emplace_back();
      n.tables = std::max(n.tables, static_cast<int>(tables.size()));
    }
    open.push_back(name);
    n.depth = std::max(n.depth, static_cast<int>(open.size()));
  }
  EXPECT_TRUE(open.empty());
  return n;
}

std::string DistinctBolds(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "<p><b id=" + std::to_string(i) + ">";
  return out;
}

enum class Outcome { Refused, TextAndLinks, AsItIs };

TEST(WebPage, HostilePagesAreRefusedOrShownAsTextAndLinksWithinTheViewersLimits) {
  const std::string link = "<a href='x.mid'>x</a>";
  struct Case {
    std::string page;
    Outcome outcome;
  };
  const Case cases[] = {
      // End tags with nothing to close are ignored by the parser: the divs keep nesting.
      {"<html><body>" + Repeat("<div></b>", 40000) + link, Outcome::Refused},
      {"<html><body>" + Repeat("<div></b>", 4000) + link, Outcome::TextAndLinks},
      {Repeat("<span>", 3000) + Repeat("</x>", 40000) + link, Outcome::Refused},
      // HTML tags end SVG and MathML: "/>" no longer closes what follows. The viewer is given their
      // content only, which nests nothing.
      {"<svg>" + Repeat("<span/>", 40000) + link, Outcome::Refused},
      {"<svg>" + Repeat("<span/>", 3000) + link, Outcome::AsItIs},
      {"<math><mi>" + Repeat("<div></b>", 40000) + link, Outcome::Refused},
      {"<svg><style>" + Repeat("<div></b>", 40000) + link, Outcome::Refused},
      {"<svg>" + Repeat("<g a=b/>", 3000) + link + Repeat("</x>", 40000), Outcome::Refused},
      // Comments that end at once, and end tags the parser repairs.
      {"<!-->" + Repeat("<div></b>", 40000) + link + "-->", Outcome::Refused},
      {"<!--->" + Repeat("<div></b>", 40000) + link + "-->", Outcome::Refused},
      {Repeat("<form><div></form>", 40000) + link, Outcome::Refused},
      {Repeat("<b><div></b>", 30000) + link, Outcome::Refused},
      {DistinctBolds(3000) + link, Outcome::Refused},  // all come back at each paragraph
      {Repeat("<p><b id=x>", 3000) + link, Outcome::TextAndLinks},  // no more than three alike do
      {Repeat("<div>", 100000) + link + Repeat("</div>", 100000), Outcome::Refused},
      {Repeat("<table><tr><td>", 20000) + link + Repeat("</td></tr></table>", 20000), Outcome::Refused},
      {Repeat("<div>", 900) + Repeat("<br>", 100000) + link, Outcome::Refused},
      {std::string(kMaxParsedPageBytes, 'x') + link, Outcome::Refused},
      // Within the parser's limits, beyond the viewer's.
      {Repeat("<div>", 900) + link + Repeat("</div>", 900), Outcome::TextAndLinks},
      {Repeat("<table><tr><td>", 30) + link, Outcome::TextAndLinks},
      {"<table>" + Repeat("<tr><td>a<td>b", 1500) + "</table>" + link, Outcome::TextAndLinks},
      // The viewer lays a table out as a grid: one long row makes every row as long.
      {"<table><tr>" + Repeat("<td>a", 600) + Repeat("<tr><td>b", 600) + "</table>" + link, Outcome::TextAndLinks},
      {"<table><tr>" + Repeat("<td>a", 60) + Repeat("<tr><td>b", 60) + "</table>" + link, Outcome::TextAndLinks},
      {"<table>" + Repeat("<caption>c</caption>", 30) + "<tr>" + Repeat("<td>a", 70) + "</table>" + link,
       Outcome::TextAndLinks},
      {Repeat("<p>x<li>y<br><td>z<img src=a.gif>", 20000) + link, Outcome::TextAndLinks},
      {"<p>" + std::string(200000, 'x') + link, Outcome::TextAndLinks},
      // Ordinary pages, sloppy ones included, as they are; what a cell spans is the page's word only.
      {"<table>" + Repeat("<tr><td colspan=65535>x</td></tr>", 1000) + "</table>" + link, Outcome::AsItIs},
      {"<table>" + Repeat("<tr><td rowspan=65535 colspan=2147483647>x</td></tr>", 1000) + "</table>" + link,
       Outcome::AsItIs},
      {"<ul>" + Repeat("<li>item", 4000) + "</ul>" + link, Outcome::AsItIs},
      {Repeat("<div>", 200) + link + Repeat("</div>", 200), Outcome::AsItIs},
      {Repeat("<p><font face=x>text", 600) + link, Outcome::AsItIs},
      {Repeat("<table><tr><td>a<td>b<tr><td>c</table>", 150) + link, Outcome::AsItIs},
      {"<svg>" + Repeat("<path d='M0 0'/>", 2000) + "</svg>" + link, Outcome::AsItIs},
      {"<script>" + Repeat("<div>", 5000) + "</SCRIPT><!--" + Repeat("<div>", 5000) + "-->" + link, Outcome::AsItIs},
      {Repeat("</div>", 5000) + Repeat("<div>", 200) + link, Outcome::AsItIs},
      {"<select>" + Repeat("<option>a", 1000) + "</select>" + link, Outcome::AsItIs},
  };
  for (const Case& c : cases) {
    const std::string head = c.page.substr(0, 40);
    EXPECT_EQ(!PageShapeProblem(c.page).empty(), c.outcome == Outcome::Refused) << head;
    if (c.outcome == Outcome::Refused) {
      EXPECT_THROW(ReadPage(c.page, "http://h/"), PageRefused) << head;
      continue;
    }
    const PageView view = ReadPage(c.page, "http://h/");
    EXPECT_EQ(view.links, std::vector<std::string>{"http://h/x.mid"}) << head;
    EXPECT_EQ(view.simplified, c.outcome == Outcome::TextAndLinks) << head;
    const Nesting n = NestingOf(view.html);
    EXPECT_LE(n.depth, kMaxShownDepth) << head;
    EXPECT_LE(n.elements, kMaxShownElements) << head;
    EXPECT_LE(n.cells, static_cast<size_t>(kMaxShownCells)) << head;
    EXPECT_LE(n.tables, kMaxShownTableNesting) << head;
    if (c.outcome == Outcome::AsItIs) {
      EXPECT_NE(view.html.find("x.mid"), std::string::npos) << head;
    }
  }
}

TEST(WebPage, ThePageAsItIsGoesThroughTheAllowList) {
  const PageView view = ReadPage(
      "<html><head><title>T</title><style>p{color:red}</style></head><body bgcolor=white>"
      "<p>a &amp; b<script>alert(1)</script><unknown x=\"1\">u</unknown><svg><text>s</text></svg>"
      "<a href=\"y.mid\" onclick>y</a><a name=n>z</a><font size=7 face=x>f</font><table><tr><td>c</table><x\"y=1>"
      "<ol start=5><li value=9>one<li>two<ul><li>in</ul></ol><li>alone"
      "<table border=9><caption>cap</caption><colgroup><col span=999></colgroup><tr><td>d</table>"
      "<section style=\"width:99999px\"><listing>e</listing></section><img src=i.gif alt=a><hr size=9999>",
      "http://h/");
  EXPECT_FALSE(view.simplified);
  EXPECT_EQ(view.html,
            "<html><body><p>a &amp; bus<a href=\"y.mid\">y</a>zf<table><tbody><tr><td>c</td></tr></tbody></table>"
            "</p><dl><dd>1. one</dd><dd>2. two<dl><dd>\u2022 in</dd></dl></dd></dl><dd>\u2022 alone"
            "<table><tr><td>cap</td></tr><tbody><tr><td>d</td></tr></tbody></table>"
            "<div><pre>e</pre></div><hr></dd></body></html>");
}

// Every element the parser knows, each with every attribute at extreme values: the viewer is given
// elements of its fixed set only, and no attribute but a link's href.
TEST(WebPage, NoAttributeButALinksHrefReachesTheViewer) {
  static const std::set<std::string> shown{
      "html", "body", "p", "div", "br", "hr", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "blockquote", "center",
      "address", "dl", "dt", "dd", "b", "strong", "i", "em", "u", "s", "strike", "code", "tt", "kbd", "samp",
      "var", "cite", "dfn", "sub", "sup", "small", "big", "table", "thead", "tbody", "tfoot", "tr", "td", "th", "a"};
  std::string attributes;
  for (const char* name : {"colspan", "rowspan", "width", "height", "size", "style", "cellpadding", "cellspacing",
                           "start", "border", "span", "value", "align", "valign", "bgcolor", "face", "color",
                           "class", "id", "dir", "hspace", "vspace", "nowrap", "type", "src", "background"}) {
    for (const char* value : {"65535", "-2147483648", "99999999999999999999", "1e308", "100%", "*"})
      attributes += std::string(" ") + name + "=\"" + value + "\"";
  }
  attributes += " style=\"width:99999px;font-size:9999px;white-space:nowrap;margin:-99999px\"";
  std::string page;
  for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag) {
    const std::string name = gumbo_normalized_tagname(static_cast<GumboTag>(tag));
    page += "<" + name + attributes + " href=h>x</" + name + ">";
  }
  page += "<table" + attributes + "><tr" + attributes + "><td" + attributes + ">c</table>";
  // The raw-text elements above leave the rest as text: the page is read once more without them.
  for (const std::string& p : {page, "<body>" + page.substr(page.find("<table"))}) {
    const PageView view = ReadPage(p, "http://h/");
    ASSERT_FALSE(view.simplified);
    for (size_t at = view.html.find('<'); at != std::string::npos; at = view.html.find('<', at + 1)) {
      const size_t end = view.html.find('>', at);
      ASSERT_NE(end, std::string::npos);
      const std::string tag = view.html.substr(at, end + 1 - at);
      if (tag[1] == '/') continue;
      const std::string name = tag.substr(1, tag.find_first_of(" >") - 1);
      EXPECT_TRUE(shown.count(name)) << tag;
      if (name == "a") EXPECT_EQ(tag, "<a href=\"h\">");
      else EXPECT_EQ(tag, "<" + name + ">");
    }
  }
}

// A page beyond the viewer's limits shows its text on the lines its blocks and rows made, with the
// cells of a row apart.
TEST(WebPage, TextAndLinksKeepTheLinesOfBlocksAndRowsAndTheCellsApart) {
  const PageView view = ReadPage(
      Repeat("<div>", 300) + "<table><tr><td>a<td><a href=x.mid>b</a><tr><td>c</table><p>d</p>e<li>f", "http://h/");
  ASSERT_TRUE(view.simplified);
  const std::string body = view.html.substr(view.html.find("follow.</i></p>"));
  EXPECT_EQ(body, "follow.</i></p><p>a <a href=\"x.mid\">b</a><br>c<br>d<br>e<br>f</p></body></html>");
}

TEST(WebPage, AStoppedLoadGivesUpItsParse) {
  std::atomic<bool> stop{true};
  EXPECT_THROW(ReadPage("<p>" + std::string(1000, 'x'), "http://h/", &stop), PageRefused);
  stop = false;
  EXPECT_FALSE(ReadPage("<p>x", "http://h/", &stop).html.empty());
}

TEST(WebPage, PlainTextIsCutAndLongWordsBroken) {
  const std::string word(1000, 'x');
  const std::string shown = ShownPlainText(word);
  EXPECT_EQ(shown.find("\u200B"), 201u);
  EXPECT_EQ(ShownPlainText("a b"), "a b");
  const std::string cut = ShownPlainText(Repeat("word ", 100000));
  EXPECT_LT(cut.size(), kMaxShownText + 100);
  EXPECT_NE(cut.find("(The rest of the page is not shown.)"), std::string::npos);
}

}  // namespace
}  // namespace tw
