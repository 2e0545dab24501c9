#include "player/mixer/effectsource.h"

#include <alsa/asoundlib.h>

#include <vector>

namespace tw {

bool TSynthSource::Start(std::string*) {
  tap_->Clear();
  tap_->SetEnabled(true);
  return true;
}

bool TSynthSource::Stop(std::string*) {
  tap_->SetEnabled(false);
  tap_->Clear();
  return true;
}

TCaptureSource::TCaptureSource(std::string device, int sampleRate)
    : device_(std::move(device)), tap_(sampleRate) {}

TCaptureSource::~TCaptureSource() { Stop(nullptr); }

bool TCaptureSource::Start(std::string* error) {
  if (pcm_) return true;
  snd_pcm_t* pcm = nullptr;
  // Non-blocking: a device that another program holds is reported at once instead of hanging the
  // user interface, and the reading thread never sleeps inside ALSA beyond its own wait.
  int rc = snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (rc >= 0) {
    // Soft resampling on, 100 ms of latency: the effects need no precision, only a steady flow.
    rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                            unsigned(tap_.SampleRate()), 1, 100000);
    if (rc >= 0) rc = snd_pcm_start(pcm);
    if (rc < 0) snd_pcm_close(pcm);
  }
  if (rc < 0) {
    if (error) *error = "The recording device \"" + device_ + "\" cannot be opened: " + snd_strerror(rc);
    return false;
  }
  pcm_ = pcm;
  tap_.Clear();
  tap_.SetEnabled(true);
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void TCaptureSource::Run() {
  auto* pcm = static_cast<snd_pcm_t*>(pcm_);
  std::vector<float> block(2 * 1024);
  while (!stop_.load()) {
    // Wait in short steps so that Stop is never held up by a silent device.
    snd_pcm_wait(pcm, 100);
    const snd_pcm_sframes_t got = snd_pcm_readi(pcm, block.data(), 1024);
    if (got == -EAGAIN) continue;
    if (got < 0) {
      // An overrun (the thread was held up) or a suspend: prepare and start the stream again.
      if (snd_pcm_recover(pcm, int(got), 1) < 0 || snd_pcm_start(pcm) < 0) break;
      continue;
    }
    tap_.PushInterleaved(block.data(), int(got));
  }
}

bool TCaptureSource::Stop(std::string* error) {
  if (!pcm_) return true;
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  tap_.SetEnabled(false);
  const int rc = snd_pcm_close(static_cast<snd_pcm_t*>(pcm_));
  pcm_ = nullptr;
  if (rc < 0) {
    if (error) *error = std::string("The recording device could not be closed: ") + snd_strerror(rc);
    return false;
  }
  return true;
}

EffectSourceKind ChooseEffectSource(bool builtInSynthesizer, bool captureChosen) {
  return builtInSynthesizer && !captureChosen ? EffectSourceKind::Synthesizer : EffectSourceKind::Capture;
}

}  // namespace tw
