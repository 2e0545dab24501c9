/*
 * Appends wording in one pass, so text quoted earlier is never rescanned; a trailing backslash
 * stays.
 */
#include "app/msgtext.h"

namespace tw {

MsgText& MsgText::own(std::string_view wording) {
  for (size_t i = 0; i < wording.size(); ++i) {
    if (wording[i] == '\\' && i + 1 < wording.size() && wording[i + 1] == 'n') {
      text_ += '\n';
      ++i;
    } else {
      text_ += wording[i];
    }
  }
  return *this;
}

}  // namespace tw
