#pragma once
// The main window's sound controls: the volume, bass and treble sliders, the mixer window behind the
// Volume button and "&Sound...", the music panel and the visual effects, with their settings and their
// call points from the player, the library, the other processes and the shut-down.
#include <QObject>
#include <functional>
#include <memory>

#include "player/mixer/effectsource.h"
#include "player/mixer/mixerbackend.h"
#include "player/mixer/soundcontrols.h"

class QAction;
class QToolButton;

namespace tw {

class ISequencer;
class TMasterFrm;
class TMixerHolder;
class TMusicPanel;
class TSoundSliders;
class TVisualEffectsUi;
struct Settings;

// The built-in synthesizer's volume is its sequencer's output gain.
class SequencerGain final : public ISynthGain {
 public:
  explicit SequencerGain(ISequencer& sequencer) : sequencer_(sequencer) {}
  double Gain() const override;
  void SetGain(double gain) override;

 private:
  ISequencer& sequencer_;
};

// The built-in synthesizer's bass and treble, while the music goes to it rather than to a MIDI port.
class SequencerTone final : public ISynthTone {
 public:
  SequencerTone(ISequencer& sequencer, std::function<bool()> builtInSynthesizer)
      : sequencer_(sequencer), builtIn_(std::move(builtInSynthesizer)) {}
  bool Available() const override { return builtIn_(); }
  double BassDb() const override;
  double TrebleDb() const override;
  void SetTone(double bassDb, double trebleDb) override;

 private:
  ISequencer& sequencer_;
  std::function<bool()> builtIn_;
};

class TMasterEffects : public QObject {
  Q_OBJECT

 public:
  // Made after the player (whose synthesizer, player area and Settings menu it uses) and freed
  // before it.
  explicit TMasterEffects(TMasterFrm& frm);
  ~TMasterEffects() override;

  TVisualEffectsUi& VisualEffects() { return *effects_; }
  TEffectSources& Sources() { return *sources_; }
  TMusicPanel* MusicPanel() const { return musicPanel_; }
  TSoundSliders& Sliders() { return *sliders_; }
  TMixerHolder& Mixer() { return *mixer_; }
  QToolButton* Volume() const { return volume_; }
  QAction* Sound1() const { return sound1_; }

  // Start-up: the [Visual] settings; the end: back into them.
  void ApplySettings(const Settings& s);
  void CollectSettings(Settings& s) const;
  // The synthesizer's volume, bass and treble, kept between runs beside the settings file.
  void ApplySynthLevels();
  void SaveSynthLevels() const;

  // The button "Volume" and the menu "&Sound...".
  void VolumeClick(QObject* sender);

 private:
  void BuildWidgets();
  void ConnectPlayer();
  void ConnectWindow();

  TMasterFrm& frm_;
  std::unique_ptr<IMixerBackend> backend_;
  SequencerGain gain_;
  SequencerTone tone_;
  std::unique_ptr<TSoundControls> controls_;
  std::unique_ptr<TEffectSources> sources_;
  std::unique_ptr<TMixerHolder> mixer_;
  TSoundSliders* sliders_ = nullptr;
  TMusicPanel* musicPanel_ = nullptr;
  std::unique_ptr<TVisualEffectsUi> effects_;
  QToolButton* volume_ = nullptr;
  QAction* sound1_ = nullptr;
  // The window's calls these were chained onto, given back when the controls go.
  std::function<void()> applyPlayerSettings_;
  std::function<void(Settings&, bool&)> collectSettings_;
};

}  // namespace tw
