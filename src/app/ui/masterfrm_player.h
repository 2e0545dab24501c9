#pragma once
// The main window's player: the player area (display panel, position slider, transport and program
// buttons, the two drop buttons), the Program and Settings menu entries of the player, the play tick,
// the play-list window, the play pop-up, and the call points start-up and shut-down reach it by.
// What happens lives in PlayController; this file gives it widgets, dialogs and the store.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/mixer/audiotap.h"
#include "player/mixer/ui/mmslider.h"
#include "player/playcontroller.h"

class QAction;
class QMenu;
class QSlider;
class QWidget;
class QToolButton;
class QPushButton;

namespace tw {

class TCDPanelP;
class TDMM2;
class TLibraryPanel;
class TMasterFrm;
class TPlayPopup;
class TUnMIDIFrm;
class TViewProgFrm;
class QtPlayClock;

class TMasterPlayer : public QObject {
  Q_OBJECT

 public:
  explicit TMasterPlayer(TMasterFrm& frm);
  ~TMasterPlayer() override;

  PlayController& Controller() { return *player_; }
  TMyMidi& Midi() { return *midi_; }
  // The synthesizer's own output, for the visual effects; and its sequencer (owned by Midi()).
  const std::shared_ptr<TAudioTap>& SynthTap() const { return synthTap_; }
  ISequencer& Sequencer() { return *sequencer_; }

  // The tune store the player reads. Whoever opens the store at start-up gives it here; until then
  // (and when nobody else opens one) the player opens the library's store itself.
  void SetStore(TDMM2* store) { store_ = store; }
  TDMM2* Store() const;
  // The library panel's store, its calls into the program and its Play entries.
  void ConnectLibrary(TLibraryPanel& lib);

  // Call points of the library's commands.
  void RemoveFromProgram(int32_t key);
  void RefreshProgramWindow();
  int32_t PlayingKey() const { return player_->PlayingKey(); }
  // The panel's texts of the tune that plays, after its record changed.
  void SetPlayerTexts(const std::string& title, const std::string& artist, const std::string& category);
  // The play pop-up for these titles at the mouse; playOnly hides the title commands (the Play
  // sub-menus), so that without an active program the titles play at once. The entries Edit3,
  // Delete5, Mail4 and Savetodisk3 of PlayPopup() are the library's to connect.
  void ShowPlayPopup(const std::vector<std::string>& keys, bool playOnly);
  TPlayPopup& PlayPopup() { return *popup_; }

  // The visual effects (mixer and visual-effect controls), set by the effects part of the window.
  std::function<void(bool on, bool reportErrors, bool shrinkPanel)> setVisualEffects;
  std::function<bool()> visualEffectsChecked;
  std::function<void()> uncheckVisualEffects;
  std::function<bool()> waveInputOpen;
  std::function<void()> closeWaveInput;

  // Handlers.
  void Viewtitles1Click();
  void Shuffle2Click();
  void MusicClearClick();
  void AllStopClick();
  void N19Click();
  void ApplySettings();

  // Widgets, by their names.
  QWidget* TopPanel() const { return topPanel_; }
  // A button group or music-toolbar switch of the player area by its name ("ListPanel", "PlayPanel",
  // "SoundPanel", "ToolPanelLeft", "ToolPanelRight"); null when there is none.
  QWidget* Group(const char* name) const;
  TCDPanelP* CDPanelP1() const { return cdPanel_; }
  // The frame of the player display; its height decides whether the level meters show.
  QWidget* Panel11() const { return panel11_; }
  TMMSlider* MMSlider1() const { return slider_; }
  QToolButton* Button(const char* name) const;
  QPushButton* PlayDropButton() const { return play_; }
  QPushButton* PlayReplaceDropButton() const { return playReplace_; }
  TViewProgFrm* ViewProgFrm() const { return viewProg_.get(); }
  QMenu* Music1() const { return music1_; }

 private:
  class View;
  class Dialogs;
  class StoreAccess;

  void BuildPlayerArea();
  void ConnectPlayerArea();
  void BuildMenus();
  QToolButton* AddButton(QWidget* parent, const char* name, const char* hint, int icon);
  void ShowBusyNotice();
  void ApplyTransport(const TransportButtons& b);
  void ApplyFaces(const TransportFaces& faces, const std::string& pauseHint);
  void SetResetChoice(ResetChoice choice);
  bool OpenOwnStore();
  bool TuneExists(int32_t key) const;
  void StartLoadedProgram();

  TMasterFrm& frm_;
  TDMM2* store_ = nullptr;
  TLibraryPanel* library_ = nullptr;
  std::unique_ptr<TDMM2> ownStore_;
  std::shared_ptr<TAudioTap> synthTap_;
  ISequencer* sequencer_ = nullptr;
  std::unique_ptr<TMyMidi> midi_;
  std::unique_ptr<View> view_;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<StoreAccess> storeAdapter_;
  std::unique_ptr<SystemPlayFiles> files_;
  QtPlayClock* clock_ = nullptr;
  std::unique_ptr<PlayController> player_;
  std::unique_ptr<TViewProgFrm> viewProg_;
  TPlayPopup* popup_ = nullptr;
  TUnMIDIFrm* unMidi_ = nullptr;
  std::vector<std::string> popupKeys_;
  std::string pauseHint_ = "Pause|Pause play";

  QWidget* topPanel_ = nullptr;
  QWidget* panel11_ = nullptr;
  TCDPanelP* cdPanel_ = nullptr;
  TMMSlider* slider_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* playReplace_ = nullptr;
  std::vector<QToolButton*> buttons_;
  QMenu* music1_ = nullptr;
  QAction* looping1_ = nullptr;
  QAction* playLastProg_ = nullptr;
  std::vector<std::pair<QAction*, ResetChoice>> resets_;
};

}  // namespace tw
