#pragma once
// What the web window learns from addresses and pages: the address box's completion, which links
// name MIDI files or ZIP archives, their titles and types, a page's text and its links, and the list
// of links found so far (each listed once, whatever its letter case).
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/webpage.h"

namespace tw {

// The address Go loads for what was typed: "http://" is put in front of it unless the text already
// names a scheme ("https://...", "ftp://...", "mailto:..."); a host with a port is no scheme.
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

// The href of every <a> and <area> of the page, in document order, made absolute against the first
// <base href> (itself resolved against pageUrl) or pageUrl, percent-encoded. Links that are not http
// or https addresses are left out. Throws PageRefused as ReadPage does.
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
