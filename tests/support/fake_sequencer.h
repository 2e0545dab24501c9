#pragma once
// A sequencer for tests: no sound, a virtual clock that the test moves on, failures on request, and
// a hook that runs inside Play so a test can look at the player while the sequencer works.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/sequencer/sequencer.h"

namespace tw::testing {

class FakeSequencer : public ISequencer {
 public:
  int Open(SongImage song, int port, int& deviceId) override {
    calls.push_back("Open " + std::to_string(port));
    if (int code = Failure("Open")) return code;
    open_ = true;
    openedPort = port;
    lengthMs_ = song.clock ? song.clock->TickToUs(song.clock->EndTick()) / 1000 : 0;
    mode_ = SeqMode::Stopped;
    positionMs_ = 0;
    deviceId = ++devices_;
    return kSeqOk;
  }
  int Play(int64_t fromMs) override {
    calls.push_back("Play " + std::to_string(fromMs));
    if (onPlay) onPlay();
    if (!open_) return kSeqNotOpen;
    if (int code = Failure("Play")) return code;
    positionMs_ = std::clamp<int64_t>(fromMs, 0, lengthMs_);
    mode_ = positionMs_ < lengthMs_ ? SeqMode::Playing : SeqMode::Stopped;
    return kSeqOk;
  }
  int Pause() override {
    calls.push_back("Pause");
    if (!open_) return kSeqNotOpen;
    if (int code = Failure("Pause")) return code;
    if (mode_ == SeqMode::Playing) mode_ = SeqMode::Paused;
    return kSeqOk;
  }
  int Stop() override {
    calls.push_back("Stop");
    if (!open_) return kSeqNotOpen;
    if (int code = Failure("Stop")) return code;
    mode_ = SeqMode::Stopped;
    return kSeqOk;
  }
  void Close() override {
    calls.push_back("Close");
    open_ = false;
    mode_ = SeqMode::NotReady;
  }
  int Mode(SeqMode& mode) override {
    if (int code = Failure("Mode")) return code;
    mode = open_ ? mode_ : SeqMode::NotReady;
    return kSeqOk;
  }
  int PositionMs(int64_t& ms) override {
    if (!open_) return kSeqNotOpen;
    if (int code = Failure("Position")) return code;
    ms = positionMs_;
    return kSeqOk;
  }
  int LengthMs(int64_t& ms) override {
    if (!open_) return kSeqNotOpen;
    if (int code = Failure("Length")) return code;
    ms = lengthMs_;
    return kSeqOk;
  }
  std::vector<std::string> OutputPorts() override { return ports; }

  // The virtual clock: a playing song moves on and stops at its end.
  void Advance(int64_t ms) {
    if (mode_ != SeqMode::Playing) return;
    positionMs_ = std::min(positionMs_ + ms, lengthMs_);
    if (positionMs_ == lengthMs_) mode_ = SeqMode::Stopped;
  }

  std::vector<std::string> ports;
  std::map<std::string, int> failures;  // operation name -> error code it returns
  std::function<void()> onPlay;
  std::vector<std::string> calls;
  int openedPort = -2;

 private:
  int Failure(const std::string& operation) const {
    const auto it = failures.find(operation);
    return it == failures.end() ? kSeqOk : it->second;
  }

  bool open_ = false;
  SeqMode mode_ = SeqMode::NotReady;
  int64_t lengthMs_ = 0;
  int64_t positionMs_ = 0;
  int devices_ = 0;
};

}  // namespace tw::testing
