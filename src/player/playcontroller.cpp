// Playing a title: from the store's ZIP to the played copy on the sequencer, and the play tick.
#include "player/playcontroller.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/fileio.h"
#include "platform/text.h"
#include "player/mididuration.h"
#include "player/playscopes.h"
#include "store/tunezip.h"

namespace tw {

namespace {

constexpr char kCrLf2[] = "\r\n\r\n";
constexpr int kDeleteAttempts = 4;
constexpr int kTickIntervalMs = 250;

// Only a file the sequencer refused to read is the file's fault. Every other failure lies with the
// system (no SoundFont, no audio, a port, a synthesizer or player that could not be made) and would
// meet every title alike: offering to delete each of them would empty the library.
bool RejectsFile(int code) {
  return code == kSeqBadFile;
}

}  // namespace

using playscopes::FlagScope;
using playscopes::Swallow;

bool SystemPlayFiles::Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}
bool SystemPlayFiles::Delete(const std::string& path) {
  return std::remove(path.c_str()) == 0;
}
bool SystemPlayFiles::Move(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
bool SystemPlayFiles::Write(const std::string& path, std::string_view bytes) {
  return AtomicWriteFile(path, bytes);
}
bool SystemPlayFiles::Unzip(const std::string& zip, const std::string& folder, std::string& message,
                            std::string& path) {
  return UnzipSingleFile(zip, folder, message, path);
}

PlayController::PlayController(TMyMidi& midi, IPlayStore& store, IPlayFiles& files, IPlayerDialogs& dialogs,
                               IPlayerClock& clock, IPlayerView& view, ProgramList& list, int& index,
                               bool& active, PlayerPaths paths)
    : midi_(midi),
      store_(store),
      files_(files),
      dialogs_(dialogs),
      clock_(clock),
      view_(view),
      program_(list, index, active),
      paths_(std::move(paths)),
      internalMidiFile_(paths_.appDir + "AInternal.MID") {}

int PlayController::Show(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons) {
  return dialogs_.ShowMessageDlg(text, kind, buttons);
}

void PlayController::Drop(int32_t key) {
  program_.RemoveFromProgram(key);
  if (program_.Empty()) program_.SetActive(false);
}

PlayOutcome PlayController::PlayFromMasterKey(int32_t key) {
  const std::string zipPath = paths_.tempTuneDir + "AAAZip.Zip";
  if (files_.Exists(zipPath)) files_.Delete(zipPath);
  program_.Entries();
  TTuneRec rec;
  std::string failure;
  try {
    if (!store_.ExtractBlob(rec, zipPath, key))
      failure = "Tune " + std::to_string(key) + " is not in the store";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) {
    Show("Error extract music data:" + std::string(kCrLf2) + failure);
    Drop(key);
    return PlayOutcome::Dropped;
  }
  std::string message;
  std::string path;
  if (!files_.Unzip(zipPath, paths_.tempTuneDir, message, path)) {
    Show("Error unzipping in play:" + std::string(kCrLf2) + message + kCrLf2 +
             "Please contact Tunewright support.",
         MsgDlgType::Error, kButtonsOK);
    Drop(key);
    return PlayOutcome::Dropped;
  }
  if (!files_.Delete(zipPath) && files_.Exists(zipPath)) files_.Delete(zipPath);
  int64_t size = 0;
  if (GetMidiFileKind(path, size) <= 0) {
    Drop(key);
    Show("Cannot play: " + path + (size == 0 ? " is empty !" : " is NOT A VALID MIDI FILE !"));
    return PlayOutcome::Dropped;
  }
  return PlayExtracted(key, rec, path);
}

PlayOutcome PlayController::PlayExtracted(int32_t key, const TTuneRec& rec, const std::string& path) {
  try {
    playingKey_ = key;
    const PlayResult result = PlayMIDI(path);
    switch (result) {
      case PlayResult::Started:
      case PlayResult::Ready:
        break;
      case PlayResult::Busy:
        // Nothing plays, so the panel names no title.
        SetNoneTexts();
        clock_.SetTickEnabled(true);
        return PlayOutcome::Busy;
      case PlayResult::FileRejected:
        Drop(key);
        dialogs_.Beep();
        if (Show("File may be corrupted: Delete from database?", MsgDlgType::Warning, kButtonsYesNo) ==
            mrYes) {
          store_.DeleteTune(key);
        }
        return PlayOutcome::Dropped;
      case PlayResult::Failed:
        // The failure was reported; the next title would meet it again, so the program waits for
        // the user instead of going on by itself.
        stopRequested_ = true;
        return PlayOutcome::Halted;
      case PlayResult::GaveWay:
        return PlayOutcome::GaveWay;
    }
    TitleText = Trim(rec.Title);
    ArtistText = Trim(Trim(rec.FirstName) + " " + Trim(rec.LastName));
    CategoryText = Trim(rec.CategoryName);
    const StartCommand asked = std::exchange(startCommand_, StartCommand::Play);
    stopRequested_ = result == PlayResult::Ready;
    clock_.SetTickEnabled(true);
    if (result == PlayResult::Ready) return PlayOutcome::Ready;
    view_.TitleStarted(key);
    if (asked == StartCommand::Pause) PauseClick();
    return PlayOutcome::Started;
  } catch (const std::exception& e) {
    Show(std::string("Play problem: ") + e.what());
    if (!stopRequested_) StopOrRestart();
    return PlayOutcome::Failed;
  }
}

PlayResult PlayController::PlayMIDI(const std::string& fileName) {
  internalMidiFile_ = paths_.appDir + "AInternal.MID";
  // Whatever is in the way of the first name and cannot be removed (a copy another program holds, a
  // folder with something in it) leaves the played copy to the second name.
  if (files_.Exists(internalMidiFile_) && !files_.Delete(internalMidiFile_)) {
    internalMidiFile_ = paths_.appDir + "AInternal2.MID";
  }
  dialogs_.DebugMsg(fileName + " is confirmed as a valid MIDI.");
  FlagScope starting(playStarting_);
  midi_.Close();
  dialogs_.DebugMsg("MIDI player is closed.");
  if (resetChoice != ResetChoice::None) PlayResets();
  dialogs_.DebugMsg("MIDI resets have been executed.");
  if (StartGivesWay()) {
    // A newer command came while the resets played: it plays, not this title (or nothing plays).
    files_.Delete(fileName);
    return PlayResult::GaveWay;
  }
  if (!ReplacePlayedCopy(fileName)) return PlayResult::Failed;
  const PlayResult started = StartPlayedCopy();
  if (started != PlayResult::Started && started != PlayResult::Ready) return started;
  AfterStart(started == PlayResult::Ready);
  return started;
}

void PlayController::PlayResets() {
  const std::string gm = paths_.tempTrashDir + kGMResetFileName;
  const std::string gs = paths_.tempTrashDir + kGSResetFileName;
  files_.Write(gm, GMResetBytes());
  files_.Write(gs, GSResetBytes());
  for (const std::string& name : ResetOrder(resetChoice)) {
    if (StartGivesWay()) break;  // the title they were for will not start
    const std::string file = paths_.tempTrashDir + name;
    int64_t size = 0;
    if (!files_.Exists(file) || GetMidiFileKind(file, size) != 1) continue;
    Swallow([&] {
      midi_.MidiFile = file;
      if (midi_.Open() != 0) return;
      midi_.PlayFromStart();
      view_.ResetStarted(name);
      clock_.WaitUntil(
          [this] {
            const TMidiPlayState s = Mode();
            return s != mpsPlaying && s != mpsSeeking;
          },
          kPlayerWaitMs);
      midi_.Stop();
      midi_.Close();
    });
  }
  midi_.Close();
  if (files_.Exists(gm)) files_.Delete(gm);
  if (files_.Exists(gs)) files_.Delete(gs);
}

bool PlayController::ReplacePlayedCopy(const std::string& fileName) {
  if (files_.Exists(internalMidiFile_)) {
    for (int i = 0; i < kDeleteAttempts && !Stopping(); ++i) {
      if (files_.Delete(internalMidiFile_)) break;
    }
    if (files_.Exists(internalMidiFile_)) {
      Show("Could not delete InternalMIDIFile " + internalMidiFile_);
      return false;
    }
  }
  dialogs_.DebugMsg("InternalMIDIFile has been deleted.");
  if (!files_.Move(fileName, internalMidiFile_)) {
    Show("Could not rename " + fileName + " to " + internalMidiFile_);
    return false;
  }
  dialogs_.DebugMsg("AMIDIFile has been renamed.");
  midi_.MidiFile = internalMidiFile_;
  dialogs_.DebugMsg("MIDIPlayer.MIDIFile has been assigned.");
  return true;
}

PlayResult PlayController::StartPlayedCopy() {
  int code = 0;
  std::string openError;
  try {
    code = midi_.Open();
  } catch (const std::exception& e) {
    code = kSeqFileUnreadable;
    openError = e.what();
  }
  if (code != 0) {
    Swallow([&] { midi_.Close(); });
    Show("MIDI Open/Close error = " + (openError.empty() ? midi_.LastError() : openError));
    return RejectsFile(code) ? PlayResult::FileRejected : PlayResult::Failed;
  }
  dialogs_.DebugMsg("MIDIPlayer has been opened.");
  if (startCommand_ == StartCommand::Stop) {
    // Stop came while the title was being started: it waits at its beginning, as Stop leaves a
    // title, and Restart plays it.
    programErased_ = false;
    return PlayResult::Ready;
  }
  try {
    midi_.PlayFromStart();
    faces_.pauseGlyph = Glyph::Pause;
    view_.ApplyFaces(faces_, pauseHint_);
    programErased_ = false;
    return PlayResult::Started;
  } catch (const std::exception& e) {
    const auto* player = dynamic_cast<const EMidiPlayer*>(&e);
    const int failed = player ? player->Code() : 0;
    PlayResult result = RejectsFile(failed) ? PlayResult::FileRejected : PlayResult::Failed;
    if (failed == kSeqDeviceBusy) {
      view_.ShowPanelMessage("MIDI device unavailable");
      dialogs_.ShowDeviceBusyNotice();
      program_.Erase();
      result = PlayResult::Busy;
    } else {
      Swallow([&] {
        view_.SetVisualEffects(false, false, true);
        view_.UncheckVisualEffects();
      });
      Show("MIDI Play exception:" + std::string(kCrLf2) + e.what());
    }
    Swallow([&] { midi_.Stop(); });
    return result;
  }
}

void PlayController::AfterStart(bool stopped) {
  dialogs_.DebugMsg("MIDIPlayer should be playing.");
  playStarting_ = false;
  if (stopped) {
    Swallow([this] { view_.CloseWaveInput(); });
  } else {
    view_.SetVisualEffects(view_.VisualEffectsChecked(), false, true);
  }
  const int lengthSec = midi_.LengthMs() / 1000;
  sliderMax_ = lengthSec;
  if (!view_.SetSliderMax(lengthSec)) {
    sliderMax_ = 4000;
    view_.SetSliderMax(sliderMax_);
  }
  // A length that could not be measured keeps the duration the store already has.
  if (lengthSec <= 0) return;
  try {
    store_.SetTuneTime(lengthSec, playingKey_);
  } catch (const std::exception&) {
    Show("Problem in SetTuneTimeFMK");
  }
}

void PlayController::SetNoneTexts() {
  CategoryText = ArtistText = TitleText = "None";
  ProgramMessage = "No program";
}

void PlayController::Timer1Timer() {
  const TMidiPlayState state = Mode();
  // The length is read once for each title, at the first tick that sees it.
  const auto followTitle = [this] {
    if (playingKey_ == tickKey_) return;
    tickKey_ = playingKey_;
    tickLengthMs_ = midi_.LengthMs();
  };
  followTitle();
  int lengthSec = tickLengthMs_ / 1000;
  const int positionMs = midi_.GetPosition();
  int elapsedSec = positionMs / 1000;
  try {
    // A title has ended when the sequencer no longer plays it: a stop at its end (or a failure).
    // The whole seconds played say nothing about the end, and a paused title has not ended.
    const bool running = state == mpsPlaying || state == mpsPaused || state == mpsSeeking;
    if (!running) {
      if (program_.Active() && !playStarting_ && !stopRequested_ && !advancing_) {
        clock_.SetTickEnabled(false);
        AdvanceProgram(true);
        clock_.SetTickEnabled(true);
        // The next title may pause at the end of the program, or none may start at all.
        UpdateTransportButtons();
        // The panel names the title that follows: it shows that title's times, not the ended one's.
        followTitle();
        lengthSec = tickLengthMs_ / 1000;
        elapsedSec = midi_.GetPosition() / 1000;
      } else {
        sliderPos_ = 0;
        view_.SetSliderPosition(0);
      }
    } else if (!sliderDragging_) {
      if (state == mpsPlaying && tickLengthMs_ - positionMs < kTickIntervalMs) {
        clock_.TickAfter(tickLengthMs_ - positionMs + 2);
      }
      sliderPos_ = elapsedSec;
      view_.SetSliderPosition(sliderPos_);
      view_.ReportPosition(sliderMax_ >= 1 ? sliderPos_ * 1000 / sliderMax_ : 0);
    }
    if (!program_.Empty()) {
      ProgramMessage.clear();
    } else if (state == mpsPlaying || state == mpsPaused) {
      ProgramMessage = "Ending play with this title";
    } else {
      SetNoneTexts();
      UpdateTransportButtons();
    }
    view_.SetPanelInfo(PanelInfo{CategoryText, ArtistText, TitleText, ProgramMessage, program_.Index() + 1,
                                 program_.Count(), sliderDragging_ ? sliderPos_ : elapsedSec, lengthSec});
  } catch (...) {
    // The tick runs again in 250 ms.
  }
}

TMidiPlayState PlayController::ShownMode() {
  if (StartUnderWay()) {
    switch (startCommand_) {
      case StartCommand::Play:
        break;
      case StartCommand::Pause:
        return mpsPaused;
      case StartCommand::Stop:
        return mpsStopped;
      case StartCommand::EraseStop:
        return mpsClosed;
    }
  }
  return Mode();
}

void PlayController::UpdateTransportButtons() {
  TransportInput in;
  in.state = ShownMode();
  in.stopRequested = stopRequested_;
  in.progActive = program_.Active();
  in.programErased = programErased_;
  in.count = program_.Count();
  const TransportButtons buttons = UpdateTransport(in, faces_);
  faces_ = buttons.faces;
  view_.ApplyTransport(buttons);
}

void PlayController::SetFaces(const TransportFaces& faces) {
  faces_ = faces;
  view_.ApplyFaces(faces_, pauseHint_);
}

void PlayController::SetPauseFace(bool paused) {
  pauseHint_ = paused ? "Resume" : "Pause";
  faces_.pauseGlyph = paused ? Glyph::Play : Glyph::Pause;
  view_.ApplyFaces(faces_, pauseHint_);
}

void PlayController::LetStartPlay() {
  // The buttons go back to what they show for a title that plays, as after Resume or Restart.
  if (startCommand_ == StartCommand::Pause) SetPauseFace(false);
  if (startCommand_ == StartCommand::Stop) {
    faces_.oneStopHint = kHintStopCurrent;
    view_.ApplyFaces(faces_, pauseHint_);
  }
  startCommand_ = StartCommand::Play;
}

}  // namespace tw
