#pragma once
// What the about box shows besides the picture and the product line: the product's home page, and a
// one-line promotion with its link. Settings of the build, given as compile definitions (for example
// -DTW_HOME_PAGE="https://..."), empty by default; an empty value hides its label.
#ifndef TW_HOME_PAGE
#define TW_HOME_PAGE ""
#endif
#ifndef TW_PROMOTION_TEXT
#define TW_PROMOTION_TEXT ""
#endif
#ifndef TW_PROMOTION_URL
#define TW_PROMOTION_URL ""
#endif

namespace tw::about {

inline constexpr const char* kVersion = "4.0.5";
inline constexpr const char* kHomePage = TW_HOME_PAGE;
inline constexpr const char* kPromotionText = TW_PROMOTION_TEXT;
inline constexpr const char* kPromotionUrl = TW_PROMOTION_URL;

}  // namespace tw::about
