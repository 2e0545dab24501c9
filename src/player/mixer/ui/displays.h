#pragma once
// The widgets that show the sound: a level meter (one channel), spectrum bars, an oscilloscope and a
// spectrogram. They draw what they are given; the analysis is done elsewhere.
#include <QImage>
#include <algorithm>
#include <QWidget>
#include <vector>

#include "player/mixer/analysis.h"

namespace tw {

// Segments lit from the left: lime, then yellow from 34 %, red from 67 %; the unlit ones dotted; a
// peak spot.
class TLevelMeter : public QWidget {
  Q_OBJECT

 public:
  explicit TLevelMeter(QWidget* parent = nullptr);
  static constexpr int kSpotWidth = 5;
  // Both on the 0..1 display scale.
  void SetLevel(float bar, float peak);
  float Bar() const { return bar_; }
  float PeakValue() const { return peak_; }
  int Lit() const { return LitSegments(bar_, width(), kSpotWidth); }
  // A red mark while the sound is recorded from an input device.
  void SetRecording(bool on);
  bool Recording() const { return recording_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float bar_ = 0, peak_ = 0;
  bool recording_ = false;
};

// Yellow bars over log-spaced bands, with vertical grid lines.
class TSpectrumView : public QWidget {
  Q_OBJECT

 public:
  explicit TSpectrumView(QWidget* parent = nullptr);
  static constexpr int kBarPitch = 4;  // pixels per band
  int BandCount() const { return std::max(1, width() / kBarPitch); }
  // Values on the 0..1 display scale, one per band; bars fall at most 7 % per update.
  void SetBands(const std::vector<float>& bands);
  void Clear();
  const std::vector<float>& Bars() const { return bars_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<float> bars_;
};

// Both channels as connected yellow lines around a mid line, the left above the right.
class TOscilloscopeView : public QWidget {
  Q_OBJECT

 public:
  explicit TOscilloscopeView(QWidget* parent = nullptr);
  void SetSamples(std::vector<float> left, std::vector<float> right);
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<float> left_, right_;
};

// Time runs to the left; each column is one spectrum on the "hot" palette (black, red, yellow, white).
class TSpectrogramView : public QWidget {
  Q_OBJECT

 public:
  explicit TSpectrogramView(QWidget* parent = nullptr);
  // Values on the 0..1 display scale, lowest frequency first.
  void AddColumn(const std::vector<float>& column);
  void Clear();
  static QRgb Hot(float value);
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage image_;
};

}  // namespace tw
