#pragma once
// What the web window learns from addresses and pages: the address box's completion, which links
// name MIDI files or ZIP archives, their titles and types, a page's text and its links, and the list
// of links found so far (each listed once, whatever its letter case).
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The address Go loads for what was typed: "http://" is put in front of "www." names and of names
// that hold .com, .net, .org, .edu or .gov, unless the text already names a scheme.
std::string CompleteTypedAddress(std::string_view typed);

// A link whose last four characters are ".mid" or ".zip" (any case); a query, fragment or closing
// slash after the name keeps it out.
bool IsMidiOrZipLink(std::string_view link);
// The last three characters ("MID" or "ZIP" for an upper-cased harvested link).
std::string LinkTypeText(std::string_view link);
// The file name of the link without its extension, percent-escapes decoded; the last path segment
// when that name is empty ("http://h/.mid"), the whole link when it has no extension.
std::string TitleFromLink(std::string_view link);
// Text taken from an address with its percent-escapes decoded, as the titles of links are: the bytes
// read as UTF-8 when they are, else as Windows-1252. A "%" without two hex digits stays.
std::string DecodeUrlText(std::string_view text);

// A page body as UTF-8: the charset declared by the Content-Type header or a <meta> of the page when
// it is UTF-8, Windows-1252, ISO-8859-1 or US-ASCII; else UTF-8 when the bytes are valid UTF-8,
// Windows-1252 otherwise.
std::string DecodePageText(std::string_view body, std::string_view contentType);
// The charset parameter of a Content-Type value, lower-cased; empty when none.
std::string CharsetOf(std::string_view contentType);

// A page the program does not take apart: nested too deeply, or with too much work for the parser.
class PageRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How deep a page's elements may nest, and how much parsing work (each tag weighed by the depth it
// stands at) it may ask for. Ordinary pages stay far below both.
inline constexpr int kMaxPageDepth = 1000;
inline constexpr uint64_t kMaxPageWork = uint64_t{64} * 1024 * 1024;
// Empty for a page within both limits, else the message that refuses it. A quick scan of the tags:
// comments and the text of scripts and styles are skipped; void elements and those a sibling
// closes by itself (p, li, td, ...) do not count.
std::string PageShapeProblem(std::string_view html);

// The href of every <a> and <area> of the page, in document order, made absolute against the first
// <base href> (itself resolved against pageUrl) or pageUrl, percent-encoded. Links that are not http
// or https addresses are left out. Throws PageRefused for a page PageShapeProblem refuses.
std::vector<std::string> ExtractPageLinks(std::string_view html, std::string_view pageUrl);

// Every link put into the found list during the window's life, less the trashed ones; a link is
// known whatever its letter case.
class FoundLinks {
 public:
  // The MIDI and ZIP links of pageLinks not seen before, in page order; they become seen.
  std::vector<std::string> Harvest(const std::vector<std::string>& pageLinks);
  // A trashed found row: its link may be listed again.
  void Forget(std::string_view link);
  bool Seen(std::string_view link) const;

 private:
  struct Less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::set<std::string, Less> seen_;
};

}  // namespace tw
