/*
 * Checks which source the effects listen to and how the two sources start, stop and report errors.
 * The synthesizer source opens and closes a tap it shares with the feeder; the capture source
 * needs a device.
 */
#include "player/mixer/effectsource.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(EffectSource, TheSynthesizersOwnOutputUnlessExternalOrChosen) {
  EXPECT_EQ(ChooseEffectSource(true, false), EffectSourceKind::Synthesizer);
  EXPECT_EQ(ChooseEffectSource(false, false), EffectSourceKind::Capture);
  EXPECT_EQ(ChooseEffectSource(true, true), EffectSourceKind::Capture);
  EXPECT_EQ(ChooseEffectSource(false, true), EffectSourceKind::Capture);
}

TEST(EffectSource, SynthesizerTapPassesFramesOnlyWhileStarted) {
  auto tap = std::make_shared<TAudioTap>();
  auto feed = TAudioTap::Feeder(tap);
  TSynthSource source(tap);
  const float l[2] = {0.5f, 0.25f}, r[2] = {-0.5f, -0.25f};
  feed(l, r, 2);
  std::string error;
  ASSERT_TRUE(source.Start(&error));
  EXPECT_FALSE(source.Records());
  feed(l, r, 2);
  std::vector<float> got;
  // The block fed before Start has the same samples, so the count of 2 instead of 4 shows that it
  // was dropped.
  EXPECT_EQ(source.Tap().Take(got), 2);
  EXPECT_EQ(got, (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f}));
  ASSERT_TRUE(source.Stop(&error));
  feed(l, r, 2);
  EXPECT_EQ(source.Tap().Take(got), 0);
}

TEST(EffectSource, AMissingCaptureDeviceFailsWithItsName) {
  TCaptureSource source("tw_no_such_capture_device");
  std::string error;
  EXPECT_FALSE(source.Start(&error));
  EXPECT_FALSE(source.Running());
  EXPECT_NE(error.find("\"tw_no_such_capture_device\""), std::string::npos) << error;
  EXPECT_TRUE(source.Records());
  // Stopping after a failed Start counts as success, so callers can clean up without checking
  // first.
  EXPECT_TRUE(source.Stop(&error));
}

}  // namespace
}  // namespace tw
