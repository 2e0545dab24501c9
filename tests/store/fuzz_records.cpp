// Any bytes as each of the record files: decoding never reads past a record, and what the encoder
// writes is a fixed point (written, read and written again gives the same bytes).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "store/recordfile.h"

namespace {

template <typename T>
void RoundTrip(std::string_view bytes) {
  const std::string written = tw::SerializeRecords(tw::ParseRecords<T>(bytes));
  if (tw::SerializeRecords(tw::ParseRecords<T>(written)) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RoundTrip<tw::TTuneRec>(bytes);
  RoundTrip<tw::TCatRec>(bytes);
  RoundTrip<tw::TAlbRec>(bytes);
  RoundTrip<tw::TPerfRec>(bytes);
  return 0;
}
