#pragma once
// When the synthesizer's output may rest. Rendering silence costs a thread's wake-ups and a sound
// card's (or the WAV file's) writes for as long as the program runs; once nothing has sounded for a
// few seconds the output stream is closed, and the next note opens it again. The decision is made on
// the clock of the rendered audio, given with each block, so it follows what was heard.
#include <cstdint>

namespace tw {

class SilenceWatch {
 public:
  static constexpr int64_t kDefaultQuietUs = 3'000'000;

  explicit SilenceWatch(int64_t quietUs = kDefaultQuietUs) : quietUs_(quietUs) {}

  // A block rendered up to nowUs; sounding: it held anything audible (or a play was on). True once
  // nothing has sounded for the quiet time: the output may rest.
  bool Block(int64_t nowUs, bool sounding) {
    if (sounding || !started_) {
      lastSoundUs_ = nowUs;
      started_ = true;
    }
    return nowUs - lastSoundUs_ >= quietUs_;
  }
  // The output is wanted (a play starts): the quiet time counts anew from the next block.
  void Wake() { started_ = false; }

 private:
  int64_t quietUs_;
  int64_t lastSoundUs_ = 0;
  bool started_ = false;
};

// True when a block holds a sample that a 16-bit output would not write as zero.
bool Audible(const float* left, const float* right, int frames);

}  // namespace tw
