/*
 * Parses a MIDI file image once to check it and to build its clock, then pairs that clock with the
 * unwrapped bytes. The clock owns its tempo map, so it outlives the parsed data, which is dropped
 * on return.
 */
#include "player/songimage.h"

#include <memory>
#include <utility>

#include "player/midifile.h"
#include "player/tempomap.h"

namespace tw {

namespace {

class TempoMapClock final : public ISongClock {
 public:
  TempoMapClock(TempoMap map, int64_t endTick) : map_(std::move(map)), endTick_(endTick) {}
  int64_t TickToUs(int64_t tick) const override { return map_.TickToUs(tick); }
  int64_t UsToTick(int64_t us) const override { return map_.UsToTick(us); }
  int64_t EndTick() const override { return endTick_; }

 private:
  TempoMap map_;
  int64_t endTick_;
};

}  // namespace

SongImage MakeSongImage(const std::string& fileImage) {
  TMidiData data;
  // Loading comes first: an unreadable file throws here, before any part of the song is built.
  data.LoadFromMemory(reinterpret_cast<const uint8_t*>(fileImage.data()), fileImage.size());
  SongImage song;
  song.smf = std::string(UnwrapRiffMidi(fileImage));
  song.clock = std::make_shared<TempoMapClock>(TempoMap::FromMidiData(data), SongEndTick(data));
  return song;
}

}  // namespace tw
