// The message-bus frame decoder on any bytes a peer may send: it never reads past the input, and a
// frame it accepts encodes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/msgbus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tw::BusMessage msg;
  size_t used = 0;
  if (tw::DecodeBusMessage(bytes, msg, used) == tw::DecodeStatus::Complete) {
    std::string again;
    if (!tw::EncodeBusMessage(msg, again) || again != bytes.substr(0, used)) std::abort();
  }
  return 0;
}
