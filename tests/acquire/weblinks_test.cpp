// Address completion, link tests, titles, page decoding, link extraction and the found list.
#include "acquire/weblinks.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(WebLinks, GoCompletesOnlyAddressesWithoutScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"www.midi.de", "http://www.midi.de"},
      {"  WwW.tunes.example ", "http://WwW.tunes.example"},
      {"midi.com", "http://midi.com"},
      {"music.NET/files", "http://music.NET/files"},
      {"x.com:8080", "http://x.com:8080"},
      {"host.edu", "http://host.edu"},
      {"a.gov", "http://a.gov"},
      {"tunes.org", "http://tunes.org"},
      {"http://www.x.gov", "http://www.x.gov"},
      {"https://www.x.com", "https://www.x.com"},
      {"HTTPS://midi.org/a", "HTTPS://midi.org/a"},
      {"ftp://files.com/a.mid", "ftp://files.com/a.mid"},
      {"see http:here.com", "see http:here.com"},
      {"myserver", "myserver"},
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
  const std::string latin = "caf\xE9";
  EXPECT_EQ(DecodePageText(latin, "text/html; charset=ISO-8859-1"), "caf\xC3\xA9");
  EXPECT_EQ(DecodePageText("<meta charset=\"windows-1252\">" + latin, "text/html"),
            "<meta charset=\"windows-1252\">caf\xC3\xA9");
  EXPECT_EQ(DecodePageText(latin, "text/html"), "caf\xC3\xA9");  // not UTF-8: read as Windows-1252
  EXPECT_EQ(DecodePageText("caf\xC3\xA9", "text/html"), "caf\xC3\xA9");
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

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(WebLinks, PagesNestedTooDeeplyAreRefusedBeforeTheyAreParsed) {
  const std::string link = "<a href='x.mid'>x</a>";
  struct Case {
    std::string page;
    bool refused;
  };
  const Case cases[] = {
      {Repeat("<div>", 100000) + link + Repeat("</div>", 100000), true},
      {Repeat("<table><tr><td>", 20000) + link + Repeat("</td></tr></table>", 20000), true},
      {Repeat("<div/>", 100000) + link, true},  // no self-closing divs in HTML
      {Repeat("<font>", 5000) + link, true},
      {Repeat("<div>", 900) + link + Repeat("</div>", 900), false},
      {Repeat("<p>x<li>y<br><td>z<img src=a.gif>", 20000) + link, false},
      {"<svg>" + Repeat("<path d='M0 0'/>", 5000) + "</svg>" + link, false},
      {"<script>" + Repeat("<div>", 5000) + "</SCRIPT><!--" + Repeat("<div>", 5000) + "-->" + link, false},
      {Repeat("</div>", 5000) + Repeat("<div>", 900) + link, false},
      // Within the depth, but every one of many tags deep down.
      {Repeat("<div>", 900) + Repeat("<br>", 100000) + link, true},
  };
  for (const Case& c : cases) {
    const std::string head = c.page.substr(0, 40);
    EXPECT_EQ(!PageShapeProblem(c.page).empty(), c.refused) << head;
    if (c.refused) {
      EXPECT_THROW(ExtractPageLinks(c.page, "http://h/"), PageRefused) << head;
    } else {
      EXPECT_EQ(ExtractPageLinks(c.page, "http://h/"), std::vector<std::string>{"http://h/x.mid"}) << head;
    }
  }
}

TEST(WebLinks, FoundListTakesEachMidiLinkOnceUntilTrashed) {
  FoundLinks found;
  const std::vector<std::string> page = {"http://h/a.mid", "http://h/A.MID", "http://h/p.html",
                                         "http://h/b.zip", "http://h/q.mid?x", "http://h/a.mid"};
  EXPECT_EQ(found.Harvest(page), (std::vector<std::string>{"http://h/a.mid", "http://h/b.zip"}));
  EXPECT_TRUE(found.Harvest(page).empty());  // the same page again lists nothing new
  found.Forget("HTTP://H/A.MID");
  EXPECT_EQ(found.Harvest(page), std::vector<std::string>{"http://h/a.mid"});
}

}  // namespace
}  // namespace tw
