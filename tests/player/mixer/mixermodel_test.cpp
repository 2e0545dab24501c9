/*
 * Drives TMixerModel over in-memory cards and, at the end, over the system's ALSA mixer. Each
 * model test fills the fake's card list first and then selects a device, which builds one playback
 * and one recording page: a master, the source columns and perhaps the tone elements. The checks
 * read these pages and the window width that follows from them. The balance and column tests go
 * the other way, from a volume and pan or a check box back to the channels and switches of the
 * backend.
 */
#include "player/mixer/mixermodel.h"

#include <gtest/gtest.h>

#include "fake_mixer.h"

namespace tw {
namespace {

using testing::CaptureElement;
using testing::FakeMixer;
using testing::OnboardCard;
using testing::PlaybackElement;

// Gives the captions in column order, so that one comparison covers both content and order. The
// master is held apart from the sources and does not appear here.
std::vector<std::string> Captions(const MixerPage& page) {
  std::vector<std::string> out;
  for (const auto& c : page.sources) out.push_back(c.caption);
  return out;
}

TEST(MixerModel, OnboardCardColumnsCaptionsAndWidth) {
  FakeMixer mixer;
  mixer.cards = {OnboardCard()};
  TMixerModel model(mixer);
  ASSERT_TRUE(model.SelectFirstDevice(nullptr));

  const MixerPage& play = model.Playback();
  ASSERT_TRUE(play.master);
  EXPECT_EQ(play.master->caption, "Volume Control");
  EXPECT_EQ(play.master->element.name, "Master");
  EXPECT_EQ(Captions(play), (std::vector<std::string>{"PCM", "Line", "CD", "Beep"}));
  // Master block, divider, four columns of 90: the window is the last right edge plus 4.
  EXPECT_EQ(play.sources.front().left, 91);
  // Right() is the first pixel after the column: 91 + 4 * 90 = 451.
  EXPECT_EQ(play.sources.back().Right(), 451);
  EXPECT_EQ(model.ClientWidth(), 455);
  EXPECT_EQ(play.sources[0].checkCaption, "&Mute");
  EXPECT_TRUE(play.sources[0].hasPan);
  EXPECT_EQ(play.sources[3].checkCaption, "");  // Beep has no switch
  EXPECT_FALSE(play.sources[3].hasPan);         // nor two channels
  ASSERT_TRUE(play.bass && play.treble);
  EXPECT_EQ(play.bass->name, "Bass");
  EXPECT_EQ(play.treble->name, "Treble");

  const MixerPage& rec = model.Recording();
  ASSERT_TRUE(rec.master);
  // The captions do not follow the element names: here "Master" labels the element "Capture",
  // while on the playback page the element "Master" is labelled "Volume Control".
  EXPECT_EQ(rec.master->caption, "Master");
  EXPECT_EQ(rec.master->element.name, "Capture");
  EXPECT_EQ(rec.master->checkCaption, "&Select");
  EXPECT_EQ(Captions(rec), (std::vector<std::string>{"Mic Boost", "Line Capture"}));
  EXPECT_EQ(rec.sources[0].checkCaption, "");
  EXPECT_EQ(rec.sources[1].checkCaption, "&Select");
  // The two columns are opposites: "Mic Boost" has no switch and so no check caption, "Line
  // Capture" has a switch but no volume.
  EXPECT_FALSE(rec.sources[1].hasVolume);
  EXPECT_FALSE(rec.bass);
}

// The wider page decides: with 1 playback and 6 capture sources the width is 91 + 540 + 4 = 635.
// The last two cases come to 95 and 275 by the same sum, so the minimum width takes over.
TEST(MixerModel, WidthFitsTheWiderPageAndKeepsTheDeviceBoxWhole) {
  struct Case {
    int playbackSources;
    int captureSources;
    int width;
  } cases[] = {
      {4, 0, 455},  // the Part's example: master plus four columns
      {1, 6, 91 + 6 * 90 + 4},
      {0, 0, kMixerMinClientWidth},
      {2, 2, kMixerMinClientWidth},  // 275 would cut off the device box
  };
  for (const auto& c : cases) {
    FakeMixer mixer;
    testing::FakeCard card;
    card.card = {3, "Card"};
    // These two become the masters of their pages, so the loops below add exactly as many source
    // columns as the case names.
    card.elements.push_back(PlaybackElement("Master"));
    card.elements.push_back(CaptureElement("Capture"));
    for (int i = 0; i < c.playbackSources; ++i) card.elements.push_back(PlaybackElement("P" + std::to_string(i)));
    for (int i = 0; i < c.captureSources; ++i) card.elements.push_back(CaptureElement("C" + std::to_string(i)));
    mixer.cards = {card};
    TMixerModel model(mixer);
    // Devices are selected by card id, not by position: the only card in the list has id 3.
    ASSERT_TRUE(model.SelectDevice(3, nullptr));
    EXPECT_EQ(model.ClientWidth(), c.width) << c.playbackSources << "/" << c.captureSources;
  }
}

TEST(MixerModel, TenDeviceSwitchesLeaveNoMoreColumnsThanOne) {
  FakeMixer mixer;
  testing::FakeCard small;
  small.card = {1, "USB"};
  small.elements = {PlaybackElement("PCM"), CaptureElement("Mic")};
  mixer.cards = {OnboardCard(0), small};
  TMixerModel model(mixer);
  ASSERT_TRUE(model.SelectDevice(0, nullptr));
  // The counts after a single selection are the measure. Columns left over from an earlier card
  // would make the later counts grow.
  const size_t play = model.Playback().sources.size();
  const size_t rec = model.Recording().sources.size();
  const int width = model.ClientWidth();
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(model.SelectDevice(1, nullptr));
    // A card without "Master" takes its first playback element as the master.
    EXPECT_EQ(model.Playback().master->element.name, "PCM");
    // The only playback element is already used as the master, so it must not show up a second
    // time as a source.
    EXPECT_TRUE(model.Playback().sources.empty());
    ASSERT_TRUE(model.SelectDevice(0, nullptr));
  }
  EXPECT_EQ(model.Playback().sources.size(), play);
  EXPECT_EQ(model.Recording().sources.size(), rec);
  EXPECT_EQ(model.ClientWidth(), width);
}

TEST(MixerModel, NoCardOrAFailingCardIsTheNoDeviceState) {
  FakeMixer none;
  TMixerModel empty(none);
  std::string error;
  EXPECT_FALSE(empty.SelectFirstDevice(&error));
  EXPECT_EQ(error, "No mixer device");
  EXPECT_TRUE(empty.NoDevice());
  EXPECT_FALSE(empty.Playback().master);
  EXPECT_TRUE(empty.Recording().sources.empty());
  // Without a device the width is the design width, not the minimum that a narrow card gets.
  EXPECT_EQ(empty.ClientWidth(), kMixerDesignClientWidth);

  FakeMixer broken;
  broken.cards = {OnboardCard(0), OnboardCard(1)};
  // This card is still listed but refuses to open, which is a different path from an empty list.
  broken.cards[1].failsToOpen = true;
  TMixerModel model(broken);
  ASSERT_TRUE(model.SelectDevice(0, nullptr));
  EXPECT_FALSE(model.SelectDevice(1, &error));
  EXPECT_EQ(error, "The mixer of hw:1 cannot be opened");
  // The columns of the card before are gone with it.
  EXPECT_TRUE(model.NoDevice());
  EXPECT_TRUE(model.Playback().sources.empty());
  EXPECT_FALSE(model.Playback().bass);
}

// The volume is the louder channel, and the pan says by how many percent the other one is lower,
// negative when the left is louder. For 80 and 40 this gives volume 80 and pan -50, and splitting
// takes 50 percent off the right again: 40. Two silent channels have no ratio, so their pan is 0.
TEST(MixerModel, BalanceRoundTrips) {
  struct Case {
    int left, right, volume, pan;
  } cases[] = {
      {80, 80, 80, 0}, {80, 40, 80, -50}, {40, 80, 80, 50}, {0, 0, 0, 0}, {100, 0, 100, -100}, {0, 60, 60, 100},
  };
  for (const auto& c : cases) {
    const Balance b = JoinBalance(c.left, c.right);
    EXPECT_EQ(b.volume, c.volume);
    EXPECT_EQ(b.pan, c.pan);
    // No case expects -1, so an output that SplitBalance leaves unwritten fails the test.
    int l = -1, r = -1;
    SplitBalance(b, &l, &r);
    EXPECT_EQ(l, c.left);
    EXPECT_EQ(r, c.right);
  }
}

TEST(MixerModel, ColumnsReadAndWriteTheirElements) {
  FakeMixer mixer;
  mixer.cards = {OnboardCard()};
  TMixerModel model(mixer);
  ASSERT_TRUE(model.SelectFirstDevice(nullptr));
  const MixerColumn& pcm = model.Playback().sources[0];
  model.SetBalance(pcm, {60, -50});
  // Channel 0 is the left one and keeps the full 60, channel 1 gets half of it. The extra
  // parentheses stop the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ((mixer.volumes[{"PCM", MixerDir::Playback, 0}]), 60);
  EXPECT_EQ((mixer.volumes[{"PCM", MixerDir::Playback, 1}]), 30);
  EXPECT_EQ(model.Read(pcm).balance.pan, -50);

  // "&Mute" checked silences: ALSA's playback switch goes off.
  model.SetChecked(pcm, true);
  EXPECT_FALSE((mixer.switches[{"PCM", MixerDir::Playback}]));
  EXPECT_TRUE(model.Read(pcm).checked);
  // "&Select" checked records: the capture switch goes on.
  const MixerColumn& line = model.Recording().sources[1];
  model.SetChecked(line, true);
  EXPECT_TRUE((mixer.switches[{"Line Capture", MixerDir::Capture}]));
  EXPECT_TRUE(model.Read(line).checked);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The system's mixer works the same with and without a sound card (CI machines have none).
TEST(AlsaMixer, ACardThatIsNotThereIsTheNoDeviceState) {
  auto alsa = CreateAlsaMixer();
  TMixerModel model(*alsa);
  std::string error;
  // Holds on machines with and without a card: the selection has to succeed exactly when the
  // backend lists one.
  EXPECT_EQ(model.SelectFirstDevice(&error), !alsa->Cards().empty()) << error;
  EXPECT_FALSE(model.SelectDevice(999, &error));
  // rfind with position 0 tests for a prefix. The reason after the colon comes from the system and
  // is not pinned down.
  EXPECT_EQ(error.rfind("The mixer of hw:999 cannot be opened: ", 0), 0u) << error;
  EXPECT_TRUE(model.NoDevice());
  EXPECT_EQ(model.ClientWidth(), kMixerDesignClientWidth);
  int percent = -1;
  // After the failed selection the backend has to refuse reads and writes with false.
  EXPECT_FALSE(alsa->GetVolume({"Master", 0}, MixerDir::Playback, 0, &percent));
  EXPECT_FALSE(alsa->SetSwitch({"Master", 0}, MixerDir::Playback, true));
}

}  // namespace
}  // namespace tw
