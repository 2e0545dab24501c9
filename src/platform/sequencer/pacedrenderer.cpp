/*
 * Runs a render callback on its own thread, block by block against the steady clock, and writes
 * the result as 16-bit stereo PCM. Start opens the file before launching the thread; Run then
 * renders, appends and sleeps until the next block is due, or goes into Rest when the callback has
 * nothing more. wakeMu_ guards the wake request. The WAV writer has no lock: while the thread runs
 * only the thread touches it, and Stop joins before calling Finish.
 */
#include "platform/sequencer/pacedrenderer.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/fileio.h"

namespace tw {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;
constexpr uint32_t kHeaderBytes = 44;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Full scale is 32767 on both sides, so -1.0 gives -32767 and -32768 does not occur. A sample of
// 1.5 is first clipped to 1.0, as it would not fit 16 bits.
int16_t ToPcm16(float sample) {
  const float clipped = std::clamp(sample, -1.0f, 1.0f);
  return static_cast<int16_t>(std::lrintf(clipped * 32767.0f));
}

}  // namespace

bool WavWriter::Open(const std::string& path, int sampleRate, std::string* error) {
  Finish();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    if (error) *error = path + ": " + ErrnoText(errno);
    return false;
  }
  uint8_t header[kHeaderBytes] = {};
  std::memcpy(header, "RIFF", 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutU32LE(header + 16, 16);
  Put16(header + 20, 1);  // PCM
  Put16(header + 22, kChannels);
  PutU32LE(header + 24, static_cast<uint32_t>(sampleRate));
  PutU32LE(header + 28, static_cast<uint32_t>(sampleRate * kBytesPerFrame));
  Put16(header + 32, kBytesPerFrame);
  Put16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  dataBytes_ = 0;
  std::fwrite(header, 1, sizeof header, file_);
  // Fills the sizes at offsets 4 and 40, still zero in the header just written: 36 and 0 while
  // there is no audio.
  UpdateHeader();
  return true;
}

void WavWriter::Append(const float* left, const float* right, int frames) {
  // Without an open file the block is dropped, which is how the renderer runs when given no path.
  if (!file_ || frames <= 0) return;
  std::vector<uint8_t> pcm(static_cast<size_t>(frames) * kBytesPerFrame);
  for (int i = 0; i < frames; ++i) {
    Put16(&pcm[static_cast<size_t>(i) * kBytesPerFrame], static_cast<uint16_t>(ToPcm16(left[i])));
    Put16(&pcm[static_cast<size_t>(i) * kBytesPerFrame + 2], static_cast<uint16_t>(ToPcm16(right[i])));
  }
  // A WAV file cannot say more than 4 GB; past that the audio is dropped rather than the header broken.
  if (pcm.size() > UINT32_MAX - kHeaderBytes - dataBytes_) return;
  dataBytes_ += static_cast<uint32_t>(std::fwrite(pcm.data(), 1, pcm.size(), file_));
}

void WavWriter::UpdateHeader() {
  if (!file_) return;
  uint8_t size[4];
  // The RIFF size leaves out the first 8 bytes of the file, so it is the data plus 36. The limit
  // in Append keeps the sum within 32 bits.
  PutU32LE(size, dataBytes_ + kHeaderBytes - 8);
  std::fseek(file_, 4, SEEK_SET);
  std::fwrite(size, 1, 4, file_);
  PutU32LE(size, dataBytes_);
  std::fseek(file_, 40, SEEK_SET);
  std::fwrite(size, 1, 4, file_);
  // Back to the end, or the next Append would overwrite audio.
  std::fseek(file_, 0, SEEK_END);
  std::fflush(file_);
}

void WavWriter::Finish() {
  if (!file_) return;
  UpdateHeader();
  std::fclose(file_);
  file_ = nullptr;
}

bool PacedRenderer::Start(RenderFn render, int sampleRate, int blockFrames, const std::string& wavPath,
                          std::string* error) {
  // An earlier thread must be joined first: it reads the fields set below, and assigning to a
  // joinable std::thread terminates the program.
  Stop();
  if (!wavPath.empty() && !wav_.Open(wavPath, sampleRate, error)) return false;
  render_ = std::move(render);
  sampleRate_ = sampleRate;
  blockFrames_ = blockFrames;
  stop_ = false;
  resting_ = false;
  wakeAsked_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void PacedRenderer::Stop() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(wakeMu_);
      // Set under the lock so that it cannot fall between Rest's check and its wait, where the
      // notification would be lost.
      stop_ = true;
    }
    wakeCv_.notify_all();
    thread_.join();
  }
  wav_.Finish();
}

void PacedRenderer::Wake() {
  {
    std::lock_guard lock(wakeMu_);
    wakeAsked_ = true;
  }
  wakeCv_.notify_all();
}

bool PacedRenderer::Rest() {
  wav_.UpdateHeader();  // the file is whole while nothing is added to it
  std::unique_lock lock(wakeMu_);
  // A wake that came during rendering is used up here without waiting, so the request is not lost.
  if (!wakeAsked_) {
    resting_ = true;
    wakeCv_.wait(lock, [this] { return wakeAsked_ || stop_; });
    resting_ = false;
  }
  wakeAsked_ = false;
  return !stop_;
}

void PacedRenderer::Run() {
  using Clock = std::chrono::steady_clock;
  std::vector<float> left(static_cast<size_t>(blockFrames_)), right(left.size());
  auto start = Clock::now();
  int64_t frames = 0;
  auto lastHeader = start;
  while (!stop_) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    const bool more = render_(left.data(), right.data(), blockFrames_);
    wav_.Append(left.data(), right.data(), blockFrames_);
    // The due time comes from this total, so rounding does not add up: with 512 frames at 44100 Hz
    // the second block is due after 11609 us, the third after 23219.
    frames += blockFrames_;
    if (!more) {
      if (!Rest()) break;
      // Paced from the wake: the time of the rest is not made up for.
      start = Clock::now();
      frames = 0;
      lastHeader = start;
      continue;
    }
    // A block is due when a sound card would have played the ones before it. A late block is
    // rendered at once, so the file keeps the pace of the clock rather than drifting behind it.
    const auto due = start + std::chrono::microseconds(frames * 1'000'000 / sampleRate_);
    const auto now = Clock::now();
    if (now - lastHeader > std::chrono::seconds(1)) {
      wav_.UpdateHeader();
      lastHeader = now;
    }
    if (due > now) std::this_thread::sleep_until(due);
  }
}

}  // namespace tw
