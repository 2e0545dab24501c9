#pragma once
// The MIDI sequencer the player drives: one song open at a time, played from a position to its end,
// paused, stopped, and asked for its mode, position and length in milliseconds. The system sequencer
// plays through FluidSynth or an ALSA sequencer port; tests put a fake with a virtual clock in its place.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Result codes of the sequencer; 0 is success. Each code has a stable text (SequencerErrorText).
enum SeqError : int {
  kSeqOk = 0,
  kSeqNotOpen = 301,        // no song is open
  kSeqFileNotFound = 302,   // the file does not exist
  kSeqFileUnreadable = 303, // the file exists but cannot be read
  kSeqBadFile = 304,        // not a MIDI file that can be played
  kSeqNoSoundFont = 305,    // no General MIDI SoundFont was found
  kSeqSoundFontFailed = 306,// the SoundFont could not be loaded
  kSeqNoAudio = 307,        // no audio output could be opened
  kSeqDeviceBusy = 308,     // the output is held by another program
  kSeqBadPort = 309,        // no such MIDI output port
  kSeqPortFailed = 310,     // the MIDI output port could not be opened
  kSeqPlayFailed = 311,     // the synthesizer refused to play the song
};

// The text of a code; empty for a code the sequencer does not know.
std::string SequencerErrorText(int code);

enum class SeqMode { NotReady, Stopped, Playing, Paused };

// Where the ticks of a song fall in time: the exact tempo map of all its tracks.
class ISongClock {
 public:
  virtual ~ISongClock() = default;
  virtual int64_t TickToUs(int64_t tick) const = 0;
  // The last tick whose time is not after us.
  virtual int64_t UsToTick(int64_t us) const = 0;
  // The tick of the last event of any track: where the song ends.
  virtual int64_t EndTick() const = 0;
};

// A song ready for the sequencer: the Standard MIDI File image (RIFF unwrapped) and its clock.
struct SongImage {
  std::string smf;
  std::shared_ptr<const ISongClock> clock;
};

// The Standard MIDI File inside a file image: the "data" chunk of a RIFF file, else the image itself.
// Empty when a RIFF file has no "data" chunk.
std::string_view UnwrapRiffMidi(std::string_view image);

class ISequencer {
 public:
  virtual ~ISequencer() = default;

  // Makes song the open song (closing one that was open) for the output port: -1 the built-in
  // synthesizer, 0.. the entries of OutputPorts. deviceId is a new number for each song opened.
  // An output that cannot be opened now is reported when playing starts.
  virtual int Open(SongImage song, int port, int& deviceId) = 0;
  // Plays from fromMs to the end of the song; sounding notes of an earlier play are silenced.
  virtual int Play(int64_t fromMs) = 0;
  // Keeps the position and silences the song.
  virtual int Pause() = 0;
  virtual int Stop() = 0;
  virtual void Close() = 0;

  virtual int Mode(SeqMode& mode) = 0;
  virtual int PositionMs(int64_t& ms) = 0;
  virtual int LengthMs(int64_t& ms) = 0;

  // Names of the writable MIDI output ports, in port order; empty when there are none.
  virtual std::vector<std::string> OutputPorts() = 0;
  virtual std::string ErrorText(int code) const { return SequencerErrorText(code); }

  // The built-in synthesizer's output gain (the volume slider when there is no mixer to bind).
  // Sequencers without one keep the default and ignore changes.
  virtual double Gain() const { return kDefaultSynthGain; }
  virtual void SetGain(double /*gain*/) {}
  static constexpr double kDefaultSynthGain = 0.2;

  // Bass and treble of the built-in synthesizer's output in dB, 0 flat (for cards whose mixer has
  // no tone control). Sequencers without them stay flat and ignore changes.
  virtual void SetTone(double /*bassDb*/, double /*trebleDb*/) {}
  virtual double BassDb() const { return 0.0; }
  virtual double TrebleDb() const { return 0.0; }
};

// The system's sequencer, configured from the environment: TUNEWRIGHT_SOUNDFONT, TUNEWRIGHT_AUDIO_FILE.
std::unique_ptr<ISequencer> CreateSystemSequencer();
// The same, with every rendered block of the built-in synthesizer also handed to tap (on the
// rendering thread), so the visual effects show the music being played.
std::unique_ptr<ISequencer> CreateSystemSequencer(
    std::function<void(const float* left, const float* right, int frames)> tap);

}  // namespace tw
