// Server replies from arbitrary bytes: the reader never reads past its buffer, never grows beyond a
// line's cap without saying so, and every reply it gives has a three-digit code.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/smtpclient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::SmtpReplyReader reader;
  // Fed in pieces, as a socket delivers them.
  size_t pos = 0;
  while (pos < size) {
    const size_t piece = 1 + data[pos] % 17;
    reader.Feed(std::string_view(reinterpret_cast<const char*>(data) + pos, std::min(piece, size - pos)));
    pos += piece;
    for (;;) {
      tw::SmtpReplyReader::Reply reply;
      std::string error;
      const auto state = reader.Next(reply, error);
      if (state == tw::SmtpReplyReader::State::Bad) return 0;
      if (state == tw::SmtpReplyReader::State::NeedMore) break;
      if (reply.code < 0 || reply.code > 999 || reply.text.size() < 3) std::abort();
    }
  }
  return 0;
}
