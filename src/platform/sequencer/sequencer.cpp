/*
 * Turns result codes into fixed texts and finds the MIDI data inside a RIFF wrapper; the two
 * functions share no state. The unwrapping copies nothing: the view it returns points into the
 * caller's image, which must outlive it.
 */
#include "platform/sequencer/sequencer.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace tw {

std::string SequencerErrorText(int code) {
  switch (code) {
    case kSeqOk: return "No error";
    case kSeqNotOpen: return "No MIDI file is open";
    case kSeqFileNotFound: return "The MIDI file cannot be found";
    case kSeqFileUnreadable: return "The MIDI file cannot be read";
    case kSeqBadFile: return "The file is not a MIDI file that can be played";
    case kSeqNoSoundFont:
      return "No General MIDI SoundFont was found: install fluid-soundfont-gm or timgm6mb-soundfont, "
             "or name a .sf2 or .sf3 file in TUNEWRIGHT_SOUNDFONT";
    case kSeqSoundFontFailed: return "The SoundFont could not be loaded";
    case kSeqNoAudio: return "No audio output could be opened for the built-in synthesizer";
    case kSeqDeviceBusy: return "The MIDI output device is in use by another program";
    case kSeqBadPort: return "The MIDI output port does not exist";
    case kSeqPortFailed: return "The MIDI output port could not be opened";
    case kSeqPlayFailed: return "The synthesizer could not play the MIDI file";
    // A new SeqError value without a case of its own ends up here and gets an empty text.
    default: return {};
  }
}

std::string_view UnwrapRiffMidi(std::string_view image) {
  if (image.size() < 12 || image.substr(0, 4) != "RIFF") return image;
  ByteReader r(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  r.skip(12);  // "RIFF", size, form type
  // A chunk starts with a 4-byte name and a 4-byte size, so with fewer than 8 bytes left there is
  // no further chunk to read. A chunk of size 5 that is not "data" moves the reader on by 8 + 5 +
  // 1 = 14 bytes.
  while (r.ok() && r.remaining() >= 8) {
    const uint8_t* id = r.bytes(4);
    const uint32_t size = GetU32LE(r.bytes(4));
    // A size that runs past the end is read as "to the end of the file", as the MIDI reader does.
    if (std::memcmp(id, "data", 4) == 0) return image.substr(r.offset(), std::min<size_t>(size, r.remaining()));
    // Chunks are padded to an even length.
    if (!r.skip(size) || (size % 2 && !r.atEnd() && !r.skip(1))) break;
  }
  return {};
}

}  // namespace tw
