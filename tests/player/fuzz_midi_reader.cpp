// Feeds arbitrary bytes to the MIDI reader and to everything that walks what it loads.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "player/mididuration.h"
#include "player/midifile.h"
#include "player/midiposition.h"
#include "player/tempomap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::TMidiData midi;
  try {
    midi.LoadFromMemory(data, size);
  } catch (const std::exception&) {
    return 0;
  }
  const tw::TempoMap map = tw::TempoMap::FromMidiData(midi);
  const int64_t end = tw::SongEndTick(midi);
  map.UsToTick(map.TickToUs(end));
  try {
    tw::TMidiPosition position;
    position.SetMidiData(&midi);
    position.GetDurationMs();
    position.SetTick(static_cast<int32_t>(end / 2));
  } catch (const std::exception&) {
  }
  tw::GetMidiDuration(data, size);
  return 0;
}
