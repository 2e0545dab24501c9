#pragma once
// While a SynthesizerToWav lives, the synthesizer the program makes loads the test SoundFont and
// renders into a WAV file instead of a sound card (the build machines have none). The variables go
// when it ends, also when a failed assertion leaves the test early.
#include <cstdlib>
#include <string>

namespace tw::testing {

inline constexpr char kTestSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class SynthesizerToWav {
 public:
  explicit SynthesizerToWav(const std::string& wavPath) {
    ::setenv("TUNEWRIGHT_SOUNDFONT", kTestSoundFont, 1);
    ::setenv("TUNEWRIGHT_AUDIO_FILE", wavPath.c_str(), 1);
  }
  ~SynthesizerToWav() {
    ::unsetenv("TUNEWRIGHT_AUDIO_FILE");
    ::unsetenv("TUNEWRIGHT_SOUNDFONT");
  }
  SynthesizerToWav(const SynthesizerToWav&) = delete;
  SynthesizerToWav& operator=(const SynthesizerToWav&) = delete;
};

}  // namespace tw::testing
