#include "platform/sequencer/silencewatch.h"

#include <cmath>

namespace tw {

bool Audible(const float* left, const float* right, int frames) {
  constexpr float kFloor = 0.5f / 32767.0f;  // rounds to 0 in 16-bit PCM
  for (int i = 0; i < frames; ++i) {
    if (std::fabs(left[i]) >= kFloor || std::fabs(right[i]) >= kFloor) return true;
  }
  return false;
}

}  // namespace tw
