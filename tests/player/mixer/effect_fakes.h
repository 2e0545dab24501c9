#pragma once
// Fakes for the visual effects: a sound source that can be told to fail, the main window's side and
// the synthesizer's gain.
#include <string>
#include <vector>

#include "player/mixer/effectsource.h"
#include "player/mixer/soundcontrols.h"
#include "player/mixer/viseffects.h"

namespace tw::testing {

class FakeSource final : public IEffectSource {
 public:
  explicit FakeSource(bool records = false, std::string name = "hw:0") : records_(records), name_(std::move(name)) {}
  std::string startError;  // non-empty: Start fails with it
  std::string stopError;   // non-empty: Stop fails with it
  bool stayRunningOnStopError = true;
  int starts = 0;

  bool Start(std::string* error) override {
    if (!startError.empty()) {
      *error = startError;
      return false;
    }
    ++starts;
    running_ = true;
    tap_.SetEnabled(true);
    return true;
  }
  bool Stop(std::string* error) override {
    if (!stopError.empty()) {
      *error = stopError;
      running_ = stayRunningOnStopError;
      return false;
    }
    running_ = false;
    tap_.SetEnabled(false);
    return true;
  }
  bool Running() const override { return running_; }
  TAudioTap& Tap() override { return tap_; }
  bool Records() const override { return records_; }
  std::string DeviceName() const override { return name_; }

 private:
  bool records_;
  std::string name_;
  bool running_ = false;
  TAudioTap tap_;
};

class FakeHost final : public IVisualEffectsHost {
 public:
  int height = 58;
  int arranged = 0;
  std::vector<std::string> reports;
  std::vector<bool> switched;
  std::vector<std::string> recording;  // "on hw:0" / "off hw:0"

  int PanelHeight() const override { return height; }
  void SetPanelHeight(int h) override { height = h; }
  void ArrangeAreas() override { ++arranged; }
  void OfferTechSupport(const std::string& text) override { reports.push_back(text); }
  void EffectsSwitched(bool on) override { switched.push_back(on); }
  void RecordingChanged(bool on, const std::string& device) override {
    recording.push_back((on ? "on " : "off ") + device);
  }
};

class FakeGain final : public ISynthGain {
 public:
  double gain = 0.2;
  double Gain() const override { return gain; }
  void SetGain(double g) override { gain = g; }
};

// The synthesizer's bass and treble shelves; builtIn false stands for a MIDI port.
class FakeTone final : public ISynthTone {
 public:
  bool builtIn = true;
  double bass = 0, treble = 0;
  bool Available() const override { return builtIn; }
  double BassDb() const override { return bass; }
  double TrebleDb() const override { return treble; }
  void SetTone(double b, double t) override {
    bass = b;
    treble = t;
  }
};

}  // namespace tw::testing
