// Web pages come from any server: any bytes must decode and give links without a crash, and every
// link given is an absolute web address; a page nested too deeply is refused.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "acquire/weblinks.h"
#include "platform/net/httpclient.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
  for (const std::string& link : tw::ExtractPageLinks(text, "http://h.example/dir/page.html")) {
    if (!tw::IsHttpUrl(link)) std::abort();
    tw::TitleFromLink(link);
  }
  tw::FoundLinks found;
  found.Harvest(tw::ExtractPageLinks(text, "https://h.example/"));
  return 0;
}
