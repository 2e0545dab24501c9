/*
 * Lets mixer code run without sound hardware. A test fills the list of cards, opens one by id, and
 * then reads and writes volumes and switches through the interface; it can also inspect the stored
 * values directly. The open card decides which elements exist, and calls for other elements return
 * false.
 */
#pragma once
// A mixer backend in memory: cards with elements and their values, and a count of the opens.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "player/mixer/mixerbackend.h"

namespace tw::testing {

struct FakeCard {
  MixerCard card;
  std::vector<MixerElement> elements;
  bool failsToOpen = false;
};

// The switches default to a stereo element with a mute; volume is present in either case.
inline MixerElement PlaybackElement(std::string name, bool stereo = true, bool sw = true) {
  MixerElement e;
  e.id = {std::move(name), 0};
  e.playbackVolume = true;
  e.playbackSwitch = sw;
  e.playbackStereo = stereo;
  return e;
}

inline MixerElement CaptureElement(std::string name, bool volume = true, bool sw = true) {
  MixerElement e;
  e.id = {std::move(name), 0};
  e.captureVolume = volume;
  e.captureSwitch = sw;
  // A capture element without a volume is not stereo either, so it stands for a plain switch.
  e.captureStereo = volume;
  return e;
}

class FakeMixer final : public IMixerBackend {
 public:
  std::vector<FakeCard> cards;
  // (element name, direction, channel) -> percent; (element name, direction) -> switch
  std::map<std::tuple<std::string, MixerDir, int>, int> volumes;
  // The keys hold neither card nor element index, so values outlast Close and are shared by
  // elements of the same name on different cards.
  std::map<std::pair<std::string, MixerDir>, bool> switches;
  int opens = 0;

  std::vector<MixerCard> Cards() override {
    std::vector<MixerCard> out;
    for (const auto& c : cards) out.push_back(c.card);
    return out;
  }
  bool Open(int cardId, std::string* error) override {
    // Closing first means that a failed open leaves no card open, not the previous one.
    Close();
    for (const auto& c : cards) {
      if (c.card.id != cardId) continue;
      // A card that fails gives the same error as an unknown id, and neither adds to opens.
      if (c.failsToOpen) break;
      open_ = cardId;
      ++opens;
      return true;
    }
    if (error) *error = "The mixer of hw:" + std::to_string(cardId) + " cannot be opened";
    return false;
  }
  void Close() override { open_ = -1; }
  int OpenCard() const override { return open_; }
  // Looked up by id on each call, so a change a test makes to cards shows at once. With nothing
  // open the list is empty.
  std::vector<MixerElement> Elements() override {
    for (const auto& c : cards) {
      if (c.card.id == open_) return c.elements;
    }
    return {};
  }
  bool GetVolume(const MixerElementId& id, MixerDir dir, int channel, int* percent) override {
    if (!Has(id)) return false;
    // A volume that was not set reads as 50 per cent, and below a switch that was not set reads as
    // on.
    auto it = volumes.find({id.name, dir, channel});
    *percent = it == volumes.end() ? 50 : it->second;
    return true;
  }
  bool SetVolume(const MixerElementId& id, MixerDir dir, int channel, int percent) override {
    if (!Has(id)) return false;
    volumes[{id.name, dir, channel}] = percent;
    return true;
  }
  bool GetSwitch(const MixerElementId& id, MixerDir dir, bool* on) override {
    if (!Has(id)) return false;
    auto it = switches.find({id.name, dir});
    *on = it == switches.end() ? true : it->second;
    return true;
  }
  bool SetSwitch(const MixerElementId& id, MixerDir dir, bool on) override {
    if (!Has(id)) return false;
    switches[{id.name, dir}] = on;
    return true;
  }

 private:
  bool Has(const MixerElementId& id) {
    for (const auto& e : Elements()) {
      if (e.id == id) return true;
    }
    return false;
  }
  // -1 means no card is open, so no card may have it as its id.
  int open_ = -1;
};

// A card like a common onboard one: Master, four sources, bass and treble; capture Capture and Mic.
inline FakeCard OnboardCard(int id = 0) {
  FakeCard c;
  c.card = {id, "Onboard " + std::to_string(id)};
  c.elements = {PlaybackElement("Master"),       PlaybackElement("PCM"),
                PlaybackElement("Line"),         PlaybackElement("CD"),
                PlaybackElement("Beep", false, false), PlaybackElement("Bass", false, false),
                PlaybackElement("Treble", false, false), CaptureElement("Capture"),
                CaptureElement("Mic Boost", true, false), CaptureElement("Line Capture", false, true)};
  return c;
}

}  // namespace tw::testing
