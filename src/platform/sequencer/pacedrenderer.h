#pragma once
// Renders audio block by block at the pace of a sound card when there is none: into a WAV file
// (TUNEWRIGHT_AUDIO_FILE), or into nothing while the synthesizer only drives a MIDI port.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tw {

// A 16-bit stereo PCM WAV file written as it grows; the sizes in the header are brought up to date
// every second and at Finish, so a reader always finds a valid file.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { Finish(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::string& path, int sampleRate, std::string* error);
  void Append(const float* left, const float* right, int frames);
  void UpdateHeader();
  void Finish();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  uint32_t dataBytes_ = 0;
};

// While nothing sounds the renderer rests: its thread waits without rendering or writing until it is
// woken. The WAV file holds the rendered audio only; a rest adds nothing to it, so that a frame's
// place in the file stays the rendered-audio clock's count of it.
class PacedRenderer {
 public:
  // Fills left and right (zeroed) with frames of audio; false when nothing more needs rendering until
  // Wake.
  using RenderFn = std::function<bool(float* left, float* right, int frames)>;

  PacedRenderer() = default;
  ~PacedRenderer() { Stop(); }
  PacedRenderer(const PacedRenderer&) = delete;
  PacedRenderer& operator=(const PacedRenderer&) = delete;

  // wavPath empty: the audio is dropped. False (with error) when the file cannot be created.
  bool Start(RenderFn render, int sampleRate, int blockFrames, const std::string& wavPath, std::string* error);
  void Stop();
  bool Running() const { return thread_.joinable(); }
  // Renders again after a rest (at once, paced from now); while it renders, a wake is kept for the
  // next time it would rest.
  void Wake();
  bool Resting() const { return resting_.load(); }

 private:
  void Run();
  // Waits until woken or stopped; false when stopped.
  bool Rest();

  RenderFn render_;
  int sampleRate_ = 44100;
  int blockFrames_ = 512;
  WavWriter wav_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> resting_{false};
  std::mutex wakeMu_;
  std::condition_variable wakeCv_;
  bool wakeAsked_ = false;
  std::thread thread_;
};

}  // namespace tw
