#pragma once
// The program's own sound control window: for one card of the ALSA mixer, the playback page and the
// recording page, each a master column, one column per element and the bass and treble sliders.
// Without a card it shows the "no device" state, where its volume column drives the built-in
// synthesizer instead.
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "player/mixer/mixermodel.h"
#include "player/mixer/soundcontrols.h"
#include "player/mixer/ui/mixerblock.h"

namespace tw {

class TMixerFrmF : public QWidget {
  Q_OBJECT

 public:
  struct Hooks {
    // The device chosen here, which the main window's sound sliders take: on every change and on close.
    std::function<void(int cardId)> deviceChanged;
    std::function<void(int cardId)> closed;
  };

  // backend: this window's own (it opens and closes cards); synth: the fallback without a card (may be
  // null); tone: the playback page's bass and treble when the card has no tone control (may be null).
  TMixerFrmF(IMixerBackend& backend, ISynthGain* synth, Hooks hooks, QWidget* parent = nullptr,
             ISynthTone* tone = nullptr);
  ~TMixerFrmF() override;

  static constexpr const char* kNoDeviceText = "No mixer device";

  // The card to show first (the main window's), -1 for the first there is; before the window is shown.
  void SetInitialDevice(int cardId) { initialDevice_ = cardId; }
  int Device() const { return model_.Device(); }
  bool NoDevice() const { return model_.NoDevice(); }

  void RebuildMixerBlocks();
  // Hooks for the main window: after it showed the window for the browser's page, and after it
  // switched the visual effects. The window has nothing to change for either.
  void AfterExternalShow() {}
  void VisualEffectsChanged() {}

  QComboBox* MMDCB1() const { return devices_; }
  QTabWidget* EP1() const { return pages_; }
  TMixerBlock* MasterBlock() const { return masterBlock_; }
  TMixerBlock* RecordBlock() const { return recordBlock_; }
  const std::vector<TMixerBlock*>& PlaybackColumns() const { return playbackColumns_; }
  const std::vector<TMixerBlock*>& RecordingColumns() const { return recordingColumns_; }
  TMMSlider* BassSlider() const { return bass_; }
  TMMSlider* TrebleSlider() const { return treble_; }
  TMMSlider* MasterBass_R() const { return bassR_; }
  TMMSlider* MasterTreble_R() const { return trebleR_; }
  // Reads every control's value from the card again (the refresh timer does this twice a second).
  void RefreshValues();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Page {
    QWidget* page = nullptr;
    QWidget* tonePanel = nullptr;
  };
  Page MakePage(const QString& title, TMixerBlock** master, TMMSlider** bass, TMMSlider** treble, int toneMax);
  void FillDevices();
  void DeviceChosen(int index);
  void FreeMixerBlocks();
  void BuildPage(const MixerPage& page, TMixerBlock* master, QWidget* area, std::vector<TMixerBlock*>& columns);
  TMixerBlock* AddMixerBlock(int left, QWidget* area, const MixerColumn& column);
  void BindBlock(TMixerBlock* block, const MixerColumn& column);
  void BindTone(TMMSlider* slider, const std::optional<MixerElementId>& id, MixerDir dir);
  void BindSynthTone(TMMSlider* slider, bool bass);
  void LayoutPages();

  IMixerBackend& backend_;
  TMixerModel model_;
  ISynthGain* synth_;
  ISynthTone* tone_;
  Hooks hooks_;
  int initialDevice_ = -1;
  bool shownOnce_ = false;
  QComboBox* devices_;
  QTabWidget* pages_;
  Page playback_, recording_;
  TMixerBlock* masterBlock_ = nullptr;
  TMixerBlock* recordBlock_ = nullptr;
  TMMSlider* bass_ = nullptr;
  TMMSlider* treble_ = nullptr;
  TMMSlider* bassR_ = nullptr;
  TMMSlider* trebleR_ = nullptr;
  // Everything made per column, freed before every rebuild.
  std::vector<TMixerBlock*> playbackColumns_, recordingColumns_;
  QTimer refresh_;
  bool filling_ = false;
};

}  // namespace tw
