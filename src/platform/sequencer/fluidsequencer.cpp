#include "platform/sequencer/fluidsequencer.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/fileio.h"
#include "platform/sequencer/soundfont.h"

namespace tw {

namespace {

constexpr int kNoteOn = 0x90;
constexpr int kChannels = 16;
constexpr int kSustainPedal = 64;
constexpr int kSostenutoPedal = 66;
// Bytes 12 and 13 of a Standard MIDI File hold the header's division word.
constexpr size_t kDivisionOffset = 12;

void InstallQuietFluidLog() {
  static std::once_flag once;
  // Warnings (missing presets, memory pinning) are not the user's business; errors still show.
  std::call_once(once, [] {
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
  });
}

// Releases every note, also those held by a pedal, so that nothing hangs after a stop or a seek.
void SilenceSynth(fluid_synth_t* synth) {
  fluid_synth_all_notes_off(synth, -1);
  for (int channel = 0; channel < kChannels; ++channel) {
    fluid_synth_cc(synth, channel, kSustainPedal, 0);
    fluid_synth_cc(synth, channel, kSostenutoPedal, 0);
  }
}

// The message bytes of a channel event from the player; 0 for events that do not go to a port.
size_t ChannelMessage(fluid_midi_event_t* event, uint8_t (&msg)[3]) {
  const int type = fluid_midi_event_get_type(event);
  msg[0] = static_cast<uint8_t>(type | fluid_midi_event_get_channel(event));
  switch (type) {
    case 0x80:
    case 0x90:
      msg[1] = static_cast<uint8_t>(fluid_midi_event_get_key(event));
      msg[2] = static_cast<uint8_t>(fluid_midi_event_get_velocity(event));
      return 3;
    case 0xA0:
      msg[1] = static_cast<uint8_t>(fluid_midi_event_get_key(event));
      msg[2] = static_cast<uint8_t>(fluid_midi_event_get_value(event));
      return 3;
    case 0xB0:
      msg[1] = static_cast<uint8_t>(fluid_midi_event_get_control(event));
      msg[2] = static_cast<uint8_t>(fluid_midi_event_get_value(event));
      return 3;
    case 0xC0:
    case 0xD0:
      msg[1] = static_cast<uint8_t>(fluid_midi_event_get_program(event));
      return 2;
    case 0xE0: {
      const int pitch = fluid_midi_event_get_pitch(event);
      msg[1] = static_cast<uint8_t>(pitch & 0x7F);
      msg[2] = static_cast<uint8_t>((pitch >> 7) & 0x7F);
      return 3;
    }
    default:
      return 0;
  }
}

// FluidSynth plays only divisions in ticks per quarter note. A SMPTE division (frames per second and
// ticks per frame) becomes 3 x ticks per frame per quarter note at a fixed tempo that gives each
// tick its real length; the tempo map keeps the file's own SMPTE time for positions.
bool ConvertSmpteDivision(std::string& smf, int& tempoUs) {
  const auto hi = static_cast<uint8_t>(smf[kDivisionOffset]);
  const auto lo = static_cast<uint8_t>(smf[kDivisionOffset + 1]);
  tempoUs = 0;
  if (!(hi & 0x80)) return (hi | lo) != 0;
  const int fps = 256 - hi;
  if (lo == 0) return false;
  const double framesPer100s = fps == 29 ? 2997.0 : fps * 100.0;
  const int division = 3 * lo;
  smf[kDivisionOffset] = static_cast<char>(division >> 8);
  smf[kDivisionOffset + 1] = static_cast<char>(division & 0xFF);
  tempoUs = static_cast<int>(std::lround(3e8 / framesPer100s));
  return true;
}

}  // namespace

FluidSequencer::FluidSequencer(FluidSequencerOptions options) : options_(std::move(options)) {
  if (options_.soundFontFolders.empty()) options_.soundFontFolders = SoundFontFolders();
  loader_ = std::thread([this] { Load(); });
}

FluidSequencer::~FluidSequencer() {
  if (loader_.joinable()) loader_.join();
  if (cardRester_.joinable()) {
    {
      std::lock_guard lock(restMu_);
      restStop_ = true;
    }
    restCv_.notify_all();
    cardRester_.join();
  }
  Close();
  fileRenderer_.Stop();
  ReleaseOutput();
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

double FluidSequencer::Gain() const {
  // The synthesizer exists only once the loader has finished; until then it has the gain it will get.
  std::lock_guard lock(readyMu_);
  if (!ready_ || !synth_) return pendingGain_;
  return fluid_synth_get_gain(synth_);
}

void FluidSequencer::SetGain(double gain) {
  gain = std::clamp(gain, 0.0, 10.0);
  {
    // The start-up sets the saved gain while the SoundFont may still load: the loader applies it.
    std::lock_guard lock(readyMu_);
    if (!ready_) {
      pendingGain_ = gain;
      return;
    }
  }
  if (!synth_) return;
  // fluid_synth_set_gain is safe while the rendering thread runs.
  fluid_synth_set_gain(synth_, static_cast<float>(gain));
}

void FluidSequencer::Load() {
  InstallQuietFluidLog();
  settings_ = new_fluid_settings();
  fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
  fluid_settings_setint(settings_, "synth.lock-memory", 0);
  synth_ = new_fluid_synth(settings_);
  int result = kSeqOk;
  std::string error;
  soundFontPath_ = FindSoundFont(options_.soundFont, options_.soundFontFolders);
  if (!synth_) {
    result = kSeqPlayFailed;
  } else if (soundFontPath_.empty()) {
    result = kSeqNoSoundFont;
  } else if (!FileExists(soundFontPath_)) {
    result = kSeqNoSoundFont;
    error = soundFontPath_ + " does not exist";
  } else if (fluid_synth_sfload(synth_, soundFontPath_.c_str(), 1) == FLUID_FAILED) {
    result = kSeqSoundFontFailed;
    error = soundFontPath_;
  }
  std::string audioError;
  if (synth_ && !options_.audioFile.empty()) {
    fileRenderer_.Start([this](float* l, float* r, int n) { return Render(l, r, n); }, kSampleRate,
                        options_.blockFrames, options_.audioFile, &audioError);
  }
  std::lock_guard lock(readyMu_);
  if (synth_) fluid_synth_set_gain(synth_, static_cast<float>(pendingGain_));
  loadResult_ = result;
  loadError_ = error;
  audioError_ = audioError;
  ready_ = true;
  readyCv_.notify_all();
}

int FluidSequencer::WaitReady() {
  std::unique_lock lock(readyMu_);
  readyCv_.wait(lock, [this] { return ready_; });
  return loadResult_;
}

std::string FluidSequencer::ErrorText(int code) const {
  std::string text = SequencerErrorText(code);
  std::lock_guard lock(readyMu_);
  const std::string& detail = code == kSeqNoAudio ? audioError_ : loadError_;
  if (ready_ && !detail.empty() && (code == kSeqNoSoundFont || code == kSeqSoundFontFailed || code == kSeqNoAudio)) {
    text += " (" + detail + ")";
  }
  return text;
}

bool FluidSequencer::Render(float* left, float* right, int frames) {
  std::lock_guard lock(mu_);
  float* fx[4] = {left, right, left, right};
  float* out[2] = {left, right};
  fluid_synth_process(synth_, frames, 4, fx, 2, out);
  // With a MIDI port the synthesizer renders only silence, which needs no shaping.
  if (port_ < 0) tone_.Process(left, right, frames);
  renderedFrames_ += frames;
  // A seek takes effect only once the player has loaded its file, which it does while rendering; it
  // is applied first thing in the player's next step, so notes may sound from then on.
  if (player_ && pendingSeekTick_ >= 0 && fluid_player_get_total_ticks(player_) > 0) {
    fluid_player_seek(player_, pendingSeekTick_);
    pendingSeekTick_ = -1;
  }
  if (mode_ == SeqMode::Playing && PositionLocked() >= lengthUs_) {
    baseUs_ = lengthUs_;
    EndPlayLocked(SeqMode::Stopped);
  }
  if (options_.tap) options_.tap(left, right, frames);
  // A note still held or dying away, or the reverberation's tail, keeps the output going.
  const bool sounding = mode_ == SeqMode::Playing || player_ != nullptr ||
                        fluid_synth_get_active_voice_count(synth_) > 0 || Audible(left, right, frames);
  quiet_ = silence_.Block(renderedFrames_ * 1'000'000 / kSampleRate, sounding);
  return !quiet_;
}

bool FluidSequencer::OutputResting() const {
  {
    std::lock_guard lock(mu_);
    if (!quiet_) return false;
  }
  // The renderers rest once they have seen the quiet block; the card's stream once it is closed.
  if (fileRenderer_.Running()) return fileRenderer_.Resting();
  std::lock_guard out(outputMu_);
  if (portPacer_.Running() && !portPacer_.Resting()) return false;
  return audioDriver_ == nullptr;
}

int FluidSequencer::AudioCallback(void* data, int len, int, float*[], int nout, float* out[]) {
  if (nout < 2) return FLUID_FAILED;
  auto* self = static_cast<FluidSequencer*>(data);
  if (!self->Render(out[0], out[1], len)) self->AskCardRest();
  return FLUID_OK;
}

void FluidSequencer::AskCardRest() {
  {
    std::lock_guard lock(restMu_);
    restAsked_ = true;
  }
  restCv_.notify_one();
}

void FluidSequencer::CardRestLoop() {
  std::unique_lock lock(restMu_);
  for (;;) {
    restCv_.wait(lock, [this] { return restAsked_ || restStop_; });
    if (restStop_) return;
    restAsked_ = false;
    lock.unlock();
    {
      // A play that came meanwhile has woken the output; it waits here until the stream is closed and
      // then opens it again.
      std::lock_guard out(outputMu_);
      bool quiet = false;
      {
        std::lock_guard state(mu_);
        quiet = quiet_;
      }
      if (quiet && audioDriver_) {
        delete_fluid_audio_driver(audioDriver_);
        audioDriver_ = nullptr;
      }
    }
    lock.lock();
  }
}

int FluidSequencer::OnMidiEvent(void* data, fluid_midi_event_t* event) {
  auto* self = static_cast<FluidSequencer*>(data);
  // Until the seek is on its way the player is still at the start of the song.
  if (self->pendingSeekTick_ >= 0 && fluid_midi_event_get_type(event) == kNoteOn) return FLUID_OK;
  if (self->port_ < 0) return fluid_synth_handle_midi_event(self->synth_, event);
  uint8_t msg[3];
  const size_t size = ChannelMessage(event, msg);
  if (size) self->alsaOut_.Send(msg, size);
  return FLUID_OK;
}

int FluidSequencer::Open(SongImage song, int port, int& deviceId) {
  std::string smf = std::move(song.smf);
  int smpteTempo = 0;
  if (!song.clock || smf.size() < 14 || smf.compare(0, 4, "MThd") != 0 || !ConvertSmpteDivision(smf, smpteTempo)) {
    return kSeqBadFile;
  }
  AlsaPort destination;
  if (port < -1) return kSeqBadPort;
  if (port >= 0) {
    const std::vector<AlsaPort> ports = ListAlsaOutputPorts(options_.alsaSequencer);
    if (static_cast<size_t>(port) >= ports.size()) return kSeqBadPort;
    destination = ports[static_cast<size_t>(port)];
  }
  Close();
  {
    std::lock_guard lock(mu_);
    open_ = true;
    port_ = port;
    alsaPort_ = destination;
    smf_ = std::move(smf);
    clock_ = std::move(song.clock);
    smpteTempo_ = smpteTempo;
    lengthUs_ = std::max<int64_t>(0, clock_->TickToUs(clock_->EndTick()));
    mode_ = SeqMode::Stopped;
    baseUs_ = 0;
    deviceId = ++deviceCounter_;
  }
  // Taken now so that playing starts without delay; a failure is retried and reported by Play.
  AcquireOutput();
  return kSeqOk;
}

int FluidSequencer::Play(int64_t fromMs) {
  int port;
  {
    std::lock_guard lock(mu_);
    if (!open_) return kSeqNotOpen;
    port = port_;
  }
  const int loaded = WaitReady();
  if (!synth_) return kSeqPlayFailed;
  if (port < 0 && loaded != kSeqOk) return loaded;
  if (const int output = AcquireOutput(); output != kSeqOk) return output;

  std::lock_guard lock(mu_);
  if (!open_) return kSeqNotOpen;
  EndPlayLocked(SeqMode::Stopped);
  baseUs_ = std::clamp<int64_t>(fromMs, 0, lengthUs_ / 1000) * 1000;
  framesAtPlay_ = renderedFrames_;
  if (baseUs_ >= lengthUs_) return kSeqOk;  // nothing left to play: stopped at the end
  player_ = new_fluid_player(synth_);
  if (!player_) return kSeqPlayFailed;
  if (fluid_player_add_mem(player_, smf_.data(), smf_.size()) != FLUID_OK) {
    EndPlayLocked(SeqMode::Stopped);
    return kSeqBadFile;
  }
  fluid_player_set_playback_callback(player_, &OnMidiEvent, this);
  if (smpteTempo_) fluid_player_set_tempo(player_, FLUID_PLAYER_TEMPO_EXTERNAL_MIDI, smpteTempo_);
  const int64_t tick = baseUs_ > 0 ? std::min<int64_t>(clock_->UsToTick(baseUs_), INT32_MAX) : 0;
  pendingSeekTick_ = tick > 0 ? static_cast<int>(tick) : -1;
  if (fluid_player_play(player_) != FLUID_OK) {
    EndPlayLocked(SeqMode::Stopped);
    return kSeqPlayFailed;
  }
  mode_ = SeqMode::Playing;
  return kSeqOk;
}

int FluidSequencer::Pause() {
  std::lock_guard lock(mu_);
  if (!open_) return kSeqNotOpen;
  if (mode_ == SeqMode::Playing) {
    baseUs_ = PositionLocked();
    EndPlayLocked(SeqMode::Paused);
  }
  return kSeqOk;
}

int FluidSequencer::Stop() {
  std::lock_guard lock(mu_);
  if (!open_) return kSeqNotOpen;
  if (mode_ == SeqMode::Playing) baseUs_ = PositionLocked();
  EndPlayLocked(SeqMode::Stopped);
  return kSeqOk;
}

void FluidSequencer::Close() {
  {
    std::lock_guard lock(mu_);
    if (!open_) return;
    EndPlayLocked(SeqMode::NotReady);
    open_ = false;
    smf_.clear();
    clock_.reset();
  }
  ReleaseOutput();
}

int FluidSequencer::Mode(SeqMode& mode) {
  std::lock_guard lock(mu_);
  mode = open_ ? mode_ : SeqMode::NotReady;
  return kSeqOk;
}

int FluidSequencer::PositionMs(int64_t& ms) {
  std::lock_guard lock(mu_);
  if (!open_) return kSeqNotOpen;
  ms = PositionLocked() / 1000;
  return kSeqOk;
}

int FluidSequencer::LengthMs(int64_t& ms) {
  std::lock_guard lock(mu_);
  if (!open_) return kSeqNotOpen;
  ms = lengthUs_ / 1000;
  return kSeqOk;
}

std::vector<std::string> FluidSequencer::OutputPorts() {
  std::vector<std::string> names;
  for (const AlsaPort& port : ListAlsaOutputPorts(options_.alsaSequencer)) names.push_back(port.name);
  return names;
}

int64_t FluidSequencer::PositionLocked() const {
  if (mode_ != SeqMode::Playing) return baseUs_;
  const int64_t played = (renderedFrames_ - framesAtPlay_) * 1'000'000 / kSampleRate;
  return std::min(baseUs_ + played, lengthUs_);
}

void FluidSequencer::EndPlayLocked(SeqMode mode) {
  if (player_) {
    fluid_player_stop(player_);
    delete_fluid_player(player_);
    player_ = nullptr;
    if (port_ < 0) {
      SilenceSynth(synth_);
    } else {
      alsaOut_.SilenceAll();
    }
  }
  pendingSeekTick_ = -1;
  mode_ = mode;
}

int FluidSequencer::AcquireOutput() {
  int port;
  {
    std::lock_guard lock(mu_);
    port = port_;
    // The output is wanted: it keeps going (or starts again) for at least the quiet time.
    silence_.Wake();
    quiet_ = false;
  }
  WaitReady();
  if (!synth_) return kSeqPlayFailed;
  if (!options_.audioFile.empty()) {
    if (!fileRenderer_.Running()) return kSeqNoAudio;
    fileRenderer_.Wake();
  } else {
    std::lock_guard out(outputMu_);
    if (port < 0) {
      if (!audioDriver_) return OpenAudioDevice();
    } else if (!audioDriver_ && !portPacer_.Running()) {
      portPacer_.Start([this](float* l, float* r, int n) { return Render(l, r, n); }, kSampleRate,
                       options_.blockFrames, "", nullptr);
    } else if (!audioDriver_) {
      portPacer_.Wake();
    }
  }
  if (port >= 0) {
    std::lock_guard lock(mu_);
    if (!alsaOut_.IsOpen()) return alsaOut_.Open(options_.alsaSequencer, alsaPort_);
  }
  return kSeqOk;
}

void FluidSequencer::ReleaseOutput() {
  {
    std::lock_guard out(outputMu_);
    portPacer_.Stop();
    if (audioDriver_) {
      delete_fluid_audio_driver(audioDriver_);
      audioDriver_ = nullptr;
    }
  }
  std::lock_guard lock(mu_);
  alsaOut_.Close();
}

int FluidSequencer::OpenAudioDevice() {
  if (!cardRester_.joinable()) cardRester_ = std::thread([this] { CardRestLoop(); });
  audioDriver_ = new_fluid_audio_driver2(settings_, &AudioCallback, this);
  if (audioDriver_) return kSeqOk;
  // FluidSynth does not say why a driver failed; a sound card another program holds is the one case
  // the user can act on, so ask ALSA directly when that is the driver in use.
  bool busy = false;
  char* driver = nullptr;
  if (fluid_settings_dupstr(settings_, "audio.driver", &driver) == FLUID_OK && driver &&
      std::strcmp(driver, "alsa") == 0) {
    char* device = nullptr;
    fluid_settings_dupstr(settings_, "audio.alsa.device", &device);
    snd_pcm_t* pcm = nullptr;
    const int result = snd_pcm_open(&pcm, device ? device : "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    busy = result == -EBUSY;
    if (result >= 0) snd_pcm_close(pcm);
    fluid_free(device);
  }
  fluid_free(driver);
  std::lock_guard lock(readyMu_);
  audioError_ = "no sound card or sound server answered";
  return busy ? kSeqDeviceBusy : kSeqNoAudio;
}

}  // namespace tw
