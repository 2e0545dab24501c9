// Moving through the program, the commands that change it, and those of the play-list window.
#include <algorithm>
#include <optional>
#include <utility>

#include "player/playcontroller.h"
#include "player/playscopes.h"

namespace tw {

using playscopes::FlagScope;
using playscopes::Hourglass;

void PlayController::AdvanceProgram(bool forward) {
  if (advancing_) {
    // The waits of a running advance (or replay) let other commands through: a hand-over, a drop,
    // a pop-up entry, Next. The last command the user gave wins: the running start gives way at its
    // next step, and this advance runs when it returns, taking back a Stop or Pause given before it.
    pendingAdvance_ = forward;
    LetStartPlay();
    return;
  }
  FlagScope advancing(advancing_);
  startCommand_ = StartCommand::Play;
  AdvanceOnce(forward);
  RunPendingAdvances();
}

void PlayController::RunPendingAdvances() {
  for (std::optional<bool> next = std::exchange(pendingAdvance_, std::nullopt); next;
       next = std::exchange(pendingAdvance_, std::nullopt)) {
    AdvanceOnce(*next);
  }
  view_.RefreshProgramWindow();
}

void PlayController::AdvanceOnce(bool forward) {
  // Each entry is tried at most once, so a program of titles that all fail comes to an end.
  const int attempts = program_.Count();
  bool endReached = false;
  bool started = false;
  bool tickStopped = false;
  for (int attempt = 0; !pendingAdvance_; ++attempt) {
    if (Stopping()) {
      // The program is left as it is, for the shut-down to save.
      program_.SetActive(false);
      clock_.SetTickEnabled(false);
      pendingAdvance_.reset();
      return;
    }
    if (program_.Empty()) break;
    if (attempt >= attempts) {
      stopRequested_ = true;
      break;
    }
    clock_.SetTickEnabled(false);
    tickStopped = true;
    endReached = program_.Step(forward, looping);
    playingKey_ = program_.KeyAt(program_.Index());
    program_.SetActive(true);
    const PlayOutcome outcome = PlayFromMasterKey(playingKey_);
    if (outcome == PlayOutcome::Started || outcome == PlayOutcome::Ready) {
      started = true;
      break;
    }
    if (outcome == PlayOutcome::Busy || outcome == PlayOutcome::Halted || outcome == PlayOutcome::GaveWay)
      break;
    // The drop left the index on the title before the failed one, where a step forward finds the
    // title that followed it; going backward, the title before is the one to try next.
    if (outcome == PlayOutcome::Dropped && !forward) program_.SetIndex(program_.Index() + 1);
  }
  if (tickStopped) clock_.SetTickEnabled(true);
  if (pendingAdvance_) return;
  if (started && endReached) {
    // The end of a program without looping: its first title waits, paused, at its start.
    clock_.WaitUntil(
        [this] {
          if (pendingAdvance_) return true;
          TMidiPlayState s = Mode();
          if (s == mpsPlaying) {
            PauseClick();
            s = Mode();
          }
          return s == mpsPaused || (s != mpsPlaying && s != mpsSeeking);
        },
        kPlayerWaitMs);
  } else if (started && !view_.WaveInputOpen()) {
    WaitUntilStartedOrOver();
  }
}

void PlayController::StepClick(bool forward) {
  {
    Hourglass busy(view_);
    AdvanceProgram(forward);
  }
  UpdateTransportButtons();
}

void PlayController::RemoveFromProgram(int32_t key) {
  program_.RemoveFromProgram(key);
  UpdateTransportButtons();
  view_.RefreshProgramWindow();
}

void PlayController::PlayReplaceDragDrop(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  {
    Hourglass busy(view_);
    program_.InsertAtProgramTop(keys);
    program_.SetIndex(-1);
    AdvanceProgram(true);
  }
  UpdateTransportButtons();
}

void PlayController::PlayDragDrop(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  {
    Hourglass busy(view_);
    program_.AppendToProgram(keys);
    if (!program_.Active()) {
      program_.SetIndex(-1);
      AdvanceProgram(true);
    }
    view_.RefreshProgramWindow();
  }
  UpdateTransportButtons();
}

void PlayController::PlayRClick(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  MusicClearClick();
  PlayReplaceDragDrop(keys);
}

void PlayController::MusicClearClick() {
  program_.Erase();
  UpdateTransportButtons();
  view_.RefreshProgramWindow();
}

void PlayController::ShuffleProgram() {
  program_.Shuffle(random_);
}

void PlayController::Shuffle2Click() {
  if (!program_.Active()) return;
  ShuffleProgram();
  program_.SetIndex(-1);
  {
    Hourglass busy(view_);
    AdvanceProgram(true);
  }
  UpdateTransportButtons();
}

void PlayController::StartLoadedProgram(const std::function<bool(int32_t)>& keyExists) {
  // Only keys of tunes still in the store can be played; anything else would fail one by one.
  std::vector<std::string>& entries = program_.Entries();
  std::vector<std::string> kept;
  for (const std::string& entry : entries) {
    const std::optional<int32_t> key = ProgramKey(entry);
    if (key && (!keyExists || keyExists(*key))) kept.push_back(std::to_string(*key));
  }
  entries = std::move(kept);
  program_.SetIndex(-1);
  if (!program_.Empty()) AdvanceProgram(true);
  UpdateTransportButtons();
}

void PlayController::PlayFromRow(int row) {
  if (program_.Empty()) return;
  {
    Hourglass busy(view_);
    program_.SetIndex(row - 2);
    AdvanceProgram(true);
  }
  // A title started from the window is played as from the main window: Pause and Stop must act on it.
  UpdateTransportButtons();
}

int PlayController::DeleteRow(int row) {
  if (program_.Empty()) return 1;
  const int r = std::clamp(row, 1, program_.Count());
  std::vector<std::string>& entries = program_.Entries();
  entries.erase(entries.begin() + (r - 1));
  if (program_.Empty()) {
    // The last title is gone: the program is erased as by Clear, not left active and empty.
    program_.Erase();
    UpdateTransportButtons();
    view_.RefreshProgramWindow();
    return 1;
  }
  const int index = program_.Index();
  if (r == index + 1) {
    Hourglass busy(view_);
    // The title that followed plays; after the last title the program goes on as at its end.
    program_.SetIndex(program_.Count() < r ? program_.Count() : index - 1);
    AdvanceProgram(true);
  } else if (r <= index) {
    program_.SetIndex(index - 1);
  }
  UpdateTransportButtons();
  view_.RefreshProgramWindow();
  return program_.Index() + 1;
}

void PlayController::ClearFromWindow() {
  program_.Erase();
  UpdateTransportButtons();
  view_.RefreshProgramWindow();
}

void PlayController::ShuffleFromWindow() {
  {
    Hourglass busy(view_);
    ShuffleProgram();
    program_.SetIndex(-1);
    AdvanceProgram(true);
  }
  UpdateTransportButtons();
}

}  // namespace tw
