#pragma once
// The MIDI player component: plays one MIDI file on the sequencer and answers state and position
// queries in milliseconds. It holds no play list and no timer.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sequencer/sequencer.h"

namespace tw {

enum TMidiPlayState : int {
  mpsClosed = 0,
  mpsPaused = 1,
  mpsPlaying = 2,
  mpsStopped = 3,
  mpsOpen = 4,
  mpsSeeking = 5,
  mpsError = 6,
  mpsOther = 7,
};

// A failure of the player; code is the sequencer's error code (kSeqDeviceBusy for an output that
// another program holds), 0 when the sequencer was not asked.
class EMidiPlayer : public std::runtime_error {
 public:
  EMidiPlayer(const std::string& text, int code) : std::runtime_error(text), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

class TMyMidi {
 public:
  // (sender, status message, error code or 0)
  using MMStatus = std::function<void(TMyMidi& sender, const std::string& statusMessage, int n)>;

  // On the system sequencer.
  TMyMidi();
  explicit TMyMidi(std::unique_ptr<ISequencer> sequencer);
  ~TMyMidi();
  TMyMidi(const TMyMidi&) = delete;
  TMyMidi& operator=(const TMyMidi&) = delete;

  std::string MidiFile;
  MMStatus OnStatus;
  // An index into GetOutPorts; -1 the built-in synthesizer (the MIDI mapper of old).
  int OutPort = -1;

  int DeviceId() const { return deviceId_; }
  int PausePosition() const { return pausePosition_; }
  int64_t FileSize() const { return fileSize_; }
  int LengthMs() const { return lengthMs_; }
  const std::string& LastError() const { return lastError_; }
  // The sequencer's code of LastError (kSeqDeviceBusy: the output is held by another program).
  int LastErrorCode() const { return lastErrorCode_; }
  bool Busy() const { return busy_; }

  // 0, or the code of the failed step. Throws EFOpenError when MidiFile exists but cannot be read.
  int Open();
  // Throws EMidiPlayer when the sequencer cannot start.
  void PlayFromStart();
  // The position kept; throws EMidiPlayer with no device open or when the sequencer fails.
  int Pause();
  void Resume();
  // Throws EMidiPlayer with no device open; a failure of the sequencer is ignored.
  void Stop();
  void Close();
  void PlayFrom(int position);
  int GetLength();
  // Never throws: a failing query is mpsError.
  TMidiPlayState GetMode();
  int GetPosition();
  std::string ErrorText(int code) const;
  // One line "index,name" per MIDI output port; false only when list is null.
  bool GetOutPorts(std::vector<std::string>* list);

 private:
  void Report(const std::string& text, int code);
  void SetError(int code);
  int LoadSong(SongImage& song);

  std::unique_ptr<ISequencer> sequencer_;
  int deviceId_ = -1;
  int pausePosition_ = -1;
  int64_t fileSize_ = 0;
  int lengthMs_ = 0;
  std::string lastError_;
  int lastErrorCode_ = 0;
  bool busy_ = false;
};

}  // namespace tw
