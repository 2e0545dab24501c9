// When the synthesizer's output may rest: decided on the clock given with each block, so the cases
// below give the clock themselves.
#include "platform/sequencer/silencewatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

struct Step {
  int64_t atMs;
  bool sounding;
  bool rests;
};

TEST(SilenceWatch, RestsOnlyAfterTheQuietTimeWithoutSound) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"silence from the start rests after the quiet time",
       {{0, false, false}, {2999, false, false}, {3000, false, true}, {9000, false, true}}},
      {"a sound counts the quiet time anew",
       {{0, false, false}, {2500, true, false}, {5000, false, false}, {5499, false, false}, {5500, false, true}}},
      {"sound keeps it going however long",
       {{0, true, false}, {60000, true, false}, {62999, false, false}, {63000, false, true}}},
      {"a rested output that sounds again goes on", {{0, false, false}, {3000, false, true}, {3012, true, false}}},
  };
  for (const auto& c : cases) {
    SilenceWatch watch(3'000'000);
    for (const Step& s : c.steps) {
      EXPECT_EQ(watch.Block(s.atMs * 1000, s.sounding), s.rests) << c.name << " at " << s.atMs << " ms";
    }
  }
}

TEST(SilenceWatch, AWakeGivesTheOutputTheQuietTimeAgain) {
  SilenceWatch watch(3'000'000);
  EXPECT_FALSE(watch.Block(0, true));
  EXPECT_TRUE(watch.Block(3'000'000, false));
  // Woken for a play that has not started yet: the blocks before its first note do not end it.
  watch.Wake();
  EXPECT_FALSE(watch.Block(3'011'000, false));
  EXPECT_FALSE(watch.Block(6'010'000, false));
  EXPECT_TRUE(watch.Block(6'011'000, false));
}

TEST(SilenceWatch, AudibleIsWhatA16BitOutputWouldWrite) {
  std::vector<float> left(64, 0.0f), right(64, 0.0f);
  EXPECT_FALSE(Audible(left.data(), right.data(), 64));
  right[63] = 0.4f / 32767.0f;  // written as 0
  EXPECT_FALSE(Audible(left.data(), right.data(), 64));
  right[63] = -1.0f / 32767.0f;
  EXPECT_TRUE(Audible(left.data(), right.data(), 64));
}

}  // namespace
}  // namespace tw
