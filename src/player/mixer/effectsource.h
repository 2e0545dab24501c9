#pragma once
// The sound the visual effects show. With the built-in synthesizer that is the synthesizer's own
// output, taken from its rendering thread; only when the music sounds elsewhere (an external MIDI
// port) or the user asks for it do the effects record from a capture device, and then they say so.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "player/mixer/audiotap.h"

namespace tw {

class IEffectSource {
 public:
  virtual ~IEffectSource() = default;
  // False, with a readable error, when the sound cannot be had.
  virtual bool Start(std::string* error) = 0;
  virtual bool Stop(std::string* error) = 0;
  virtual bool Running() const = 0;
  virtual TAudioTap& Tap() = 0;
  // True when the source records from an input device (microphone, line in).
  virtual bool Records() const = 0;
  // What the user is told while the source records: the device's name.
  virtual std::string DeviceName() const = 0;
};

// The synthesizer's output: the tap the sequencer feeds (TAudioTap::Feeder); starting it only lets the
// frames in, so it cannot fail.
class TSynthSource final : public IEffectSource {
 public:
  explicit TSynthSource(std::shared_ptr<TAudioTap> tap) : tap_(std::move(tap)) {}
  bool Start(std::string* error) override;
  bool Stop(std::string* error) override;
  bool Running() const override { return tap_->Enabled(); }
  TAudioTap& Tap() override { return *tap_; }
  bool Records() const override { return false; }
  std::string DeviceName() const override { return {}; }

 private:
  std::shared_ptr<TAudioTap> tap_;
};

// An ALSA capture device read on a thread of its own.
class TCaptureSource final : public IEffectSource {
 public:
  explicit TCaptureSource(std::string device = "default", int sampleRate = 44100);
  ~TCaptureSource() override;
  bool Start(std::string* error) override;
  bool Stop(std::string* error) override;
  bool Running() const override { return pcm_ != nullptr; }
  TAudioTap& Tap() override { return tap_; }
  bool Records() const override { return true; }
  std::string DeviceName() const override { return device_; }

 private:
  void Run();

  std::string device_;
  TAudioTap tap_;
  void* pcm_ = nullptr;  // snd_pcm_t
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Which sound the effects show: the synthesizer's own output unless the music plays on an external
// MIDI port or the user chose to record.
enum class EffectSourceKind { Synthesizer, Capture };
EffectSourceKind ChooseEffectSource(bool builtInSynthesizer, bool captureChosen);

// The two sources and the choice between them.
class TEffectSources {
 public:
  TEffectSources(std::unique_ptr<IEffectSource> synth, std::unique_ptr<IEffectSource> capture)
      : synth_(std::move(synth)), capture_(std::move(capture)) {}
  void SetBuiltInSynthesizer(bool on) { builtIn_ = on; }
  void SetCaptureChosen(bool on) { captureChosen_ = on; }
  bool CaptureChosen() const { return captureChosen_; }
  IEffectSource& Current() {
    return ChooseEffectSource(builtIn_, captureChosen_) == EffectSourceKind::Synthesizer ? *synth_ : *capture_;
  }

 private:
  std::unique_ptr<IEffectSource> synth_, capture_;
  bool builtIn_ = true;
  bool captureChosen_ = false;
};

}  // namespace tw
