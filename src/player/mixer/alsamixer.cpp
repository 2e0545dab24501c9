// The mixer on ALSA's simple mixer interface.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>

#include "player/mixer/mixerbackend.h"

namespace tw {

namespace {

// Holds at most one open card. Elements are addressed by name and index and looked up again on
// each call, so no ALSA element pointer is kept that could outlive the mixer. Volumes are
// percentages of the element's raw range.
class AlsaMixer final : public IMixerBackend {
 public:
  ~AlsaMixer() override { Close(); }

  std::vector<MixerCard> Cards() override {
    std::vector<MixerCard> cards;
    int card = -1;
    // Starting from -1 yields the first card; ALSA sets the number back to -1 after the last one,
    // which ends the loop.
    while (snd_card_next(&card) == 0 && card >= 0) {
      char* name = nullptr;
      MixerCard c;
      c.id = card;
      c.name = snd_card_get_name(card, &name) == 0 && name ? name : "Card " + std::to_string(card);
      // ALSA allocates the name and the caller must free it; c.name already has its own copy, and
      // freeing a null pointer does nothing.
      std::free(name);
      cards.push_back(std::move(c));
    }
    return cards;
  }

  // The previous card is closed first, so after a failure no card is open, not even the old one.
  bool Open(int cardId, std::string* error) override {
    Close();
    const std::string device = "hw:" + std::to_string(cardId);
    snd_mixer_t* mixer = nullptr;
    int rc = snd_mixer_open(&mixer, 0);
    // ALSA needs this order: attach the card, register the simple element class, then load the
    // elements. The chain stops at the first negative code, which the error text reports.
    if (rc >= 0 && (rc = snd_mixer_attach(mixer, device.c_str())) >= 0 &&
        (rc = snd_mixer_selem_register(mixer, nullptr, nullptr)) >= 0) {
      rc = snd_mixer_load(mixer);
    }
    if (rc < 0) {
      // A handle that opened but failed in a later step is still local and has to be closed here;
      // the members are set only after full success.
      if (mixer) snd_mixer_close(mixer);
      if (error) *error = "The mixer of " + device + " cannot be opened: " + snd_strerror(rc);
      return false;
    }
    mixer_ = mixer;
    card_ = cardId;
    return true;
  }

  // Can be called repeatedly, since the handle is cleared after closing; Open and the destructor
  // both rely on this.
  void Close() override {
    if (mixer_) snd_mixer_close(mixer_);
    mixer_ = nullptr;
    card_ = -1;
  }

  int OpenCard() const override { return card_; }

  std::vector<MixerElement> Elements() override {
    std::vector<MixerElement> out;
    if (!mixer_) return out;
    // Takes in pending changes first, so that the list reflects elements that have come or gone
    // since the last call.
    snd_mixer_handle_events(mixer_);
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_is_active(e)) continue;
      MixerElement m;
      // Several elements may share a name; the index tells them apart.
      m.id = {snd_mixer_selem_get_name(e), int(snd_mixer_selem_get_index(e))};
      m.playbackVolume = snd_mixer_selem_has_playback_volume(e);
      m.playbackSwitch = snd_mixer_selem_has_playback_switch(e);
      m.playbackStereo = m.playbackVolume && !snd_mixer_selem_is_playback_mono(e);
      m.captureVolume = snd_mixer_selem_has_capture_volume(e);
      m.captureSwitch = snd_mixer_selem_has_capture_switch(e);
      m.captureStereo = m.captureVolume && !snd_mixer_selem_is_capture_mono(e);
      out.push_back(std::move(m));
    }
    return out;
  }

  // Writes percent only on success. A raw value of 48 in the range 0 to 64 gives 75; a range
  // without width gives 0 instead of dividing by zero.
  bool GetVolume(const MixerElementId& id, MixerDir dir, int channel, int* percent) override {
    snd_mixer_elem_t* e = Find(id);
    if (!e) return false;
    long lo = 0, hi = 0, v = 0;
    const auto ch = Channel(e, dir, channel);
    const bool ok = dir == MixerDir::Playback
                        ? snd_mixer_selem_get_playback_volume_range(e, &lo, &hi) == 0 &&
                              snd_mixer_selem_get_playback_volume(e, ch, &v) == 0
                        : snd_mixer_selem_get_capture_volume_range(e, &lo, &hi) == 0 &&
                              snd_mixer_selem_get_capture_volume(e, ch, &v) == 0;
    if (!ok) return false;
    *percent = hi > lo ? int(std::lround(100.0 * double(v - lo) / double(hi - lo))) : 0;
    return true;
  }

  bool SetVolume(const MixerElementId& id, MixerDir dir, int channel, int percent) override {
    snd_mixer_elem_t* e = Find(id);
    if (!e) return false;
    long lo = 0, hi = 0;
    const auto ch = Channel(e, dir, channel);
    // Out-of-range requests are limited, not refused. The result is rounded to a raw step, so
    // reading it back may differ: 50 percent of 0 to 87 stores 44, which reads as 51.
    percent = std::clamp(percent, 0, 100);
    if (dir == MixerDir::Playback) {
      if (snd_mixer_selem_get_playback_volume_range(e, &lo, &hi) != 0) return false;
      return snd_mixer_selem_set_playback_volume(e, ch, lo + std::lround((hi - lo) * percent / 100.0)) == 0;
    }
    if (snd_mixer_selem_get_capture_volume_range(e, &lo, &hi) != 0) return false;
    return snd_mixer_selem_set_capture_volume(e, ch, lo + std::lround((hi - lo) * percent / 100.0)) == 0;
  }

  // Reads the front left channel only, whereas SetSwitch sets all channels; if they differ, the
  // left one decides.
  bool GetSwitch(const MixerElementId& id, MixerDir dir, bool* on) override {
    snd_mixer_elem_t* e = Find(id);
    if (!e) return false;
    int v = 0;
    const int rc = dir == MixerDir::Playback
                       ? snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &v)
                       : snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &v);
    if (rc != 0) return false;
    *on = v != 0;
    return true;
  }

  bool SetSwitch(const MixerElementId& id, MixerDir dir, bool on) override {
    snd_mixer_elem_t* e = Find(id);
    if (!e) return false;
    return (dir == MixerDir::Playback ? snd_mixer_selem_set_playback_switch_all(e, on ? 1 : 0)
                                      : snd_mixer_selem_set_capture_switch_all(e, on ? 1 : 0)) == 0;
  }

 private:
  // Returns nullptr both when no card is open and when the element is not there, which the callers
  // turn into false. The id lives on this function's stack and is needed only for the lookup.
  snd_mixer_elem_t* Find(const MixerElementId& id) {
    if (!mixer_) return nullptr;
    snd_mixer_selem_id_t* sid = nullptr;
    snd_mixer_selem_id_alloca(&sid);
    snd_mixer_selem_id_set_name(sid, id.name.c_str());
    snd_mixer_selem_id_set_index(sid, unsigned(id.index));
    return snd_mixer_find_selem(mixer_, sid);
  }

  // Channel 1 is the right one; a mono element and any other number fall back to front left.
  static snd_mixer_selem_channel_id_t Channel(snd_mixer_elem_t* e, MixerDir dir, int channel) {
    const bool mono = dir == MixerDir::Playback ? snd_mixer_selem_is_playback_mono(e)
                                                : snd_mixer_selem_is_capture_mono(e);
    return channel == 1 && !mono ? SND_MIXER_SCHN_FRONT_RIGHT : SND_MIXER_SCHN_FRONT_LEFT;
  }

  snd_mixer_t* mixer_ = nullptr;
  int card_ = -1;
};

}  // namespace

std::unique_ptr<IMixerBackend> CreateAlsaMixer() { return std::make_unique<AlsaMixer>(); }

}  // namespace tw
