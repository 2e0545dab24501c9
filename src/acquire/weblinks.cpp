// Address completion, link tests and titles, page decoding and the list of links found.
#include "acquire/weblinks.h"

#include <algorithm>
#include <cctype>

#include "platform/net/httpclient.h"
#include "platform/text.h"

namespace tw {

namespace {

// The size test comes first because the subtraction is unsigned: for a text shorter than end it
// would wrap round and substr would throw.
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes become raw bytes first and the character set is settled at the end, since one UTF-8
// character may be spread over several escapes, as in "%C3%A9".
std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so the "%4" that ends "a%4" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        // With the loop's own step this passes the whole escape, so decoding happens once: "%2541"
        // gives "%41", not "A".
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
  // Windows-1252 has the same printable characters as ISO-8859-1 and ASCII, so one decoder serves
  // all these names.
  if (n == "windows-1252" || n == "cp1252" || n == "iso-8859-1" || n == "latin1" || n == "us-ascii" ||
      n == "ascii" || n == "iso8859-1")
    return "windows-1252";
  return {};
}

// The charset a <meta> near the start of the page declares.
std::string MetaCharset(std::string_view body) {
  // Lower-casing the copy makes the searches below ignore letter case; a declaration beyond the
  // first 4096 bytes is not seen.
  const std::string head = AsciiLowerCopy(body.substr(0, std::min<size_t>(body.size(), 4096)));
  for (size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
    const size_t end = head.find('>', at);
    const std::string_view tag = std::string_view(head).substr(at, end == std::string::npos ? end : end - at);
    // The word may stand anywhere in the tag, so both charset="utf-8" and content="text/html;
    // charset=utf-8" give "utf-8". The first tag that has it decides, even when KnownCharset then
    // rejects its value.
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

}  // namespace

std::string CompleteTypedAddress(std::string_view typed) {
  const std::string s = Trim(typed);
  // An address that names its scheme is taken as typed, also one the window does not show ("ftp:",
  // "mailto:"): a second scheme in front would only hide why it is refused. "host:8080/x" names a
  // port, not a scheme.
  if (s.empty() || s.find("://") != std::string::npos || AsciiUpperCopy(s).find("HTTP:") != std::string::npos)
    return s;
  if (const size_t colon = s.find(':'); colon != std::string::npos) {
    const std::string_view head = std::string_view(s).substr(0, colon);
    const bool schemeLike = !head.empty() && std::isalpha(static_cast<unsigned char>(head[0])) &&
                            std::all_of(head.begin(), head.end(), [](char c) {
                              return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                            });
    const std::string_view rest = std::string_view(s).substr(colon + 1);
    // When only digits follow the colon the search finds nothing, and min turns that into the
    // length of rest.
    const size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    const bool port = digits > 0 && (digits == rest.size() || std::string_view("/?#").find(rest[digits]) != std::string_view::npos);
    if (schemeLike && !port) return s;
  }
  // Everything else is a web address without its scheme, as browsers take it.
  return "http://" + s;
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

// A value such as text/html; Charset="UTF-8"; x=1 gives utf-8: it is cut at the next semicolon,
// then trimmed and stripped of quotes.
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

// The header outranks the page's own declaration, which is read only when the header names no
// charset KnownCharset accepts.
std::string DecodePageText(std::string_view body, std::string_view contentType) {
  std::string charset = KnownCharset(CharsetOf(contentType));
  if (charset.empty()) charset = KnownCharset(MetaCharset(body));
  if (charset == "windows-1252") return Cp1252ToUtf8(body);
  // A declared UTF-8 is still checked here, so a body with invalid bytes is read as Windows-1252
  // instead.
  if (IsValidUtf8(body)) return std::string(body);
  return Cp1252ToUtf8(body);
}

// This runs the whole of ReadPage, with its refusals, and drops the rest of the view.
std::vector<std::string> ExtractPageLinks(std::string_view html, std::string_view pageUrl) {
  return ReadPage(html, pageUrl).links;
}

bool FoundLinks::Less::operator()(std::string_view a, std::string_view b) const {
  return CompareIgnoreAsciiCase(a, b) < 0;
}

std::vector<std::string> FoundLinks::Harvest(const std::vector<std::string>& pageLinks) {
  std::vector<std::string> fresh;
  for (const std::string& link : pageLinks) {
    // The link test comes before the insert, so other links never enter seen_. Of "a.mid" and
    // "A.MID" on one page only the first is returned, in its own spelling.
    if (IsMidiOrZipLink(link) && seen_.insert(link).second) fresh.push_back(link);
  }
  return fresh;
}

void FoundLinks::Forget(std::string_view link) {
  // The transparent Less lets find take a string_view without building a string; the erase then
  // goes by iterator.
  if (auto it = seen_.find(link); it != seen_.end()) seen_.erase(it);
}

bool FoundLinks::Seen(std::string_view link) const { return seen_.find(link) != seen_.end(); }

}  // namespace tw
