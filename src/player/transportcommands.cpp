// The transport commands: pause and resume, stop and restart, stop and erase, play again, seeking
// with the position slider and the change of the output port.
#include "player/playcontroller.h"
#include "player/playscopes.h"

namespace tw {

using playscopes::FlagScope;
using playscopes::Hourglass;
using playscopes::Swallow;

void PlayController::PauseClick() {
  if (StartUnderWay()) {
    // The title being started has not played yet: it starts paused at its beginning, or, when the
    // user resumes meanwhile, plays. A stopped start has nothing to pause.
    if (startCommand_ == StartCommand::Play) {
      startCommand_ = StartCommand::Pause;
      SetPauseFace(true);
    } else if (startCommand_ == StartCommand::Pause) {
      LetStartPlay();
    }
    UpdateTransportButtons();
    view_.RefreshProgramWindow();
    return;
  }
  const TMidiPlayState state = Mode();
  bool changed = false;
  if (state == mpsPlaying) {
    midi_.Pause();
    view_.SetVisualEffects(false, false, false);
    changed = true;
  } else if (state == mpsPaused) {
    midi_.Resume();
    view_.SetVisualEffects(view_.VisualEffectsChecked(), false, false);
    changed = true;
  }
  if (changed) SetPauseFace(state == mpsPlaying);
  UpdateTransportButtons();
  if (changed) {
    clock_.WaitUntil(
        [this] {
          const TMidiPlayState s = Mode();
          return s == mpsPaused || s == mpsPlaying;
        },
        kPlayerWaitMs);
  }
  view_.RefreshProgramWindow();
}

void PlayController::OneStopClick() {
  if (StartUnderWay()) {
    // The title being started has not played yet: Stop keeps it from playing, and a second click
    // (Restart) lets it play. After "Erase and stop play" nothing starts either way.
    if (startCommand_ == StartCommand::Stop) {
      LetStartPlay();
    } else if (startCommand_ != StartCommand::EraseStop) {
      startCommand_ = StartCommand::Stop;
    }
    UpdateTransportButtons();
    view_.RefreshProgramWindow();
    return;
  }
  StopOrRestart();
}

void PlayController::StopOrRestart() {
  {
    Hourglass busy(view_);
    const TMidiPlayState state = Mode();
    if (state == mpsPlaying || state == mpsPaused) {
      midi_.PlayFrom(0);
      midi_.Stop();
      stopRequested_ = true;
      if (program_.Empty()) {
        program_.SetActive(false);
        SetNoneTexts();
        midi_.Close();
      }
      Swallow([this] { view_.CloseWaveInput(); });
    } else {
      stopRequested_ = false;
      if (state != mpsClosed) {
        midi_.PlayFrom(0);
        midi_.PlayFromStart();
        faces_.oneStopHint = kHintStopCurrent;
        pauseHint_ = "Pause|Pause play";
        view_.ApplyFaces(faces_, pauseHint_);
        view_.SetVisualEffects(view_.VisualEffectsChecked(), false, false);
      }
    }
    UpdateTransportButtons();
  }
  clock_.WaitUntil(
      [this] {
        const TMidiPlayState s = Mode();
        return s == mpsStopped || s == mpsPlaying || s == mpsClosed;
      },
      kPlayerWaitMs);
  view_.RefreshProgramWindow();
}

void PlayController::AllStopClick() {
  if (Show("Are you sure you want stop play and erase your music program?", MsgDlgType::Confirmation,
           kButtonsYesNo) != mrYes) {
    return;
  }
  if (StartUnderWay()) {
    // The title being started, or the one an advance asked for meanwhile, must not start.
    startCommand_ = StartCommand::EraseStop;
    pendingAdvance_.reset();
  }
  program_.Erase();
  midi_.Close();
  view_.SetVisualEffects(false, false, false);
  stopRequested_ = true;
  programErased_ = true;
  faces_.oneStopGlyph = Glyph::Stop;
  view_.ApplyFaces(faces_, pauseHint_);
  SetNoneTexts();
  UpdateTransportButtons();
  view_.RefreshProgramWindow();
}

void PlayController::WaitUntilStartedOrOver() {
  clock_.WaitUntil(
      [this] {
        if (pendingAdvance_) return true;  // a newer command is waiting to run
        // A title paused (by the user, or as it started) has started too.
        const TMidiPlayState s = Mode();
        return s == mpsPlaying || s == mpsPaused || s == mpsStopped || s == mpsClosed;
      },
      kPlayerWaitMs);
}

void PlayController::RepeatSBClick() {
  if (!program_.Active()) return;
  if (StartUnderWay()) {
    // The title being started starts from its beginning anyway; Repeat only takes back a Stop or
    // Pause given meanwhile. A second start inside this one would cut its reset files short.
    if (startCommand_ != StartCommand::EraseStop) LetStartPlay();
    UpdateTransportButtons();
    view_.RefreshProgramWindow();
    return;
  }
  const bool replay = Mode() != mpsClosed;
  if (replay && advancing_) {
    // An advance waits for its title: what comes during this start is left to it.
    PlayFromMasterKey(playingKey_);
  } else if (replay) {
    // This start takes the advances asked for while it runs, as an advance does.
    FlagScope starting(advancing_);
    startCommand_ = StartCommand::Play;
    PlayFromMasterKey(playingKey_);
    RunPendingAdvances();
  }
  UpdateTransportButtons();
  if (replay) WaitUntilStartedOrOver();
  view_.RefreshProgramWindow();
}

void PlayController::SliderTrack(int position) {
  sliderDragging_ = true;
  sliderPos_ = position;
}

void PlayController::SliderTrackEnd() {
  const TMidiPlayState state = Mode();
  if (state == mpsPlaying || state == mpsPaused) {
    // A drag that ends while paused does not seek; the next tick puts the thumb back.
    if (sliderDragging_ && state == mpsPlaying) {
      Hourglass busy(view_);
      midi_.PlayFrom(sliderPos_ * 1000);
    }
  } else {
    sliderPos_ = 0;
    view_.SetSliderPosition(0);
  }
  sliderDragging_ = false;
  view_.FocusTopPanel();
}

void PlayController::AfterPortChange(int oldPort, bool doRestartOnPortChange, bool restartPosOnPortChange) {
  if (midi_.OutPort == oldPort || Mode() != mpsPlaying) return;
  if (!doRestartOnPortChange && !restartPosOnPortChange) return;
  const int positionMs = midi_.GetPosition();
  clock_.SetTickEnabled(false);
  {
    Hourglass busy(view_);
    Swallow([this] { RepeatSBClick(); });
    if (restartPosOnPortChange) midi_.PlayFrom(positionMs);
  }
  clock_.SetTickEnabled(true);
}

}  // namespace tw
