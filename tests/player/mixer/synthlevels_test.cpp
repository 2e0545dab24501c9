// The file that keeps the synthesizer's levels between runs: what it holds, and what a damaged or
// foreign file gives.
#include "player/mixer/synthlevels.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace tw {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Pins the file byte for byte, including the short number forms 0.05 and 12, and then requires
// equal values on the way back.
TEST(SynthLevels, WrittenAndReadBack) {
  TempDir t;
  const std::string path = t.file(kSynthLevelsFileName);
  const SynthLevels levels{0.05, 12, -4.5};
  ASSERT_TRUE(SaveSynthLevels(path, levels));
  EXPECT_EQ(ReadBytes(path), "Tunewright synthesizer levels\nGain=0.05\nBassDb=12\nTrebleDb=-4.5\n");
  EXPECT_EQ(LoadSynthLevels(path), levels);
}

TEST(SynthLevels, WhatCannotBeReadKeepsTheDefaults) {
  TempDir t;
  const std::string path = t.file(kSynthLevelsFileName);
  // The case without a file has to stay first: the path is shared, and a null text writes nothing,
  // so later on it would read the file of the case before. Keys that are absent or unreadable keep
  // their defaults (gain 0.2, tones 0), while numbers out of range are clamped, such as a gain of
  // 10 to 0.8.
  const struct {
    const char* name;
    const char* text;  // null: no file
    SynthLevels expected;
  } cases[] = {
      {"no file", nullptr, {}},
      {"another file", "Gain=0.5\nBassDb=3\n", {}},
      {"one key", "Tunewright synthesizer levels\r\nBassDb=6\r\n", {0.2, 6, 0}},
      {"not numbers", "Tunewright synthesizer levels\nGain=loud\nBassDb=1,5\nTrebleDb=nan\n", {}},
      {"out of range", "Tunewright synthesizer levels\nGain=10\nBassDb=-40\nTrebleDb=99\n", {0.8, -12, 12}},
      {"cut short", "Tunewright synthesizer levels\nGain=0.1\nTreb", {0.1, 0, 0}},
  };
  for (const auto& c : cases) {
    if (c.text) WriteBytes(path, c.text);
    const SynthLevels read = LoadSynthLevels(path);
    // Comparing field by field names both the level and the case that failed.
    EXPECT_EQ(read.gain, c.expected.gain) << c.name;
    EXPECT_EQ(read.bassDb, c.expected.bassDb) << c.name;
    EXPECT_EQ(read.trebleDb, c.expected.trebleDb) << c.name;
  }
}

}  // namespace
}  // namespace tw
