/*
 * Runs TVisualEffects and TSoundControls against fakes and checks that four things move together:
 * the running effect source, the volume slider's target, the height of the host and the menu
 * check. A callback picks the source, so a test can send the music to another output between two
 * titles by flipping useCapture. With a card present, the slider works on Master while the effects
 * run and goes back to the synthesizer's gain when they end. The last tests use TSoundControls
 * alone, for the position arithmetic and for the choice between the card's tone controls and the
 * synthesizer's.
 */
#include "player/mixer/viseffects.h"

#include <gtest/gtest.h>

#include "effect_fakes.h"
#include "fake_mixer.h"

namespace tw {
namespace {

using namespace tw::testing;

class VisualEffectsTest : public ::testing::Test {
 protected:
  // The card has to be in the list before the device is chosen; with an empty list the slider
  // would stay on the synthesizer and the Master checks below would fail.
  VisualEffectsTest() {
    mixer.cards = {OnboardCard()};
    sliders.SetDevice(-1);
  }
  IEffectSource& Current() { return useCapture ? static_cast<IEffectSource&>(capture) : synth; }

  FakeMixer mixer;
  FakeGain gain;
  TSoundControls sliders{&mixer, &gain};
  FakeSource synth;
  FakeSource capture{true, "default"};
  bool useCapture = false;
  FakeHost host;
  // Declared last because it is built from host and sliders and so must be destroyed before them.
  // The lambda reads useCapture at each call, not once at construction.
  TVisualEffects effects{host, sliders, [this]() -> IEffectSource& { return Current(); }};
};

TEST_F(VisualEffectsTest, MenuSwitchOnAndOff) {
  effects.Visualeffects1Click();
  EXPECT_TRUE(effects.Checked());
  EXPECT_TRUE(synth.Running());
  EXPECT_EQ(effects.Active(), &synth);
  EXPECT_EQ(sliders.Target(), VolumeTarget::Master);
  // The height is 80 with room for the meters and 58 without it.
  EXPECT_EQ(host.height, 80);
  EXPECT_EQ(host.arranged, 1);
  EXPECT_EQ(host.switched, std::vector<bool>{true});

  effects.Visualeffects1Click();
  EXPECT_FALSE(effects.Checked());
  EXPECT_FALSE(synth.Running());
  EXPECT_EQ(sliders.Target(), VolumeTarget::Synthesizer);
  EXPECT_EQ(host.height, 58);
  EXPECT_EQ(host.arranged, 2);
  EXPECT_TRUE(host.reports.empty());
  EXPECT_TRUE(host.recording.empty());  // the synthesizer's own output is not a recording
}

TEST_F(VisualEffectsTest, PauseKeepsTheMetersRoomAndResumeStartsAgain) {
  effects.SetChecked(true);
  effects.TitleStarted();
  ASSERT_TRUE(synth.Running());
  // A pause stops the source and hands the slider back, but the height stays at 80 so that the
  // window does not jump for a short break.
  effects.PausedOrStopped();
  EXPECT_FALSE(synth.Running());
  EXPECT_EQ(sliders.Target(), VolumeTarget::Synthesizer);
  EXPECT_EQ(host.height, 80);
  EXPECT_TRUE(effects.Checked());
  effects.Resumed();
  EXPECT_TRUE(synth.Running());
  // One start before the pause and one for the resume: SetChecked and TitleStarted together
  // started the source only once.
  EXPECT_EQ(synth.starts, 2);
  // Unlike a pause, a failed play gives up the room (80 back to 58). The check stays, because the
  // user did not switch anything off.
  effects.PlayFailed();
  EXPECT_EQ(host.height, 58);
  EXPECT_TRUE(effects.Checked());
}

TEST_F(VisualEffectsTest, AFailedStartRollsBackAndReportsOnlyFromTheMenu) {
  synth.startError = "no sound";
  effects.Visualeffects1Click();
  EXPECT_FALSE(effects.Checked());
  EXPECT_FALSE(effects.Running());
  EXPECT_EQ(sliders.Target(), VolumeTarget::Synthesizer);  // not left on the master volume
  EXPECT_EQ(host.height, 58);
  // The failed start is undone without the host ever being arranged.
  EXPECT_EQ(host.arranged, 0);
  EXPECT_EQ(host.reports, std::vector<std::string>{"Unable to start visual effects!\r\n\r\nno sound"});

  // startError is still set, so this start fails too, this time by way of a title and not of the
  // menu.
  effects.SetChecked(true);
  effects.TitleStarted();
  EXPECT_FALSE(effects.Checked());
  EXPECT_EQ(host.reports.size(), 1u);  // the player reports nothing
}

TEST_F(VisualEffectsTest, AFailedStopPutsTheCheckBack) {
  effects.Visualeffects1Click();
  synth.stopError = "device stuck";
  // The second click asks for a stop, which fails while the source keeps running. The check,
  // slider and height must then still describe running effects.
  effects.Visualeffects1Click();
  EXPECT_TRUE(effects.Checked());
  EXPECT_TRUE(effects.Running());
  EXPECT_EQ(sliders.Target(), VolumeTarget::Master);
  EXPECT_EQ(host.height, 80);
  EXPECT_EQ(host.reports, std::vector<std::string>{"Unable to stop visual effects: device stuck"});

  // A source that closed all the same leaves the effects off and the slider on the synthesizer.
  synth.stayRunningOnStopError = false;
  effects.DisableVEClick();
  EXPECT_TRUE(effects.Checked());
  EXPECT_FALSE(effects.Running());
  EXPECT_EQ(sliders.Target(), VolumeTarget::Synthesizer);
}

TEST_F(VisualEffectsTest, RecordingIsAnnouncedAndFollowsTheOutput) {
  effects.SetChecked(true);
  useCapture = true;  // the music plays on an external port
  effects.TitleStarted();
  EXPECT_EQ(effects.Active(), &capture);
  EXPECT_EQ(host.recording, std::vector<std::string>{"on default"});

  useCapture = false;  // the next title plays on the synthesizer again
  // The source has changed since the last title, so the capture has to be stopped and its end
  // announced before the synthesizer takes over.
  effects.TitleStarted();
  EXPECT_EQ(effects.Active(), &synth);
  EXPECT_FALSE(capture.Running());
  // The extra parentheses keep the comma between the braces from splitting the macro's arguments.
  EXPECT_EQ(host.recording, (std::vector<std::string>{"on default", "off default"}));
}

TEST_F(VisualEffectsTest, WithoutACardTheVolumeSliderStaysOnTheSynthesizer) {
  FakeMixer none;
  TSoundControls noCard(&none, &gain);
  noCard.SetDevice(-1);
  TVisualEffects fx(host, noCard, [this]() -> IEffectSource& { return synth; });
  fx.Visualeffects1Click();
  EXPECT_TRUE(fx.Running());
  EXPECT_EQ(noCard.Target(), VolumeTarget::Synthesizer);
  // Moving the slider to its end shows where it really leads: the synthesizer's gain goes to its
  // maximum.
  noCard.SetVolumePosition(100);
  EXPECT_DOUBLE_EQ(gain.gain, kMaxSynthGain);
}

TEST_F(VisualEffectsTest, PopupChecksFollowTheSwitch) {
  auto p = effects.VisEPopUpPopup();
  EXPECT_FALSE(p.showVE);
  EXPECT_TRUE(p.disableVE);
  EXPECT_FALSE(p.logAmpEnabled);
  effects.ShowVEClick();
  // The earlier result does not follow the click, so the popup's state is read again.
  p = effects.VisEPopUpPopup();
  EXPECT_TRUE(p.showVE);
  EXPECT_FALSE(p.disableVE);
  EXPECT_TRUE(p.logAmpEnabled);
  effects.DisableVEClick();
  EXPECT_FALSE(effects.Running());
}

TEST(SoundControls, VolumeGainMappingAndTone) {
  EXPECT_DOUBLE_EQ(GainFromPosition(50), 0.2);  // FluidSynth's own default in the middle
  EXPECT_EQ(PositionFromGain(0.2), 50);
  EXPECT_EQ(PositionFromGain(0.0), 0);
  // Values outside the range are clamped: a gain of 5.0 gives position 100, and position -3 gives
  // gain 0.0.
  EXPECT_EQ(PositionFromGain(5.0), 100);
  EXPECT_DOUBLE_EQ(GainFromPosition(-3), 0.0);

  FakeMixer mixer;
  mixer.cards = {OnboardCard()};
  FakeGain gain;
  TSoundControls controls(&mixer, &gain);
  controls.SetDevice(-1);
  EXPECT_TRUE(controls.BassEnabled());
  controls.SetBassPosition(70);
  EXPECT_EQ(controls.BassPosition(), 70);

  // The master keeps the balance set in the mixer window.
  mixer.volumes[{"Master", MixerDir::Playback, 0}] = 80;
  mixer.volumes[{"Master", MixerDir::Playback, 1}] = 40;
  ASSERT_TRUE(controls.BindVolumeToMaster());
  // The louder channel takes the slider's value and the other keeps its ratio: 80 becomes 40, a
  // factor of 0.5, so 40 becomes 20.
  controls.SetVolumePosition(40);
  EXPECT_EQ((mixer.volumes[{"Master", MixerDir::Playback, 0}]), 40);
  EXPECT_EQ((mixer.volumes[{"Master", MixerDir::Playback, 1}]), 20);
  // While bound to Master, the slider leaves the synthesizer's gain alone.
  EXPECT_DOUBLE_EQ(gain.gain, 0.2);

  FakeMixer none;
  TSoundControls noCard(&none, &gain);
  noCard.SetDevice(-1);
  EXPECT_FALSE(noCard.BassEnabled());
  EXPECT_FALSE(noCard.TrebleEnabled());
  EXPECT_EQ(noCard.BassPosition(), 0);
  EXPECT_TRUE(noCard.VolumeEnabled());
}

TEST(SoundControls, WithoutToneControlsOnTheCardBassAndTrebleShapeTheSynthesizer) {
  FakeGain gain;
  FakeTone tone;
  FakeMixer none;
  TSoundControls controls(&none, &gain, &tone);
  controls.SetDevice(-1);
  EXPECT_TRUE(controls.BassEnabled());
  EXPECT_TRUE(controls.TrebleEnabled());
  EXPECT_EQ(controls.BassPosition(), 50);  // flat in the middle
  EXPECT_EQ(controls.ToneHint(true), "");
  // Positions are distances from 50: 100 gives the full kMaxToneDb, and 25 is halfway down, so
  // minus half of it.
  controls.SetBassPosition(100);
  controls.SetTreblePosition(25);
  EXPECT_DOUBLE_EQ(tone.bass, kMaxToneDb);
  EXPECT_DOUBLE_EQ(tone.treble, -kMaxToneDb / 2);
  EXPECT_EQ(controls.BassPosition(), 100);
  EXPECT_EQ(controls.TreblePosition(), 25);

  // The music goes to a MIDI port: nothing the program could shape, and the hint says so.
  tone.builtIn = false;
  EXPECT_FALSE(controls.BassEnabled());
  EXPECT_FALSE(controls.TrebleEnabled());
  EXPECT_EQ(controls.ToneHint(false), kToneHintMidiPort);
  controls.SetBassPosition(0);
  // The bass still has the value from position 100, so the call above wrote nothing.
  EXPECT_DOUBLE_EQ(tone.bass, kMaxToneDb);

  // A card with tone controls keeps them: the synthesizer stays flat.
  FakeMixer mixer;
  mixer.cards = {OnboardCard()};
  FakeTone flat;
  TSoundControls card(&mixer, &gain, &flat);
  card.SetDevice(-1);
  card.SetBassPosition(80);
  EXPECT_EQ(card.BassPosition(), 80);
  EXPECT_DOUBLE_EQ(flat.bass, 0);
}

}  // namespace
}  // namespace tw
