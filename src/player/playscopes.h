#pragma once
// Small scope helpers of the player's commands.
#include "player/playcontroller.h"

namespace tw::playscopes {

// Runs a step whose failure must not stop the ones after it.
template <typename F>
void Swallow(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

// Sets a flag for the life of the scope and clears it on every way out.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// The hourglass cursor for the life of the scope.
class Hourglass {
 public:
  explicit Hourglass(IPlayerView& view) : view_(view) { view_.Hourglass(true); }
  ~Hourglass() { view_.Hourglass(false); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;

 private:
  IPlayerView& view_;
};

}  // namespace tw::playscopes
