// Address completion, link tests, titles, page decoding, link extraction and the found list.
#include "acquire/weblinks.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Every address without a scheme is a web address, as in a browser; one that names its scheme is
// taken as typed, so that the viewer can refuse it for what it is.
TEST(WebLinks, GoPutsHttpInFrontOfEveryAddressWithoutScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"www.midi.de", "http://www.midi.de"},
      {"  WwW.tunes.example ", "http://WwW.tunes.example"},
      {"midi.com", "http://midi.com"},
      {"music.NET/files", "http://music.NET/files"},
      {"x.com:8080", "http://x.com:8080"},
      {"127.0.0.1:8640/index.html", "http://127.0.0.1:8640/index.html"},
      {"example.de/songs", "http://example.de/songs"},
      {"localhost:8080", "http://localhost:8080"},
      {"tunes.example:81?q=a:b", "http://tunes.example:81?q=a:b"},
      {"myserver", "http://myserver"},
      {"[::1]:8080/a.html", "http://[::1]:8080/a.html"},
      {"http://www.x.gov", "http://www.x.gov"},
      {"https://www.x.com", "https://www.x.com"},
      {"HTTPS://midi.org/a", "HTTPS://midi.org/a"},
      {"http:here.com", "http:here.com"},
      {"ftp://files.com/a.mid", "ftp://files.com/a.mid"},
      {"file:///etc/hostname", "file:///etc/hostname"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"", ""},
  };
  for (const auto& [typed, expected] : cases) EXPECT_EQ(CompleteTypedAddress(typed), expected) << typed;
}

TEST(WebLinks, LinkTestsTypesAndTitles) {
  struct Case {
    const char* link;
    bool midiOrZip;
    const char* title;
  };
  // The link test looks at the very end of the trimmed text, so q.mid?x=1 and d.mid/ fail it,
  // though their titles are still found. Escapes that form valid UTF-8 are read as such, as in
  // %C3%A9; a lone %E9 is not valid and is read as Windows-1252. A name that is only .mid keeps
  // its extension, since the title would otherwise be empty.
  const Case cases[] = {
      {"http://h/a/My_Song.mid", true, "My_Song"},
      {"http://h/a/LOUD.MID", true, "LOUD"},
      {" http://h/pack.Zip ", true, "pack"},
      {"http://h/a%20b%C3%A9.mid", true, "a b\xC3\xA9"},
      {"http://h/%E9t%E9.mid", true, "\xC3\xA9t\xC3\xA9"},  // Windows-1252 escapes
      {"http://h/.mid", true, ".mid"},
      {"http://h/q.mid?x=1", false, "q"},
      {"http://h/d.mid/", false, "d"},
      {"http://h/f.mid#top", false, "f"},
      {"c:\\tunes\\old.mid", true, "old"},
      {"song", false, "song"},
      {".mid", true, ".mid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMidiOrZipLink(c.link), c.midiOrZip) << c.link;
    EXPECT_EQ(TitleFromLink(c.link), c.title) << c.link;
  }
  EXPECT_EQ(LinkTypeText("HTTP://H/A.MID"), "MID");
  EXPECT_EQ(LinkTypeText("HTTP://H/A.ZIP"), "ZIP");
}

TEST(WebLinks, PageTextFollowsTheDeclaredCharsetElseTheBytes) {
  // The single byte E9 is é in Latin-1 but is not valid UTF-8 on its own, so each result shows
  // which decoding was chosen.
  const std::string latin = "caf\xE9";
  EXPECT_EQ(DecodePageText(latin, "text/html; charset=ISO-8859-1"), "caf\xC3\xA9");
  // The header names no charset here, so the one in the page's meta tag decides.
  EXPECT_EQ(DecodePageText("<meta charset=\"windows-1252\">" + latin, "text/html"),
            "<meta charset=\"windows-1252\">caf\xC3\xA9");
  EXPECT_EQ(DecodePageText(latin, "text/html"), "caf\xC3\xA9");  // not UTF-8: read as Windows-1252
  EXPECT_EQ(DecodePageText("caf\xC3\xA9", "text/html"), "caf\xC3\xA9");
  // The declared koi8-r is not applied: the bytes are valid UTF-8 and come back unchanged.
  EXPECT_EQ(DecodePageText("caf\xC3\xA9", "text/html; charset=koi8-r"), "caf\xC3\xA9");
  EXPECT_EQ(CharsetOf("text/html; Charset=\"UTF-8\""), "utf-8");
}

TEST(WebLinks, ExtractionMakesLinksAbsoluteAgainstBaseAndDropsOtherSchemes) {
  const std::string page = R"html(<html><head><base href="/sub/dir/"></head><body>
    <a href="a.mid">a</a> <a href="/top.MID">top</a> <a href="../up.zip">up</a>
    <a href="//other.example/x.mid">other host</a> <a href="my song.mid">blank</a>
    <map><area href="area.mid"></map> <a>no href</a>
    <a href="mailto:x@y.z">mail</a> <a href="file:///x.sh#mailto:">local</a>
    <a href="javascript:alert(1)">js</a> <a href="https://s.example/b.mid">tls</a>
    </body></html>)html";
  const std::vector<std::string> expected = {
      "http://h.example/sub/dir/a.mid",   "http://h.example/top.MID",
      "http://h.example/sub/up.zip",      "http://other.example/x.mid",
      "http://h.example/sub/dir/my%20song.mid", "http://h.example/sub/dir/area.mid",
      "https://s.example/b.mid",
  };
  EXPECT_EQ(ExtractPageLinks(page, "http://h.example/pages/p.html"), expected);
  // Without a base, the page's own address; a page that is not on the web gives no relative links.
  EXPECT_EQ(ExtractPageLinks(R"(<a href="x.mid">)", "http://h/p/q.html"),
            std::vector<std::string>{"http://h/p/x.mid"});
  EXPECT_TRUE(ExtractPageLinks(R"(<a href="x.mid">)", "file:///home/u/TWHome.htm").empty());
}

TEST(WebLinks, FoundListTakesEachMidiLinkOnceUntilTrashed) {
  FoundLinks found;
  const std::vector<std::string> page = {"http://h/a.mid", "http://h/A.MID", "http://h/p.html",
                                         "http://h/b.zip", "http://h/q.mid?x", "http://h/a.mid"};
  // A.MID equals a.mid when case is ignored, p.html and q.mid?x are not MIDI or zip links, and the
  // last entry repeats the first, so two of six remain.
  EXPECT_EQ(found.Harvest(page), (std::vector<std::string>{"http://h/a.mid", "http://h/b.zip"}));
  EXPECT_TRUE(found.Harvest(page).empty());  // the same page again lists nothing new
  // Forget ignores case too. Only a.mid returns afterwards, because b.zip is still remembered.
  found.Forget("HTTP://H/A.MID");
  EXPECT_EQ(found.Harvest(page), std::vector<std::string>{"http://h/a.mid"});
}

}  // namespace
}  // namespace tw
