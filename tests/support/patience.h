#pragma once
// How long a test waits for something that should happen before it calls it a hang. Such a wait
// only guards against a hang, so it is long; and the sanitizer build, slow to begin with, runs on
// machines that are busy with other work: TW_TEST_PATIENCE, which the build gives every test,
// multiplies each of these waits.
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tw::testing {

inline int PatienceFactor() {
  static const int factor = [] {
    const char* v = std::getenv("TW_TEST_PATIENCE");
    const int n = v ? std::atoi(v) : 1;
    return n >= 1 && n <= 100 ? n : 1;
  }();
  return factor;
}

// The wait for something that takes ms on an idle machine in the normal build, scaled.
inline int Patience(int ms) {
  return ms * PatienceFactor();
}

// Polls done every few milliseconds until it holds (true) or the scaled timeout has passed (false).
template <class Done>
bool WaitUntil(Done&& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience(timeoutMs));
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tw::testing
