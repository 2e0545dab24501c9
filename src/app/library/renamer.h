#pragma once
// The rule of the name dialog's OK: a name holding "&" is refused in place, a blank one leaves the
// dialog open, anything else is taken trimmed.
#include <string>

namespace tw {

// Replaces the typed name when it holds an ampersand.
inline constexpr const char* kAmpersandRefusal = "\"&\" not allowed!  Please retry...";

enum class RenamerOutcome {
  Refused,   // the text becomes kAmpersandRefusal, with a beep; the dialog stays open
  StayOpen,  // nothing typed (or only blanks), or the field never had the focus
  Accepted,  // name holds the trimmed text; the dialog closes
};

struct RenamerCheck {
  RenamerOutcome outcome = RenamerOutcome::StayOpen;
  std::string name;
};

// nameEntered: the name field has had the focus since the dialog was made.
RenamerCheck CheckRenamerName(const std::string& text, bool nameEntered);

}  // namespace tw
