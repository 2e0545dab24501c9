#pragma once
// Where the support offers point. Settings of the build, not of the user, given as compile
// definitions (CMake cache variables of the same names), empty by default; an empty value hides its
// menu item, and without a web page no failure offers support.
#ifndef TW_SUPPORT_WEB
#define TW_SUPPORT_WEB ""
#endif
#ifndef TW_SUPPORT_EMAIL
#define TW_SUPPORT_EMAIL ""
#endif
#ifndef TW_SUPPORT_PHONE_US
#define TW_SUPPORT_PHONE_US ""
#endif
#ifndef TW_SUPPORT_PHONE_WORLD
#define TW_SUPPORT_PHONE_WORLD ""
#endif

namespace tw::support {

inline constexpr const char* kWebPage = TW_SUPPORT_WEB;
inline constexpr const char* kEmail = TW_SUPPORT_EMAIL;
inline constexpr const char* kPhoneUS = TW_SUPPORT_PHONE_US;
inline constexpr const char* kPhoneWorld = TW_SUPPORT_PHONE_WORLD;

}  // namespace tw::support
