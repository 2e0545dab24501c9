/*
 * Wraps a sequencer as a player for one file at a time. Open reads the file named by MidiFile,
 * hands its song image to the sequencer and keeps the device id; deviceId_ at -1 means closed, and
 * the transport and query methods test it first. pausePosition_ carries the place from Pause to
 * Resume. Failures are kept by SetError and then returned, thrown or sent to OnStatus, depending
 * on the method.
 */
#include "player/mymidi.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/fileio.h"
#include "player/midifile.h"
#include "player/songimage.h"

namespace tw {

namespace {

constexpr char kNoDeviceOpen[] = "No MCI device open";

// Busy covers the sequencer calls that a timer running meanwhile must not interrupt with queries.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  // Runs on an exception too, such as the one LoadSong throws for an unreadable file. Scopes must
  // not nest: the inner one would clear the flag too early.
  ~BusyScope() { flag_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
};

// An int holds about 24.8 days of milliseconds; a longer time stays at the limit instead of
// wrapping round.
int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

TMyMidi::TMyMidi() : TMyMidi(CreateSystemSequencer()) {}

TMyMidi::TMyMidi(std::unique_ptr<ISequencer> sequencer) : sequencer_(std::move(sequencer)) {}

TMyMidi::~TMyMidi() { Close(); }

void TMyMidi::Report(const std::string& text, int code) {
  if (OnStatus) OnStatus(*this, text, code);
}

void TMyMidi::SetError(int code) {
  lastErrorCode_ = code;
  lastError_ = ErrorText(code);
}

int TMyMidi::LoadSong(SongImage& song) {
  if (!FileExists(MidiFile)) {
    fileSize_ = 0;
    return kSeqFileNotFound;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(MidiFile, ec);
  fileSize_ = ec ? 0 : static_cast<int64_t>(size);
  // Refuses an oversized file before any of it is read. When the size could not be found out, the
  // cap passed to ReadFileCapped still applies.
  if (!ec && size > TMidiData::kMaxFileSize) return kSeqBadFile;
  std::string image;
  std::string error;
  if (!ReadFileCapped(MidiFile, TMidiData::kMaxFileSize, image, &error)) {
    throw EFOpenError("Cannot open file \"" + MidiFile + "\". " + error);
  }
  try {
    song = MakeSongImage(image);
  } catch (const std::exception&) {
    // Contents that cannot be parsed become an error code, whereas a failed read leaves by
    // exception.
    return kSeqBadFile;
  }
  return kSeqOk;
}

int TMyMidi::Open() {
  SongImage song;
  int code;
  int id = -1;
  {
    BusyScope busy(busy_);
    code = LoadSong(song);
    std::vector<std::string> ports;
    GetOutPorts(&ports);
    // An index beyond the present port list falls back to the built-in synthesizer: with two
    // ports, 0 and 1 are valid and 2 becomes -1.
    if (OutPort < -1 || OutPort >= static_cast<int>(ports.size())) OutPort = -1;
    if (code == kSeqOk) code = sequencer_->Open(std::move(song), OutPort, id);
  }
  // The busy scope has ended here, so a handler of OnStatus can query the player.
  if (code != kSeqOk) {
    SetError(code);
    const bool portFailed = code == kSeqBadPort || code == kSeqPortFailed;
    Report(portFailed ? "Error setting port: " + ErrorText(code) : std::string("Error opening MCI device"), code);
    // Has an effect only when an earlier Open left a device id behind.
    Close();
    return code;
  }
  // Must precede GetLength, which answers 0 as long as deviceId_ is -1.
  deviceId_ = id;
  lengthMs_ = GetLength();
  Report("Device ID is " + std::to_string(deviceId_), 0);
  return 0;
}

void TMyMidi::PlayFromStart() {
  if (deviceId_ == -1) return;
  const int code = sequencer_->Play(0);
  if (code != kSeqOk) {
    SetError(code);
    throw EMidiPlayer(lastError_, code);
  }
  pausePosition_ = -1;
}

int TMyMidi::Pause() {
  if (deviceId_ == -1) throw EMidiPlayer(kNoDeviceOpen, 0);
  const int code = sequencer_->Pause();
  if (code != kSeqOk) {
    SetError(code);
    throw EMidiPlayer(lastError_, code);
  }
  // Read after the sequencer has paused, so that Resume continues from where the sound halted.
  pausePosition_ = GetPosition();
  return pausePosition_;
}

void TMyMidi::Resume() {
  // -1 marks that nothing is paused; 0 is a real position, the beginning of the title.
  if (pausePosition_ == -1) return;
  PlayFrom(pausePosition_);
  pausePosition_ = -1;
}

void TMyMidi::Stop() {
  if (deviceId_ == -1) throw EMidiPlayer(kNoDeviceOpen, 0);
  sequencer_->Stop();
}

void TMyMidi::Close() {
  if (deviceId_ == -1) return;
  sequencer_->Close();
  deviceId_ = -1;
}

void TMyMidi::PlayFrom(int position) {
  if (deviceId_ == -1) return;
  int code;
  {
    BusyScope busy(busy_);
    code = sequencer_->Play(position);
  }
  // A failure here is reported through OnStatus and not thrown, unlike in PlayFromStart, and
  // Resume passes through this path too.
  if (code != kSeqOk) {
    SetError(code);
    Report("Error setting new play position", code);
  } else {
    Report("No apparent problem setting position", 0);
  }
}

int TMyMidi::GetLength() {
  if (deviceId_ == -1) {
    Report("No MIDI device open", 0);
    return 0;
  }
  int64_t ms = 0;
  if (const int code = sequencer_->LengthMs(ms); code != kSeqOk) {
    SetError(code);
    return 0;
  }
  return ClampToInt(ms);
}

TMidiPlayState TMyMidi::GetMode() {
  if (deviceId_ == -1) return mpsClosed;
  // Answered from the flag alone, because the sequencer is in the middle of an Open or Play call.
  if (busy_) return mpsSeeking;
  SeqMode mode = SeqMode::NotReady;
  if (const int code = sequencer_->Mode(mode); code != kSeqOk) {
    SetError(code);
    Report(lastError_, code);
    return mpsError;
  }
  switch (mode) {
    case SeqMode::NotReady: return mpsClosed;
    case SeqMode::Stopped: return mpsStopped;
    case SeqMode::Playing: return mpsPlaying;
    case SeqMode::Paused: return mpsPaused;
  }
  return mpsOther;
}

int TMyMidi::GetPosition() {
  // The 0 also stands for "not known now", so a caller that must tell it from the beginning has to
  // look at Busy or GetMode.
  if (deviceId_ == -1 || busy_) return 0;
  int64_t ms = 0;
  if (const int code = sequencer_->PositionMs(ms); code != kSeqOk) {
    SetError(code);
    return 0;
  }
  return ClampToInt(ms);
}

std::string TMyMidi::ErrorText(int code) const {
  std::string text = sequencer_->ErrorText(code);
  return text.empty() ? "Undefined error code" : text;
}

bool TMyMidi::GetOutPorts(std::vector<std::string>* list) {
  if (!list) return false;
  list->clear();
  const std::vector<std::string> names = sequencer_->OutputPorts();
  // The number in front is the value OutPort takes for that port, so the sequencer's order must be
  // kept.
  for (size_t i = 0; i < names.size(); ++i) list->push_back(std::to_string(i) + "," + names[i]);
  return true;
}

}  // namespace tw
