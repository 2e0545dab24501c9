#pragma once
// The sound card's mixer as the mixer window and the sound sliders see it: the cards, and for the open
// card its simple elements with their playback and capture volumes and switches. Volumes travel as
// percent of the element's own range. The ALSA backend is the system's; tests use a fake.
#include <memory>
#include <string>
#include <vector>

namespace tw {

struct MixerCard {
  int id = -1;       // ALSA card number
  std::string name;  // as the user knows it
};

struct MixerElementId {
  std::string name;
  int index = 0;
  bool operator==(const MixerElementId&) const = default;
};

struct MixerElement {
  MixerElementId id;
  bool playbackVolume = false;
  bool playbackSwitch = false;
  bool playbackStereo = false;  // has a left and a right channel, so a balance
  bool captureVolume = false;
  bool captureSwitch = false;
  bool captureStereo = false;
};

enum class MixerDir { Playback, Capture };

class IMixerBackend {
 public:
  virtual ~IMixerBackend() = default;
  virtual std::vector<MixerCard> Cards() = 0;
  // Opens a card (closing one that was open); false with a readable error.
  virtual bool Open(int cardId, std::string* error) = 0;
  virtual void Close() = 0;
  // The open card, -1 when none is.
  virtual int OpenCard() const = 0;
  virtual std::vector<MixerElement> Elements() = 0;
  // channel 0 left (or the only one), 1 right.
  virtual bool GetVolume(const MixerElementId& id, MixerDir dir, int channel, int* percent) = 0;
  virtual bool SetVolume(const MixerElementId& id, MixerDir dir, int channel, int percent) = 0;
  // The element's switch as ALSA has it: for playback on = sounding, for capture on = recorded.
  virtual bool GetSwitch(const MixerElementId& id, MixerDir dir, bool* on) = 0;
  virtual bool SetSwitch(const MixerElementId& id, MixerDir dir, bool on) = 0;
};

// The ALSA mixer ("hw:N" of each card).
std::unique_ptr<IMixerBackend> CreateAlsaMixer();

}  // namespace tw
