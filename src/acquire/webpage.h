#pragma once
// A web page as the web window takes it apart. Any server can send a page built to make a parser or a
// text viewer work for minutes, so each step is bounded: a quick scan estimates the parser's work
// before it starts, the parse itself has a memory limit and stops when its load is stopped, and the
// viewer is given HTML made from the parsed tree through an allow-list of elements, with no attribute
// but a link's href, and only as much of it as it lays out quickly: a larger or deeper page is shown
// as its text and links.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A page the program does not take apart: too large, or with too much work for the parser.
class PageRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest page parsed, the parser's work a page may ask for (each tag, and each character inside
// a formatting element, weighed by the depth it stands at) and the memory its tree may take.
// Ordinary pages stay far below all three.
inline constexpr size_t kMaxParsedPageBytes = size_t{4} * 1024 * 1024;
inline constexpr uint64_t kMaxPageWork = uint64_t{64} * 1024 * 1024;
inline constexpr size_t kMaxParseMemory = size_t{256} * 1024 * 1024;

// Empty for a page the parser may take, else the message that refuses it. A scan of the tags that
// follows the parser where it matters for the depth: end tags with nothing to close are ignored,
// elements a sibling or a block closes by itself are closed, SVG and MathML are left where HTML
// breaks out of them, and formatting elements closed by a block come back at the next text.
std::string PageShapeProblem(std::string_view html);

// What the viewer shows of a page as it is: nested no deeper, with no more elements, table cells,
// tables inside tables and characters of text than it lays out quickly. The cells of a table are
// those of its grid, its rows by its longest row, as the viewer lays them out.
inline constexpr int kMaxShownDepth = 256;
inline constexpr int kMaxShownElements = 5000;
inline constexpr int kMaxShownCells = 2000;
inline constexpr int kMaxShownTableNesting = 2;
inline constexpr size_t kMaxShownText = size_t{128} * 1024;

struct PageView {
  // The href of every <a> and <area>, in document order, made absolute against the first <base
  // href> (itself resolved against the page's address) or that address; http and https only.
  std::vector<std::string> links;
  // The HTML for the viewer, made from the parsed tree: the page's elements through the allow-list
  // (shownhtml.h), or, for a page beyond the limits above, its text and links (simplified).
  std::string html;
  bool simplified = false;
};

// Throws PageRefused for a page PageShapeProblem refuses or one larger than kMaxParsedPageBytes, when
// the tree would take more than kMaxParseMemory, and when *stop becomes true during the parse.
PageView ReadPage(std::string_view html, std::string_view pageUrl, const std::atomic<bool>* stop = nullptr);

// A plain text page as the viewer is given it: its first kMaxShownText bytes, long words broken.
std::string ShownPlainText(std::string_view text);

}  // namespace tw
