// Plug-in folders hold whatever was put there: any bytes must read as "no information", never crash.
#include <cstring>

#include "share/plugininfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tw::ByteReader read = [&](uint64_t offset, size_t n, void* out) {
    if (offset > size || n > size - offset) return false;
    std::memcpy(out, data + offset, n);
    return true;
  };
  const tw::PluginInfo info = tw::ReadPluginInfo(read, size);
  tw::PluginVersionLines(info);
  return 0;
}
