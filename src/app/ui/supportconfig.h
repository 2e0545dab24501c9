#pragma once
// Where the support offers point. Configuration of this build, not of the user.
namespace tw::support {

inline constexpr const char* kWebPage = "https://tunewright.example.org/support";
inline constexpr const char* kEmail = "support@tunewright.example.org";
inline constexpr const char* kPhoneUS = "1-800-555-0134";
inline constexpr const char* kPhoneWorld = "+1-555-0134";

}  // namespace tw::support
