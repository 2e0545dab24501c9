/*
 * Checks for an ampersand before it looks at nameEntered, so "a&b" is Refused even when the field
 * never had the focus.
 */
#include "app/library/renamer.h"

#include "platform/text.h"

namespace tw {

RenamerCheck CheckRenamerName(const std::string& text, bool nameEntered) {
  RenamerCheck check;
  if (text.find('&') != std::string::npos) {
    check.outcome = RenamerOutcome::Refused;
    return check;
  }
  if (!nameEntered) return check;
  check.name = Trim(text);
  if (!check.name.empty()) check.outcome = RenamerOutcome::Accepted;
  return check;
}

}  // namespace tw
