#pragma once
// The system sequencer on FluidSynth: one long-lived synthesizer with a General MIDI SoundFont, a
// FluidSynth player for each play of the open song, fed from memory, sounding through the built-in
// synthesizer or an ALSA sequencer port. Length, position and the end of the song come from the song's
// exact tempo map and the rendered sample clock, not from the FluidSynth player, which reports the same
// status for a pause and for the end and keeps "playing" for a while after the last event.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sequencer/alsaports.h"
#include "platform/sequencer/pacedrenderer.h"
#include "platform/sequencer/sequencer.h"
#include "platform/sequencer/silencewatch.h"
#include "platform/sequencer/toneshelves.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;
typedef struct _fluid_midi_event_t fluid_midi_event_t;

namespace tw {

struct FluidSequencerOptions {
  // The SoundFont to load; empty: FindSoundFont over soundFontFolders.
  std::string soundFont;
  std::vector<std::string> soundFontFolders;
  // Render into this WAV file at the pace of a sound card instead of playing on one.
  std::string audioFile;
  // Called with every rendered block, on the rendering thread (measurements and tests).
  std::function<void(const float* left, const float* right, int frames)> tap;
  // The ALSA sequencer whose ports are the MIDI output ports.
  std::string alsaSequencer = kDefaultAlsaSequencer;
  // Frames per block when rendering without a sound card (11.6 ms at 44.1 kHz).
  int blockFrames = 512;
};

class FluidSequencer final : public ISequencer {
 public:
  static constexpr int kSampleRate = 44100;

  // Returns at once; the SoundFont loads in the background so that it is ready by the first play.
  explicit FluidSequencer(FluidSequencerOptions options);
  ~FluidSequencer() override;
  FluidSequencer(const FluidSequencer&) = delete;
  FluidSequencer& operator=(const FluidSequencer&) = delete;

  int Open(SongImage song, int port, int& deviceId) override;
  double Gain() const override;
  void SetGain(double gain) override;
  void SetTone(double bassDb, double trebleDb) override { tone_.Set(bassDb, trebleDb); }
  double BassDb() const override { return tone_.BassDb(); }
  double TrebleDb() const override { return tone_.TrebleDb(); }
  int Play(int64_t fromMs) override;
  int Pause() override;
  int Stop() override;
  void Close() override;
  int Mode(SeqMode& mode) override;
  int PositionMs(int64_t& ms) override;
  int LengthMs(int64_t& ms) override;
  std::vector<std::string> OutputPorts() override;
  std::string ErrorText(int code) const override;

  // Waits until the synthesizer is set up; the result of loading the SoundFont.
  int WaitReady();
  // Frames rendered since the synthesizer started: the clock of the rendered audio. It stands still
  // while the output rests.
  int64_t RenderedFrames() const { return renderedFrames_.load(); }
  // Nothing has sounded for a while: no audio is rendered and the output stream is closed, until the
  // next play.
  bool OutputResting() const;

 private:
  void Load();
  // False once nothing has sounded for the quiet time: the output may rest.
  bool Render(float* left, float* right, int frames);
  // The sound card's stream is closed on a thread of its own: not from its own callback.
  void AskCardRest();
  void CardRestLoop();
  static int AudioCallback(void* self, int len, int nfx, float* fx[], int nout, float* out[]);
  static int OnMidiEvent(void* self, fluid_midi_event_t* event);
  int AcquireOutput();
  void ReleaseOutput();
  int OpenAudioDevice();
  int64_t PositionLocked() const;  // microseconds
  void EndPlayLocked(SeqMode mode);

  FluidSequencerOptions options_;
  std::string soundFontPath_;

  // Set once by the loader; read after WaitReady.
  std::thread loader_;
  mutable std::mutex readyMu_;
  std::condition_variable readyCv_;
  bool ready_ = false;
  int loadResult_ = kSeqOk;
  std::string loadError_;
  std::string audioError_;
  double pendingGain_ = kDefaultSynthGain;  // asked for before the synthesizer was ready
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;

  // Outputs. The WAV renderer runs for the sequencer's whole life; the sound card and the pacing of an
  // ALSA port only while a song is open.
  PacedRenderer fileRenderer_;
  PacedRenderer portPacer_;
  mutable std::mutex outputMu_;  // the sound card's stream: opened by a play, closed by a rest or a close
  fluid_audio_driver_t* audioDriver_ = nullptr;
  std::thread cardRester_;
  std::mutex restMu_;
  std::condition_variable restCv_;
  bool restAsked_ = false;
  bool restStop_ = false;
  AlsaMidiOut alsaOut_;

  // The song and its play state, shared with the rendering thread.
  mutable std::mutex mu_;
  bool open_ = false;
  int deviceCounter_ = 0;
  int port_ = -1;
  AlsaPort alsaPort_;
  int outputError_ = kSeqOk;
  std::string smf_;
  std::shared_ptr<const ISongClock> clock_;
  int smpteTempo_ = 0;  // FluidSynth counts in quarter notes only: the tempo that turns frames into them
  int64_t lengthUs_ = 0;
  SeqMode mode_ = SeqMode::NotReady;
  fluid_player_t* player_ = nullptr;
  int pendingSeekTick_ = -1;  // notes are held back while it waits
  int64_t baseUs_ = 0;  // the position where the current play started, or where it stopped
  int64_t framesAtPlay_ = 0;
  std::atomic<int64_t> renderedFrames_{0};
  SilenceWatch silence_;
  bool quiet_ = false;  // the last block found the output quiet
  ToneShelves tone_{kSampleRate};
};

}  // namespace tw
