#pragma once
// The writable ports of the ALSA sequencer, and an output connection to one of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _snd_seq snd_seq_t;
typedef struct snd_midi_event snd_midi_event_t;

namespace tw {

struct AlsaPort {
  int client = 0;
  int port = 0;
  std::string name;
};

// The ALSA sequencer the system names "default".
inline constexpr char kDefaultAlsaSequencer[] = "default";

// Every port other programs can write to and subscribe to, by client and port number; the system
// client and our own are left out. Empty, quietly, on a machine without an ALSA sequencer.
std::vector<AlsaPort> ListAlsaOutputPorts(const std::string& sequencer = kDefaultAlsaSequencer);

class AlsaMidiOut {
 public:
  AlsaMidiOut() = default;
  ~AlsaMidiOut() { Close(); }
  AlsaMidiOut(const AlsaMidiOut&) = delete;
  AlsaMidiOut& operator=(const AlsaMidiOut&) = delete;

  // kSeqOk, kSeqDeviceBusy when another program holds the port, else kSeqPortFailed.
  int Open(const std::string& sequencer, const AlsaPort& destination);
  void Close();
  bool IsOpen() const { return seq_ != nullptr; }
  // One complete MIDI message (channel message or system exclusive).
  void Send(const uint8_t* message, size_t size);
  // All notes off and sustain off on every channel, so that nothing hangs on the far side.
  void SilenceAll();

 private:
  snd_seq_t* seq_ = nullptr;
  snd_midi_event_t* encoder_ = nullptr;
  int ownPort_ = -1;
  AlsaPort destination_;
};

}  // namespace tw
