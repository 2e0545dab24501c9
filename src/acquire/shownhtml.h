#pragma once
// What the viewer is given of a parsed page. Its HTML is made from an allow-list: a fixed set of
// elements that the viewer lays out in a time that grows with the page, and of attributes only the
// href of a link. Nothing the page wrote sizes, spans, places or styles what the viewer lays out
// (a cell spanning 65,535 columns is a cell), whatever the attribute is called.
#include <gumbo.h>

#include <string>
#include <vector>

namespace tw {

struct ShownTree {
  std::string base;  // the first <base href>, as written
  bool baseSet = false;
  std::vector<std::string> hrefs;  // of every <a> and <area>, as written, in document order
  // The page's shown elements, well formed; or, for a page beyond the viewer's limits (webpage.h),
  // its text and links.
  std::string html;
  bool simplified = false;
};

ShownTree ShowTree(const GumboNode* root);

}  // namespace tw
