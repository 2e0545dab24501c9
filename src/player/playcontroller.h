#pragma once
// The main window's player without its widgets: turns a tune key of the store into sound, runs the
// play tick, moves through the program and carries out the transport commands. Everything it touches
// outside itself (the store, the files, the dialogs, the event loop, the widgets) comes in through
// the interfaces below, so the whole of it runs in tests over a fake sequencer and a fake clock.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "player/mymidi.h"
#include "player/program.h"
#include "player/resetfiles.h"
#include "player/transport.h"
#include "store/records.h"

namespace tw {

class IPlayStore {
 public:
  virtual ~IPlayStore() = default;
  // Writes the stored ZIP of the tune to zipPath and reads its record; false when no live tune has
  // the key. Throws std::exception when the store fails.
  virtual bool ExtractBlob(TTuneRec& rec, const std::string& zipPath, int32_t key) = 0;
  virtual bool ReadByKey(TTuneRec& rec, int32_t key) = 0;
  virtual bool SetTuneTime(int32_t seconds, int32_t key) = 0;
  // Deletes the tune from the store and the views.
  virtual bool DeleteTune(int32_t key) = 0;
};

class IPlayFiles {
 public:
  virtual ~IPlayFiles() = default;
  // Something is at path: a file, a folder, a link (also one that leads nowhere).
  virtual bool Exists(const std::string& path) = 0;
  virtual bool Delete(const std::string& path) = 0;
  virtual bool Move(const std::string& from, const std::string& to) = 0;
  // Creates or replaces the file with exactly these bytes.
  virtual bool Write(const std::string& path, std::string_view bytes) = 0;
  // The only entry of a stored tune's ZIP into folder (UnzipSingleFile).
  virtual bool Unzip(const std::string& zip, const std::string& folder, std::string& message,
                     std::string& path) = 0;
};

// The files on disk and the store's unzip routine.
class SystemPlayFiles : public IPlayFiles {
 public:
  bool Exists(const std::string& path) override;
  bool Delete(const std::string& path) override;
  bool Move(const std::string& from, const std::string& to) override;
  bool Write(const std::string& path, std::string_view bytes) override;
  bool Unzip(const std::string& zip, const std::string& folder, std::string& message,
             std::string& path) override;
};

class IPlayerDialogs {
 public:
  virtual ~IPlayerDialogs() = default;
  // The main window's message box (help context 0); returns the modal result.
  virtual int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons) = 0;
  virtual void Beep() {}
  // The notice that another program holds the MIDI output (it keeps itself from coming back within
  // two seconds of the user closing it).
  virtual void ShowDeviceBusyNotice() {}
  // Shown only in debug mode.
  virtual void DebugMsg(const std::string&) {}
};

// The event loop: waits run it (the play tick and clicks are handled meanwhile) until the awaited
// state, a shut-down or the timeout.
class IPlayerClock {
 public:
  virtual ~IPlayerClock() = default;
  // True when done() held; false on a shut-down or after timeoutMs.
  virtual bool WaitUntil(const std::function<bool()>& done, int timeoutMs) = 0;
  virtual void SetTickEnabled(bool on) = 0;
  virtual bool TickEnabled() const = 0;
  // One extra tick after ms, while the tick is enabled: the end of a title is seen as it comes,
  // not up to a whole tick later.
  virtual void TickAfter(int /*ms*/) {}
};

struct PanelInfo {
  std::string category, artist, title, programMessage;
  int n = 0, m = 0, elapsedSec = 0, lengthSec = 0;
  bool operator==(const PanelInfo&) const = default;
};

// The widgets the player drives; every call may do nothing.
class IPlayerView {
 public:
  virtual ~IPlayerView() = default;
  // The position slider in whole seconds; false when the slider refuses the maximum.
  virtual bool SetSliderMax(int) { return true; }
  virtual void SetSliderPosition(int) {}
  virtual void SetPanelInfo(const PanelInfo&) {}
  virtual void ShowPanelMessage(const std::string&) {}
  virtual void ApplyTransport(const TransportButtons&) {}
  virtual void ApplyFaces(const TransportFaces&, const std::string& /*pauseHint*/) {}
  // The play-list window, when it is shown.
  virtual void RefreshProgramWindow() {}
  virtual void SetVisualEffects(bool /*on*/, bool /*reportErrors*/, bool /*shrinkPanel*/) {}
  virtual bool VisualEffectsChecked() { return false; }
  virtual void UncheckVisualEffects() {}
  virtual bool WaveInputOpen() { return false; }
  virtual void CloseWaveInput() {}
  // "TW_TrackBar_Perc" to the plug-in's receiver, without waiting for it.
  virtual void ReportPosition(int /*perMille*/) {}
  virtual void Hourglass(bool) {}
  virtual void FocusTopPanel() {}
  // A title of the store has started.
  virtual void TitleStarted(int32_t /*key*/) {}
  // A reset file (its name) has started to play before a title.
  virtual void ResetStarted(const std::string& /*name*/) {}
};

struct PlayerPaths {
  std::string appDir;  // with a trailing "/"
  std::string tempTuneDir;
  std::string tempTrashDir;
};

// What became of an attempt to play a title.
enum class PlayOutcome {
  Started,
  Ready,    // the user stopped play while the title was being started: it waits, open, at its start
  Busy,     // another program holds the output: notice shown, program erased
  Dropped,  // the title cannot be played; it left the program
  Halted,   // the title is fine but nothing can play now (no sound, the played copy stuck)
  Failed,   // an unexpected failure; the title stays in the program
  GaveWay,  // a newer command came while the title was being started; it did not start
};

// PlayMIDI's result.
enum class PlayResult { Started, Ready, Busy, FileRejected, Failed, GaveWay };

// Bounds of the waits for the player.
inline constexpr int kPlayerWaitMs = 5000;

class PlayController {
 public:
  PlayController(TMyMidi& midi, IPlayStore& store, IPlayFiles& files, IPlayerDialogs& dialogs,
                 IPlayerClock& clock, IPlayerView& view, ProgramList& list, int& index, bool& active,
                 PlayerPaths paths);

  std::function<bool()> ShuttingDown;

  // Settings the menus keep.
  ResetChoice resetChoice = ResetChoice::None;
  bool looping = true;  // "&Auto looping"

  // Panel texts.
  std::string CategoryText = "No category";
  std::string ArtistText = "No artist";
  std::string TitleText = "No title";
  std::string ProgramMessage;

  TProgram& Program() { return program_; }
  TMyMidi& Midi() { return midi_; }
  int32_t PlayingKey() const { return playingKey_; }
  bool PlayStarting() const { return playStarting_; }
  bool StopRequested() const { return stopRequested_; }
  bool ProgramErased() const { return programErased_; }
  bool SliderDragging() const { return sliderDragging_; }
  int SliderPosition() const { return sliderPos_; }
  int SliderMax() const { return sliderMax_; }
  const std::string& InternalMIDIFile() const { return internalMidiFile_; }
  const TransportFaces& Faces() const { return faces_; }
  bool Advancing() const { return advancing_; }
  // The player's state as the user's commands left it: while a title is being started, the state
  // it will start in (stopped or paused when the user asked so meanwhile).
  TMidiPlayState ShownMode();

  // ---- Playing a title ----
  PlayOutcome PlayFromMasterKey(int32_t key);
  PlayResult PlayMIDI(const std::string& fileName);
  void Timer1Timer();
  void UpdateTransportButtons();

  // ---- The program ----
  void AdvanceProgram(bool forward);
  void PlayNextClick() { StepClick(true); }
  void BackClick() { StepClick(false); }
  void RemoveFromProgram(int32_t key);
  // The titles go to the top and the first of them plays ("Add + Play", "PLAY: &Top of program").
  void PlayReplaceDragDrop(const std::vector<std::string>& keys);
  // The titles join the end; without an active program the program starts ("Add").
  void PlayDragDrop(const std::vector<std::string>& keys);
  // "PLAY: &Replace program".
  void PlayRClick(const std::vector<std::string>& keys);
  void MusicClearClick();
  void ShuffleProgram();
  void Shuffle2Click();
  // The start-up's saved program: drops what cannot be played, then plays the first title.
  void StartLoadedProgram(const std::function<bool(int32_t)>& keyExists);
  void SeedShuffle(uint32_t seed) { random_.seed(seed); }

  // ---- The play-list window ----
  void PlayFromRow(int row);
  // Delete on row (1-based, 0 taken as 1). Returns the row to select afterwards.
  int DeleteRow(int row);
  void ClearFromWindow();
  void ShuffleFromWindow();

  // ---- Transport ----
  void PauseClick();
  void OneStopClick();
  void AllStopClick();
  void RepeatSBClick();
  void SliderTrack(int position);
  void SliderTrackEnd();
  // After the output-port dialog closed; the new port is already in the player.
  void AfterPortChange(int oldPort, bool doRestartOnPortChange, bool restartPosOnPortChange);

 private:
  bool Stopping() const { return ShuttingDown && ShuttingDown(); }
  TMidiPlayState Mode() { return midi_.GetMode(); }
  // Waits (running the event loop, at most kPlayerWaitMs) until a title that was asked to play has
  // started, or is already over.
  void WaitUntilStartedOrOver();
  int Show(const std::string& text, MsgDlgType kind = MsgDlgType::Error,
           MsgDlgButtons buttons = kButtonsCancel);
  void Drop(int32_t key);
  PlayOutcome PlayExtracted(int32_t key, const TTuneRec& rec, const std::string& path);
  void PlayResets();
  bool ReplacePlayedCopy(const std::string& fileName);
  PlayResult StartPlayedCopy();
  // stopped: the title is open but not playing (PlayResult::Ready).
  void AfterStart(bool stopped);
  void SetNoneTexts();
  void StepClick(bool forward);
  // One advance; it gives way to an advance asked for meanwhile (pendingAdvance_).
  void AdvanceOnce(bool forward);
  // The advances asked for while the last one ran, newest last, each giving way to the next.
  void RunPendingAdvances();
  // A title is being started, or an advance asked for meanwhile is about to start one.
  bool StartUnderWay() const { return playStarting_ || pendingAdvance_.has_value(); }
  // The title being started is not to start: a newer advance replaces it, or the user erased the
  // program and stopped play.
  bool StartGivesWay() const { return pendingAdvance_ || startCommand_ == StartCommand::EraseStop; }
  // OneStopClick on the title that is there.
  void StopOrRestart();
  void SetFaces(const TransportFaces& faces);
  void SetPauseFace(bool paused);
  // A Stop or Pause given while a title starts is taken back: the title plays as it starts.
  void LetStartPlay();

  TMyMidi& midi_;
  IPlayStore& store_;
  IPlayFiles& files_;
  IPlayerDialogs& dialogs_;
  IPlayerClock& clock_;
  IPlayerView& view_;
  TProgram program_;
  PlayerPaths paths_;
  std::string internalMidiFile_;
  int32_t playingKey_ = -1;
  bool playStarting_ = false;
  bool stopRequested_ = false;
  bool programErased_ = false;
  bool sliderDragging_ = false;
  bool advancing_ = false;
  // An advance asked for while one runs: its direction.
  std::optional<bool> pendingAdvance_;
  // What the user's transport commands given while a title is being started ask of it; it holds for
  // the title that starts next, through titles that fail and advances that replace it.
  enum class StartCommand { Play, Pause, Stop, EraseStop };
  StartCommand startCommand_ = StartCommand::Play;
  int sliderPos_ = 0;
  int sliderMax_ = 1000;
  int32_t tickKey_ = -1;
  int tickLengthMs_ = 0;
  TransportFaces faces_;
  std::string pauseHint_ = "Pause|Pause play";
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace tw
