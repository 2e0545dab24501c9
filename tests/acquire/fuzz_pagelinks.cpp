// Web pages come from any server: any bytes must decode and give links without a crash, and every
// link given is an absolute web address; a page the parser would work on too long is refused, and
// the viewer is given well-formed HTML, nested no deeper than it lays out quickly, of which the
// viewer's document is made and laid out with no more table cells than it lays out quickly. Each
// input has a time limit that only a hang exceeds.
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquire/ui/pagedocument.h"
#include "acquire/weblinks.h"
#include "platform/net/httpclient.h"
#include "platform/text.h"
#include "document_grid.h"
#include "runaway_guard.h"

namespace {

// The depth of HTML whose every element is closed by its own end tag, void ones aside; -1 when an
// end tag closes another element.
int DepthOf(const std::string& html) {
  static const std::vector<std::string> voids{"br", "img", "hr", "input", "col", "area", "base", "link",
                                              "meta", "wbr", "embed", "param", "source", "track", "keygen",
                                              "basefont", "bgsound", "frame", "image"};
  std::vector<std::string> open;
  int depth = 0;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const bool closing = html[at + 1] == '/';
    const size_t from = at + (closing ? 2 : 1);
    const std::string name = html.substr(from, html.find_first_of(" >", from) - from);
    if (closing) {
      if (open.empty() || open.back() != name) return -1;
      open.pop_back();
    } else if (std::find(voids.begin(), voids.end(), name) == voids.end()) {
      open.push_back(name);
      depth = std::max(depth, static_cast<int>(open.size()));
    }
  }
  return open.empty() ? depth : -1;
}

// The document as the viewer makes it, laid out at the width of a window.
void LayOut(const tw::PageView& view) {
  static int argc = 1;
  static char name[] = "fuzz_pagelinks";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);  // lives as long as the process
  }
  const std::unique_ptr<QTextDocument> document =
      tw::MakePageDocument(QString::fromStdString(view.html), {}, QGuiApplication::font());
  document->setTextWidth(800);
  document->documentLayout()->documentSize();
  if (tw::testing::GridCells(document->rootFrame()) > static_cast<size_t>(tw::kMaxShownCells)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::RunawayGuard guard;
  guard.Arm("an input of " + std::to_string(size) + " bytes", 60000, size_t{1} << 30);
  struct Disarm {
    ~Disarm() { guard.Disarm(); }
  } disarm;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string text = tw::DecodePageText(body, "text/html");
  if (!tw::IsValidUtf8(text)) std::abort();
  if (!tw::PageShapeProblem(text).empty()) {
    // A refused page is refused with its message, never parsed.
    try {
      tw::ExtractPageLinks(text, "http://h.example/");
    } catch (const tw::PageRefused&) {
      return 0;
    }
    std::abort();
  }
  const tw::PageView view = tw::ReadPage(text, "http://h.example/dir/page.html");
  const int depth = DepthOf(view.html);
  if (depth < 0 || depth > tw::kMaxShownDepth || !tw::IsValidUtf8(view.html)) std::abort();
  LayOut(view);
  for (const std::string& link : view.links) {
    if (!tw::IsHttpUrl(link)) std::abort();
    tw::TitleFromLink(link);
  }
  tw::FoundLinks found;
  found.Harvest(tw::ExtractPageLinks(text, "https://h.example/"));
  return 0;
}
