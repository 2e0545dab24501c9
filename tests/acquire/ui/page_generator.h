/*
 * Builds random, often malformed HTML for trying out a page viewer. Page picks a target size and
 * calls Content until the page has reached it; Content chooses a kind of piece and calls itself
 * again for what goes inside, directly or through Table and List. The random engine and the
 * current size limit are shared by these methods, so the order of the draws decides what comes
 * out. The limit is a point at which to stop adding, not a hard cap: a piece already begun can run
 * past it.
 */
#pragma once
// Pages of shapes no one has named, from a seed: every element a page may give the viewer (those it
// shows, those it shows otherwise and those it shows by their content), nested and repeated, each
// with attributes at extreme values, and sloppy markup, mixed at random. The same seed gives the
// same pages.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tw::testing {

class PageGenerator {
 public:
  // The engine is seeded once and not reset between pages, so a page depends on the seed and on
  // how many draws the pages before it took.
  explicit PageGenerator(uint32_t seed) : rng_(seed) {}

  // The next page, of 2 KB to 300 KB.
  std::string Page() {
    static const size_t sizes[] = {2000, 20000, 60000, 150000, 300000};
    limit_ = sizes[Pick(std::size(sizes))];
    // Half of the pages start without any html or body tag, and the others never close theirs.
    std::string out = Chance(2) ? "<html><head><title>t</title></head><body>" : "";
    while (out.size() < limit_) Content(out, 0);
    return out;
  }

 private:
  // Elements that HTML gives no end tag, such as br and img, are drawn like the others, so they
  // too can get content and an end tag.
  static constexpr const char* kElements[] = {
      "p",          "div",    "br",       "hr",       "h1",       "h2",     "h3",     "h6",       "pre",
      "blockquote", "center", "address",  "dl",       "dt",       "dd",     "b",      "strong",   "i",
      "em",         "u",      "s",        "strike",   "code",     "tt",     "kbd",    "samp",     "var",
      "cite",       "dfn",    "sub",      "sup",      "small",    "big",    "table",  "thead",    "tbody",
      "tfoot",      "tr",     "td",       "th",       "caption",  "a",      "ul",     "ol",       "li",
      "menu",       "dir",    "section",  "article",  "nav",      "header", "footer", "form",     "fieldset",
      "legend",     "figure", "listing",  "xmp",      "span",     "font",   "nobr",   "img",      "input",
      "select",     "option", "textarea", "button",   "label",    "svg",    "math",   "colgroup", "col",
      "map",        "area",   "object",   "noscript", "marquee",  "wbr",    "q",      "abbr",     "bdo",
      "frameset",   "frame",  "iframe",   "template", "x-unknown"};
  static constexpr const char* kAttributes[] = {
      "colspan",     "rowspan", "width",  "height", "size",  "style", "cellpadding",
      "cellspacing", "start",   "border", "span",   "value", "align", "valign",
      "bgcolor",     "face",    "color",  "href",   "type",  "dir",   "nowrap",
      "background",  "src",     "hspace", "vspace", "name",  "id",    "class"};
  // Drawn independently of the attribute, so a colspan may be "rtl" and a color "-1". The numbers
  // include values at and just past the limits of 16-bit and 32-bit integers.
  static constexpr const char* kValues[] = {"0",
                                            "-1",
                                            "1",
                                            "65535",
                                            "65536",
                                            "2147483647",
                                            "-2147483648",
                                            "4294967296",
                                            "99999999999999999999",
                                            "1e308",
                                            "100%",
                                            "*",
                                            "",
                                            "center",
                                            "right",
                                            "rtl",
                                            "x.mid",
                                            "#",
                                            "javascript:x()",
                                            "width:99999px;height:99999px",
                                            "font-size:9999px",
                                            "white-space:pre;white-space:nowrap",
                                            "margin-left:-99999px;padding:99999px",
                                            "text-indent:99999px;line-height:99999px",
                                            "letter-spacing:9999px;word-spacing:9999px",
                                            "display:table-cell;float:left",
                                            "-qt-block-indent:99999",
                                            "-qt-list-indent:99999;-qt-paragraph-type:empty",
                                            "border:99999px solid red"};

  // n must be at least 1, as 0 would wrap n - 1 round to the largest size_t. All draws pass
  // through here, so one draw added or removed changes everything after it for the same seed. The
  // standard does not fix how the distribution maps the engine's output, so another standard
  // library may give other pages.
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  // True once in oneIn draws on average: Chance(4) is true for 0 out of 0 to 3.
  bool Chance(int oneIn) { return Pick(static_cast<size_t>(oneIn)) == 0; }
  // Mostly small counts, sometimes up to max.
  int Count(int max) {
    // Count(1500) gives 1 to 12 three times out of four, else 1 to 1500. The result is never 0,
    // and for a max of 12 or less both branches give the same range.
    const int scale = Chance(4) ? max : std::min(max, 12);
    return 1 + static_cast<int>(Pick(static_cast<size_t>(scale)));
  }

  std::string Open(const char* name) {
    std::string tag = std::string("<") + name;
    // A third of the tags have no attributes, the others 1 to 6. Names are drawn with repetition,
    // so one tag can carry the same attribute twice.
    for (int i = Chance(3) ? 0 : Count(6); i > 0; --i) {
      tag += ' ';
      tag += kAttributes[Pick(std::size(kAttributes))];
      tag += "=\"";
      const std::string value = Chance(40) ? std::string(2000, '9') : kValues[Pick(std::size(kValues))];
      tag += value + "\"";
    }
    // One tag in twenty is written as self-closing whatever its element, and callers still add
    // content and an end tag after it.
    return tag + (Chance(20) ? "/>" : ">");
  }
  static std::string Close(const char* name) { return std::string("</") + name + ">"; }

  void Text(std::string& out) {
    static const char* const words[] = {"tune", "&amp;", "&nbsp;", "&#x10FFFF;", "\xC3\xA9t\xC3\xA9", "x.mid",
                                        "\t",   "\n",    "  ",     "&lt;b&gt;",  "\xE2\x80\x8B",      "a<b"};
    // One unbroken word of up to 20000 letters, which gives line breaking no place to break.
    if (Chance(15)) {
      out += std::string(static_cast<size_t>(Count(20000)), 'w');
      return;
    }
    for (int i = Count(40); i > 0; --i) {
      out += words[Pick(std::size(words))];
      out += ' ';
    }
  }

  void Table(std::string& out, int depth) {
    out += Open("table");
    if (Chance(4)) out += Open("caption") + "c" + Close("caption");
    const int rows = Count(1500);
    // Now and then one long row, which makes every row of the grid as long.
    const int longRow = Chance(3) ? static_cast<int>(Pick(static_cast<size_t>(rows))) : -1;
    // The limit is checked between rows only. A row begun just below it still gets all its cells,
    // up to 1200 of them, but by then Content adds nothing more to them.
    for (int r = 0; r < rows && out.size() < limit_; ++r) {
      out += Open("tr");
      for (int c = r == longRow ? Count(1200) : Count(4); c > 0; --c) {
        out += Open(Chance(5) ? "th" : "td");
        if (Chance(3))
          Content(out, depth + 1);
        else
          out += "x";
        // Closes with td even where th was opened, and half the time leaves the cell open.
        if (Chance(2)) out += Close("td");
      }
      if (Chance(2)) out += Close("tr");
    }
    // One table in five stays open, so what follows it lands inside the table.
    if (!Chance(5)) out += Close("table");
  }

  void List(std::string& out, int depth) {
    const char* list = Chance(2) ? "ul" : "ol";
    out += Open(list);
    // Items are never closed, so the next li or the end of the list has to end them.
    for (int i = Count(5000); i > 0 && out.size() < limit_; --i) {
      out += Open("li");
      if (Chance(8))
        Content(out, depth + 1);
      else
        out += "item";
    }
    out += Close(list);
  }

  // One piece of content: text, an element with content, a chain of one element nested many times,
  // or a piece repeated many times.
  void Content(std::string& out, int depth) {
    // Ends the recursion once the page is full: pending calls return without adding anything,
    // though end tags are still written on the way out.
    if (out.size() >= limit_) return;
    // Below depth 6 only text is left, which bounds the nesting of calls. Otherwise text and a
    // single element have two chances in eight each, the other four kinds one each.
    const size_t kind = depth > 6 ? 0 : Pick(8);
    switch (kind) {
      case 0:
      case 1:
        Text(out);
        return;
      case 2:
        Table(out, depth);
        return;
      case 3:
        List(out, depth);
        return;
      case 4: {
        const char* name = kElements[Pick(std::size(kElements))];
        // Up to 400 start tags of one element in a row, each with its own attributes. They are
        // then either all closed or all left open, so a page can be nested much deeper than depth
        // tells.
        const int times = Count(400);
        for (int i = 0; i < times; ++i) out += Open(name);
        Content(out, depth + 1);
        if (Chance(2)) {
          for (int i = 0; i < times; ++i) out += Close(name);
        }
        return;
      }
      case 5: {
        std::string piece;
        const size_t saved = limit_;
        // The piece starts as an empty string, so the size checks inside it need a small limit of
        // their own; under the page's limit one piece could grow as large as a page. The old limit
        // must be back before the loop below, which measures the page again.
        limit_ = 2000;
        Content(piece, depth + 1);
        limit_ = saved;
        // With 1000 bytes in out, a limit of 20000 and a piece of 2000, at most 10 copies go in
        // and out ends at 21000.
        for (int i = Count(4000); i > 0 && out.size() < limit_; --i) out += piece;
        return;
      }
      default: {
        const char* name = kElements[Pick(std::size(kElements))];
        out += Open(name);
        // The children are further pieces of any kind, one level deeper; one element in four is
        // then left open.
        for (int i = Count(5); i > 0; --i) Content(out, depth + 1);
        if (!Chance(4)) out += Close(name);
        return;
      }
    }
  }

  std::mt19937 rng_;
  // Set by Page before any content is made. At 0, Content would return at once.
  size_t limit_ = 0;
};

}  // namespace tw::testing
