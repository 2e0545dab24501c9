// The main window's player: the controller with its store, dialogs, event loop and widgets, and the
// call points of start-up, shut-down and the other processes' messages.
#include "app/ui/masterfrm_player.h"

#include <QApplication>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <stdexcept>

#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "platform/msgbus.h"
#include "platform/qt/placement.h"
#include "platform/trace.h"
#include "player/ui/cdpanel.h"
#include "player/ui/playpopup.h"
#include "player/ui/qtplayclock.h"
#include "player/ui/unmidi.h"
#include "player/ui/viewprog.h"
#include "store/perflist.h"
#include "store/tdmm2.h"

namespace tw {

// The store as the player reads it: whichever TDMM2 is open.
class TMasterPlayer::StoreAccess : public IPlayStore {
 public:
  explicit StoreAccess(TMasterPlayer& owner) : owner_(owner) {}
  bool ExtractBlob(TTuneRec& rec, const std::string& zipPath, int32_t key) override {
    return Open().MyDB.ExtractBlob(rec, zipPath, key);
  }
  bool ReadByKey(TTuneRec& rec, int32_t key) override {
    TDMM2* s = owner_.Store();
    return s && s->MyDB.ReadByKey(rec, key);
  }
  bool SetTuneTime(int32_t seconds, int32_t key) override { return Open().MyDB.SetTuneTimeFMK(seconds, key); }
  bool DeleteTune(int32_t key) override { return Open().DeleteTune(key); }

 private:
  // Throws instead of returning null, so ExtractBlob, SetTuneTime and DeleteTune end in an
  // exception while no store is open. ReadByKey goes through Store() itself and answers false in
  // that case.
  TDMM2& Open() {
    TDMM2* s = owner_.Store();
    if (!s) throw std::runtime_error("The tune store is not open");
    return *s;
  }
  TMasterPlayer& owner_;
};

class TMasterPlayer::Dialogs : public IPlayerDialogs {
 public:
  explicit Dialogs(TMasterPlayer& owner) : owner_(owner) {}
  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons) override {
    return owner_.frm_.ShowMessageDlg(MsgText::Quote(text), kind, buttons, 0);
  }
  void Beep() override { QApplication::beep(); }
  void ShowDeviceBusyNotice() override { owner_.ShowBusyNotice(); }
  void DebugMsg(const std::string& text) override { owner_.frm_.DebugMsg(text); }

 private:
  TMasterPlayer& owner_;
};

class TMasterPlayer::View : public IPlayerView {
 public:
  explicit View(TMasterPlayer& owner) : owner_(owner), busFolder_(BusFolder()) {}
  bool SetSliderMax(int value) override {
    owner_.slider_->setMaximum(value);
    // Reading the maximum back tells the caller whether the slider took the value.
    return owner_.slider_->maximum() == value;
  }
  void SetSliderPosition(int value) override {
    // A position that arrives while the user holds the thumb is dropped, or it would pull the
    // thumb away in mid-drag.
    if (!owner_.slider_->isSliderDown()) owner_.slider_->setValue(value);
  }
  void SetPanelInfo(const PanelInfo& i) override {
    owner_.cdPanel_->SetInfo(i.category, i.artist, i.title, i.programMessage, i.n, i.m, i.elapsedSec,
                             i.lengthSec);
  }
  void ShowPanelMessage(const std::string& text) override { owner_.cdPanel_->ShowMessage(text); }
  void ApplyTransport(const TransportButtons& b) override { owner_.ApplyTransport(b); }
  void ApplyFaces(const TransportFaces& faces, const std::string& pauseHint) override {
    owner_.ApplyFaces(faces, pauseHint);
  }
  void RefreshProgramWindow() override { owner_.RefreshProgramWindow(); }
  void SetVisualEffects(bool on, bool reportErrors, bool shrinkPanel) override {
    // The effects callbacks may be unset. The commands then do nothing and the two queries answer
    // false, so the controller can run without the effects part.
    if (owner_.setVisualEffects) owner_.setVisualEffects(on, reportErrors, shrinkPanel);
  }
  bool VisualEffectsChecked() override {
    return owner_.visualEffectsChecked && owner_.visualEffectsChecked();
  }
  void UncheckVisualEffects() override {
    if (owner_.uncheckVisualEffects) owner_.uncheckVisualEffects();
  }
  bool WaveInputOpen() override { return owner_.waveInputOpen && owner_.waveInputOpen(); }
  void CloseWaveInput() override {
    if (owner_.closeWaveInput) owner_.closeWaveInput();
  }
  void ReportPosition(int perMille) override {
    // Posted, never sent: the plug-in's receiver must not hold up the tick.
    BusMessage msg;
    msg.name = kMsgTrackBarPerc;
    msg.wParam = perMille;
    BusPost(busFolder_, kPluginReceiverClass, std::move(msg), 200);
  }
  void Hourglass(bool on) override {
    if (on) {
      // Qt stacks override cursors, so each call with true needs exactly one with false, or the
      // wait cursor stays.
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }
  void FocusTopPanel() override { owner_.topPanel_->setFocus(); }
  void TitleStarted(int32_t key) override { Trace("play", std::to_string(key)); }
  void ResetStarted(const std::string& name) override { Trace("reset", name); }

 private:
  TMasterPlayer& owner_;
  std::string busFolder_;
};

// The order of construction matters. PlayController takes the sequencer wrapper, store adapter,
// files, dialogs, clock and view by reference, so they are made first. BuildPlayerArea hands midi_
// to the display, and BuildMenus ends in ApplySettings, which writes to player_ and midi_, so both
// follow the controller. The transport update comes last because it reaches the buttons and the
// Program menu through the view.
TMasterPlayer::TMasterPlayer(TMasterFrm& frm) : QObject(&frm), frm_(frm) {
  MasterCore& core = frm.core();
  // The synthesizer hands every rendered block to the tap, so the visual effects show the music
  // itself; the tap drops the frames until the effects switch it on.
  synthTap_ = std::make_shared<TAudioTap>();
  std::unique_ptr<ISequencer> sequencer = CreateSystemSequencer(TAudioTap::Feeder(synthTap_));
  // Taken before the move, which leaves the local pointer null. It stays usable only while midi_
  // lives.
  sequencer_ = sequencer.get();
  midi_ = std::make_unique<TMyMidi>(std::move(sequencer));
  view_ = std::make_unique<View>(*this);
  dialogs_ = std::make_unique<Dialogs>(*this);
  storeAdapter_ = std::make_unique<StoreAccess>(*this);
  files_ = std::make_unique<SystemPlayFiles>();
  clock_ = new QtPlayClock(this);
  const AppPaths& paths = core.paths();
  player_ = std::make_unique<PlayController>(
      *midi_, *storeAdapter_, *files_, *dialogs_, *clock_, *view_, core.progList, core.progIndex,
      core.progActive, PlayerPaths{paths.appDir, paths.tempTuneDir, paths.tempTrashDir});
  player_->ShuttingDown = [&core] { return core.shuttingDown; };
  clock_->shuttingDown = player_->ShuttingDown;
  clock_->onTick = [this] { player_->Timer1Timer(); };

  BuildPlayerArea();
  BuildMenus();
  popup_ = new TPlayPopup(&frm);
  // The three entries read popupKeys_ when they are triggered, so they act on the titles of the
  // latest ShowPlayPopup call.
  connect(popup_->PlayT, &QAction::triggered, this, [this] { player_->PlayReplaceDragDrop(popupKeys_); });
  connect(popup_->PlayB, &QAction::triggered, this, [this] { player_->PlayDragDrop(popupKeys_); });
  connect(popup_->PlayR, &QAction::triggered, this, [this] { player_->PlayRClick(popupKeys_); });
  viewProg_ = std::make_unique<TViewProgFrm>(
      *player_, [this](int32_t key, TTuneRec& rec) { return storeAdapter_->ReadByKey(rec, key); });
  viewProg_->visualEffectsChecked = [this] { return view_->VisualEffectsChecked(); };
  viewProg_->shuffleEnabled = [this] { return Button("Shuffle")->isEnabled(); };
  viewProg_->mainButtons = [this](bool shuffleBackNext, bool musicClear) {
    for (const char* name : {"Shuffle", "Back", "PlayNext"}) {
      frm_.SetCommandEnabled(Button(name), shuffleBackNext);
    }
    frm_.SetCommandEnabled(Button("MusicClear"), musicClear);
  };

  frm.seams.playerIsPlaying = [this] { return midi_->GetMode() == mpsPlaying; };
  frm.seams.playerLengthMs = [this] { return static_cast<long long>(midi_->LengthMs()); };
  frm.seams.playerPlayFrom = [this](long long ms) { midi_->PlayFrom(static_cast<int>(ms)); };
  frm.seams.applyPlayerSettings = [this] { ApplySettings(); };
  core.startup.advanceProgram = [this] { StartLoadedProgram(); };
  core.startup.updateTransportButtons = [this] { player_->UpdateTransportButtons(); };
  core.shutdown.closePlayer = [this] {
    // The ticks stop first, so that no timer call works on a sequencer that is already closed.
    clock_->SetTickEnabled(false);
    midi_->Close();
  };
  core.shutdown.hidePlayListWindow = [this] { viewProg_->hide(); };
  if (TLibraryPanel* lib = frm.library()) ConnectLibrary(*lib);
  // BuildLibrary fills the same call point, so this fallback is used only when that has not run
  // before.
  if (!core.startup.openStore) {
    // Nobody else opens the store (yet): the player opens the library's own.
    core.startup.openStore = [this] { return OpenOwnStore(); };
    core.shutdown.closeStore = [this] {
      // Null when OpenOwnStore never ran or failed.
      if (ownStore_) ownStore_->FormClose();
    };
  }
  player_->UpdateTransportButtons();
}

// Users go before what they use: the ticks stop and the display lets go of the sequencer, then
// viewProg_ goes, which refers to player_, then player_, which refers to midi_.
TMasterPlayer::~TMasterPlayer() {
  clock_->SetTickEnabled(false);
  cdPanel_->AttachPlayer(nullptr);
  if (library_) {
    // The library outlives the player by a moment; its calls into the player end here.
    library_->removeFromProgram = nullptr;
    library_->refreshProgramWindow = nullptr;
    library_->playingKey = nullptr;
    library_->playerTexts = nullptr;
    library_->showPlayPopup = nullptr;
  }
  viewProg_.reset();
  player_.reset();
  midi_.reset();
}

// A store given through SetStore wins over the player's own, but only while it is open. The test
// is made on each call, so a store that has been closed counts as none and callers must not keep
// the pointer.
TDMM2* TMasterPlayer::Store() const {
  if (store_ && store_->MyDB.IsOpen()) return store_;
  if (ownStore_ && ownStore_->MyDB.IsOpen()) return ownStore_.get();
  return nullptr;
}

bool TMasterPlayer::OpenOwnStore() {
  const std::string& appDir = frm_.core().paths().appDir;
  ownStore_ = std::make_unique<TDMM2>(std::make_unique<TPerfList>(appDir), nullptr);
  ownStore_->MyDB.TempTrashDir = frm_.core().paths().tempTrashDir;
  try {
    // Joined without a separator, so appDir has to end in one: "x/" gives "x/Music", while "x"
    // would give "xMusic".
    ownStore_->MyDB.Open(appDir + "Music");
  } catch (const std::exception& e) {
    frm_.ShowMessageDlg(MsgText::Own("Error opening the tune store: ").quote(e.what()), MsgDlgType::Error,
                        kButtonsOK, 0);
    // Drops the store that failed to open, so the close call at shut-down finds nothing to close.
    ownStore_.reset();
    return false;
  }
  return true;
}

bool TMasterPlayer::TuneExists(int32_t key) const {
  const TDMM2* s = Store();
  // FindRecNo answers 0 for a key it does not find, so record numbers count as found from 1 on.
  return s && s->MyDB.FindRecNo(key) != 0;
}

void TMasterPlayer::StartLoadedProgram() {
  // Without a store nothing can be told apart or played; the saved program is kept for the next run.
  if (!Store()) return;
  player_->StartLoadedProgram([this](int32_t key) { return TuneExists(key); });
}

void TMasterPlayer::RemoveFromProgram(int32_t key) {
  player_->RemoveFromProgram(key);
}

void TMasterPlayer::RefreshProgramWindow() {
  // The view can ask for this before the constructor has made the window and after the destructor
  // has reset it.
  if (viewProg_) viewProg_->Refresh();
}

void TMasterPlayer::SetPlayerTexts(const std::string& title, const std::string& artist,
                                   const std::string& category) {
  player_->TitleText = title;
  player_->ArtistText = artist;
  player_->CategoryText = category;
}

void TMasterPlayer::ShowPlayPopup(const std::vector<std::string>& keys, bool playOnly) {
  // With no titles the menu still opens while a program is active; with neither there is nothing
  // to offer.
  if (keys.empty() && !player_->Program().Active()) return;
  popupKeys_ = keys;
  const QPoint at = QCursor::pos();
  if (playOnly) {
    popup_->ShowPlayOnlyPopup(player_->Program().Active(), at);
  } else {
    popup_->ShowPlayPopup(player_->Program().Active(), at);
  }
}

void TMasterPlayer::ShowBusyNotice() {
  // Made on first need and then reused; the main window is its parent and deletes it.
  if (!unMidi_) unMidi_ = new TUnMIDIFrm(&frm_);
  // A notice the user has just closed is not brought straight back by the next busy report.
  if (unMidi_->RecentlyClosed()) return;
  frm_.CenterForm(unMidi_);
  if (!unMidi_->isVisible()) unMidi_->show();
  unMidi_->raise();
  unMidi_->activateWindow();
}

void TMasterPlayer::Viewtitles1Click() {
  // A true answer means the click was used up by context help, so the command itself must not run.
  // sender() is only valid inside the slot call, so it is read here and not later.
  if (frm_.TryContextHelp(sender(), false)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TViewProgFrm& w = *viewProg_;
  // Only a hidden window is placed; one already on screen keeps the place and size the user gave
  // it.
  if (!w.isVisible()) {
    frm_.CenterForm(&w);
    // The window starts 30 below the main window's top and is 60 shorter. With the main window at
    // y 100 and 700 high, top is 130 and height 640. On a screen 768 high that ends at 770, so the
    // height becomes 768 - 130 - 35 = 603.
    int top = frm_.y() + 30;
    int height = frm_.height() - 60;
    // A main window that reaches above the screen, say at y -50, would give -20; the window then
    // starts at 30.
    if (top < 0) top = 30;
    const int screenHeight = frm_.screen() ? frm_.screen()->geometry().height() : 0;
    if (screenHeight > 0 && top + height > screenHeight) height = screenHeight - top - 35;
    // The minimum height wins over the computed one, which can be small or negative on a low
    // screen. KeepOnScreen then deals with what sticks out.
    w.setGeometry(w.x(), top, w.width(), std::max(height, w.minimumHeight()));
    KeepOnScreen(&w);
  }
  QApplication::restoreOverrideCursor();
  if (w.isMinimized()) w.showNormal();
  w.show();
  w.Refresh();
  w.raise();
  w.activateWindow();
}

void TMasterPlayer::Shuffle2Click() {
  if (frm_.TryContextHelp(sender(), false)) return;
  slider_->setFocus();
  player_->Shuffle2Click();
}

void TMasterPlayer::MusicClearClick() {
  if (frm_.TryContextHelp(sender(), false)) return;
  player_->MusicClearClick();
}

void TMasterPlayer::AllStopClick() {
  // Repaints at once, before the stop begins, instead of waiting for the event loop.
  frm_.repaint();
  player_->AllStopClick();
}

}  // namespace tw
