#pragma once
// What the mixer window shows for one card: the playback page (the master column and one column per
// element with a playback volume) and the recording page (a master column and one column per element
// with a capture volume or switch), the bass and treble elements, and the window's width. The window
// only draws this; every device change builds it anew from the backend.
#include <optional>
#include <string>
#include <vector>

#include "player/mixer/mixerbackend.h"

namespace tw {

inline constexpr int kMixerBlockWidth = 90;
inline constexpr int kMixerDesignClientWidth = 460;
inline constexpr int kMixerDesignClientHeight = 307;
// The device box ends at 345; a narrower window would cut off the one control that changes device.
inline constexpr int kMixerMinClientWidth = 353;

struct MixerColumn {
  std::string caption;
  MixerElementId element;
  MixerDir dir = MixerDir::Playback;
  bool hasVolume = false;
  bool hasPan = false;
  std::string checkCaption;  // "&Mute" (playback switch), "&Select" (capture switch), "" none
  int left = 0;
  int width = kMixerBlockWidth;
  int Right() const { return left + width; }
};

struct MixerPage {
  std::string title;
  std::optional<MixerColumn> master;
  std::vector<MixerColumn> sources;
  std::optional<MixerElementId> bass, treble;
  // Where the next column would start: the master block, a 1-pixel divider, the columns.
  int Right() const;
};

// Volume and left/right balance from the two channel volumes (percent), and back.
struct Balance {
  int volume = 0;  // 0..100: the louder channel
  int pan = 0;     // -100 (left only) .. 100 (right only)
};
Balance JoinBalance(int left, int right);
void SplitBalance(const Balance& b, int* left, int* right);

class TMixerModel {
 public:
  explicit TMixerModel(IMixerBackend& backend) : backend_(backend) {}

  std::vector<MixerCard> Devices() { return backend_.Cards(); }
  // Closes the open card, opens this one and builds both pages anew. On failure the model is in the
  // "no device" state, with the error.
  bool SelectDevice(int cardId, std::string* error);
  // Opens the first card there is; false (no device) when there is none.
  bool SelectFirstDevice(std::string* error);
  int Device() const { return backend_.OpenCard(); }
  bool NoDevice() const { return backend_.OpenCard() < 0; }

  const MixerPage& Playback() const { return playback_; }
  const MixerPage& Recording() const { return recording_; }
  // The window's client width for these pages; the design width when there is no device.
  int ClientWidth() const;

  struct ColumnState {
    Balance balance;
    bool checked = false;
  };
  ColumnState Read(const MixerColumn& column);
  void SetBalance(const MixerColumn& column, const Balance& balance);
  void SetChecked(const MixerColumn& column, bool checked);
  // A bass or treble element of a page, in percent; -1 when it cannot be read.
  int ReadLevel(const MixerElementId& id, MixerDir dir);
  void SetLevel(const MixerElementId& id, MixerDir dir, int percent);

 private:
  void Build();

  IMixerBackend& backend_;
  MixerPage playback_{"Playback", {}, {}, {}, {}};
  MixerPage recording_{"Recording", {}, {}, {}, {}};
};

}  // namespace tw
