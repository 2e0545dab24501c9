// The main window's sound controls and visual effects, wired to the player, the library panel, the
// play-list window, the other processes' messages and the start and end of the run.
#include "app/ui/masterfrm_effects.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <iostream>

#include "app/settings.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "player/mixer/synthlevels.h"
#include "player/mixer/ui/mixerholder.h"
#include "player/mixer/ui/musicpanel.h"
#include "player/mixer/ui/soundsliders.h"
#include "player/mixer/ui/visualeffectsui.h"
#include "player/ui/cdpanel.h"
#include "player/ui/viewprog.h"

namespace tw {

// Read from the sequencer at each call, with no copy kept here. Levels set on the sequencer
// directly, as ApplySynthLevels does, therefore show at the next read.
double SequencerGain::Gain() const {
  return sequencer_.Gain();
}
void SequencerGain::SetGain(double gain) {
  sequencer_.SetGain(gain);
}

double SequencerTone::BassDb() const {
  return sequencer_.BassDb();
}
double SequencerTone::TrebleDb() const {
  return sequencer_.TrebleDb();
}
void SequencerTone::SetTone(double bassDb, double trebleDb) {
  sequencer_.SetTone(bassDb, trebleDb);
}

// The controls receive plain pointers to backend_, gain_ and tone_. These are declared before
// controls_, so they are built earlier and destroyed later than the object using them. The tone's
// test reads the output port at each call and so follows a change of port.
TMasterEffects::TMasterEffects(TMasterFrm& frm)
    : QObject(&frm),
      frm_(frm),
      backend_(CreateAlsaMixer()),
      gain_(frm.player().Sequencer()),
      tone_(frm.player().Sequencer(), [&frm] { return frm.player().Midi().OutPort == -1; }) {
  TMasterPlayer& player = frm.player();
  controls_ = std::make_unique<TSoundControls>(backend_.get(), &gain_, &tone_);
  controls_->SetDevice(-1);
  sources_ = std::make_unique<TEffectSources>(std::make_unique<TSynthSource>(player.SynthTap()),
                                              std::make_unique<TCaptureSource>());
  // An output port of -1 means the built-in synthesizer plays, so its tap feeds the effects; port
  // 2, say, gives false here.
  sources_->SetBuiltInSynthesizer(player.Midi().OutPort == -1);

  TMixerHolder::Deps deps;
  deps.makeBackend = [] { return CreateAlsaMixer(); };
  deps.synth = &gain_;
  deps.tone = &tone_;
  deps.currentDevice = [this] { return controls_->Device(); };
  // sliders_ is still null at this point and is not tested, so this may run only once BuildWidgets
  // has made the sliders. The device is set before the refresh so that they show the levels of the
  // new one.
  deps.deviceChanged = [this](int cardId) {
    controls_->SetDevice(cardId);
    sliders_->Refresh();
  };
  mixer_ = std::make_unique<TMixerHolder>(std::move(deps));

  // The widgets come first: the calls installed by the two Connect methods use effects_, sliders_
  // and musicPanel_ without testing them.
  BuildWidgets();
  ConnectPlayer();
  ConnectWindow();
}

TMasterEffects::~TMasterEffects() {
  // The sliders and the library's calls must not reach the controls once they are gone.
  if (TLibraryPanel* lib = frm_.library()) {
    lib->musicPanelVisible = nullptr;
    lib->setMusicPanelVisible = nullptr;
    lib->visualEffectsTicked = nullptr;
  }
  TMasterPlayer& player = frm_.player();
  player.setVisualEffects = nullptr;
  player.visualEffectsChecked = nullptr;
  player.uncheckVisualEffects = nullptr;
  player.waveInputOpen = nullptr;
  player.closeWaveInput = nullptr;
  frm_.seams.showMixerWindow = nullptr;
  // The saved handlers are put back rather than cleared, so the window's own settings calls work
  // on. This overwrites whatever was chained on after this object, so a later link must be taken
  // off first.
  frm_.seams.applyPlayerSettings = applyPlayerSettings_;
  frm_.core().ui.collectSettings = collectSettings_;
  frm_.core().shutdown.detachVisuals = nullptr;
  frm_.core().shutdown.closeWaveInput = nullptr;
  // The effects were given the controls, the sliders and a way to sources_, so they are stopped
  // and freed while all of these still exist.
  effects_->Shutdown();
  effects_.reset();
  mixer_.reset();
  // The sliders are deleted by hand because controls_ goes with the members after this body, while
  // the player area could live on with them. They are fetched through sliders_, which therefore
  // goes last.
  delete sliders_->mmsMIDI();
  delete sliders_->mmsBass();
  delete sliders_->mmsTreble();
  delete sliders_;
}

void TMasterEffects::BuildWidgets() {
  TMasterPlayer& player = frm_.player();
  // The sliders stand at the right edge of the player area, which places them.
  QWidget* area = player.TopPanel();
  sliders_ = new TSoundSliders(*controls_, area);
  QWidget* soundPanel = player.Group("SoundPanel");
  // Without a sound group the button becomes a child of the player area, and no layout takes it in
  // below.
  volume_ = new QToolButton(soundPanel ? soundPanel : area);
  volume_->setObjectName(QStringLiteral("Volume"));
  volume_->setIcon(area->style()->standardIcon(QStyle::SP_MediaVolume));
  volume_->setAutoRaise(true);
  volume_->setToolTip(QStringLiteral("Sound"));
  volume_->setStatusTip(QStringLiteral("Volume + Balance + Treble + Base"));
  connect(volume_, &QToolButton::clicked, this, [this] { VolumeClick(volume_); });
  frm_.AddMainCommand(volume_);
  if (soundPanel && soundPanel->layout()) soundPanel->layout()->addWidget(volume_);

  // Hidden until the library's music-toolbar switch shows it; the window places it behind the library.
  musicPanel_ = new TMusicPanel(frm_.centralWidget());
  musicPanel_->setObjectName(QStringLiteral("MusicPanel"));
  // An explicit hide keeps Qt from showing the panel along with its parent. SetMusicPanel reads
  // this state before it changes the parent and restores it afterwards.
  musicPanel_->hide();
  frm_.SetMusicPanel(musicPanel_);

  TVisualEffectsUi::Hooks hooks;
  hooks.arrangeAreas = [this] {
    frm_.player().Panel11()->updateGeometry();
    frm_.ArrangeAreas();
  };
  hooks.offerTechSupport = [this](const std::string& text) { frm_.OfferTechSupport(text, false); };
  // Brings the other places that show the effects' state into line: the play-list window and the
  // library panel, each if it exists, and the mixer window, which is made before the effects.
  hooks.effectsSwitched = [this](bool) {
    if (TViewProgFrm* v = frm_.player().ViewProgFrm()) v->UpdateVisualEffects();
    mixer_->VisualEffectsChanged();
    if (TLibraryPanel* lib = frm_.library()) lib->UpdateToolsButtons();
  };
  hooks.recordingChanged = [this](bool on, const std::string& device) {
    frm_.statusPanel()->setText(on ? QStringLiteral("Recording from ") + QString::fromStdString(device)
                                   : QString());
  };
  effects_ = std::make_unique<TVisualEffectsUi>(
      player.Panel11(), player.CDPanelP1(), musicPanel_, *controls_, sliders_,
      [this]() -> IEffectSource& { return sources_->Current(); }, std::move(hooks));

  if (TViewProgFrm* v = player.ViewProgFrm()) {
    auto* spectrum = new TSpectrumView(v->SpectrumHost());
    spectrum->setObjectName(QStringLiteral("MMSpectrum1"));
    auto* box = qobject_cast<QBoxLayout*>(v->SpectrumHost()->layout());
    // A host without a layout gets a vertical one. The spectrum is then registered with the
    // effects, so it is driven together with their other displays.
    if (!box) box = new QVBoxLayout(v->SpectrumHost());
    box->addWidget(spectrum);
    effects_->AddSpectrum(spectrum);
  }

  auto* settings = frm_.findChild<QMenu*>(QStringLiteral("Settings1"));
  // Without a Settings menu sound1_ stays null, so users of Sound1() must allow for that; the
  // Volume button still opens the mixer.
  if (settings) {
    QAction* visual = effects_->Visualeffects1();
    visual->setObjectName(QStringLiteral("Visualeffects1"));
    settings->addAction(visual);
    sound1_ = settings->addAction(QStringLiteral("&Sound..."), this, [this] { VolumeClick(nullptr); });
    sound1_->setObjectName(QStringLiteral("Sound1"));
    sound1_->setToolTip(QStringLiteral("Sound"));
    sound1_->setStatusTip(QStringLiteral("Open volume/balance control window"));
  }
}

void TMasterEffects::ConnectPlayer() {
  TMasterPlayer& player = frm_.player();
  // Every call of the player (a title starting, pause, stop, resume, a failed start) goes through
  // here; the music may have moved to another output port since the last.
  player.setVisualEffects = [this](bool on, bool reportErrors, bool shrinkPanel) {
    // The source is chosen before the effects are switched, so that they start on the one the
    // music now uses.
    sources_->SetBuiltInSynthesizer(frm_.player().Midi().OutPort == -1);
    effects_->SetVisualEffects(on, reportErrors, shrinkPanel);
  };
  player.visualEffectsChecked = [this] { return effects_->Effects().Checked(); };
  player.uncheckVisualEffects = [this] {
    // The effects' own state and the menu's check mark are separate, so both are cleared; clearing
    // one alone would leave them disagreeing.
    effects_->Effects().SetChecked(false);
    effects_->Visualeffects1()->setChecked(false);
  };
  player.waveInputOpen = [this] { return effects_->Effects().Running(); };
  player.closeWaveInput = [this] { effects_->PausedOrStopped(); };

  if (TLibraryPanel* lib = frm_.library()) {
    // isHidden looks at the panel's own state. isVisible would also be false whenever the window
    // itself is not shown.
    lib->musicPanelVisible = [this] { return !musicPanel_->isHidden(); };
    lib->setMusicPanelVisible = [this](bool visible) {
      // Shown in front of the library area it shares; hidden behind it again.
      musicPanel_->setVisible(visible);
      if (visible) {
        musicPanel_->raise();
      } else if (frm_.library()) {
        musicPanel_->stackUnder(frm_.library());
      }
      frm_.ArrangeAreas();
    };
    lib->visualEffectsTicked = [this] { return effects_->Effects().Checked(); };
  }
}

void TMasterEffects::ConnectWindow() {
  frm_.seams.showMixerWindow = [this] { mixer_->ShowForPlugin(); };
  // Both shut-down calls and the destructor end in Shutdown, so it must bear being called more
  // than once.
  frm_.core().shutdown.detachVisuals = [this] { effects_->Shutdown(); };
  frm_.core().shutdown.closeWaveInput = [this] { effects_->Shutdown(); };
  // The [Visual] settings are read with the player's and written back with the window's.
  applyPlayerSettings_ = frm_.seams.applyPlayerSettings;
  frm_.seams.applyPlayerSettings = [this] {
    // The earlier handler runs first because it reads the output port, on which ApplySettings
    // bases its choice of source.
    if (applyPlayerSettings_) applyPlayerSettings_();
    ApplySettings(frm_.core().settings);
    ApplySynthLevels();
  };
  collectSettings_ = frm_.core().ui.collectSettings;
  frm_.core().ui.collectSettings = [this](Settings& s, bool& maximised) {
    // The window's own values are collected first, then the visual ones are written into the same
    // settings. The synthesizer levels go to a file of their own in the same pass.
    if (collectSettings_) collectSettings_(s, maximised);
    CollectSettings(s);
    SaveSynthLevels();
  };
}

// The panel's choice of displays is set before the effects, so that effects switched on here find
// it in place.
void TMasterEffects::ApplySettings(const Settings& s) {
  musicPanel_->SetChoice(DisplayChoice{s.specBars, s.lights, s.specGraph});
  // The output port was just read: the effects start on the sound the music will have.
  sources_->SetBuiltInSynthesizer(frm_.player().Midi().OutPort == -1);
  effects_->ApplySettings(s.visE, s.logAmp);
}

void TMasterEffects::CollectSettings(Settings& s) const {
  s.visE = effects_->Effects().Checked();
  s.logAmp = effects_->Effects().LogAmp();
  const DisplayChoice choice = musicPanel_->Choice();
  s.specBars = choice.specBars;
  s.lights = choice.lights;
  s.specGraph = choice.specGraph;
}

void TMasterEffects::ApplySynthLevels() {
  // Directory and name are joined without a separator, so appDir must end in one. SaveSynthLevels
  // builds the same path and the two must stay alike.
  const SynthLevels levels = LoadSynthLevels(frm_.core().paths().appDir + kSynthLevelsFileName);
  ISequencer& synth = frm_.player().Sequencer();
  synth.SetGain(levels.gain);
  synth.SetTone(levels.bassDb, levels.trebleDb);
  // The levels went straight to the sequencer, past the controls, so the sliders have to be told
  // to read them again.
  if (sliders_) sliders_->Refresh();
}

void TMasterEffects::SaveSynthLevels() const {
  ISequencer& synth = frm_.player().Sequencer();
  const SynthLevels levels{synth.Gain(), synth.BassDb(), synth.TrebleDb()};
  const std::string path = frm_.core().paths().appDir + kSynthLevelsFileName;
  std::string error;
  // A failed save is only reported on the error stream, so it does not hold up the end of the run.
  // The tw:: picks the free function, which this method's name hides.
  if (!tw::SaveSynthLevels(path, levels, &error)) std::cerr << "tunewright: " << error << "\n";
}

void TMasterEffects::VolumeClick(QObject* sender) {
  if (frm_.TryContextHelp(sender, false)) return;
  mixer_->VolumeClick();
}

}  // namespace tw
