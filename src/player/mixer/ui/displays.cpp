/*
 * Paints the sound displays from values pushed in by the caller. Each setter stores its data and
 * calls update(), and Qt later calls paintEvent, which draws from the stored state alone. The
 * spectrogram differs: it draws new columns into an image at once, and painting merely copies that
 * image.
 */
#include "player/mixer/ui/displays.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {

namespace {
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

void DarkBackground(QWidget* w) {
  // Qt no longer clears the widget before painting, so each paintEvent has to cover its whole area
  // itself.
  w->setAttribute(Qt::WA_OpaquePaintEvent);
  w->setAutoFillBackground(false);
}
}  // namespace

// ---- level meter ----

TLevelMeter::TLevelMeter(QWidget* parent) : QWidget(parent) { DarkBackground(this); }

void TLevelMeter::SetLevel(float bar, float peak) {
  // An unchanged level costs no repaint.
  if (bar == bar_ && peak == peak_) return;
  bar_ = bar;
  peak_ = peak;
  update();
}

void TLevelMeter::SetRecording(bool on) {
  recording_ = on;
  update();
}

void TLevelMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const int count = SegmentCount(width(), kSpotWidth);
  const int lit = Lit();
  // The peak lights the last segment it reaches: 0.5 with 20 segments gives 10 - 1 = 9. Without a
  // peak, -1 matches no segment.
  const int peakAt = peak_ > 0 ? std::clamp(int(std::lround(double(peak_) * count)) - 1, 0, count - 1) : -1;
  for (int i = 0; i < count; ++i) {
    // The colour depends on the segment's place and not on the level. With 20 segments, number 7
    // (35 %) is the first yellow one and number 14 (70 %) the first red one.
    const double point = 100.0 * i / std::max(count, 1);
    const QColor colour = point >= 67 ? kRed : point >= 34 ? kYellow : kLime;
    const QRect seg(i * (kSpotWidth + 1), 0, kSpotWidth, height());
    if (i < lit || i == peakAt) {
      p.fillRect(seg, colour);
    } else {
      // Unlit: a dotted outline of the segment in a dim shade.
      p.fillRect(seg, QBrush(colour.darker(400), Qt::Dense5Pattern));
    }
  }
  if (recording_) p.fillRect(QRect(width() - 4, 0, 4, height()), kRed);
}

// ---- spectrum ----

TSpectrumView::TSpectrumView(QWidget* parent) : QWidget(parent) { DarkBackground(this); }

void TSpectrumView::SetBands(const std::vector<float>& bands) {
  // A changed band count starts the bars again from zero, since the old bars belong to other
  // bands.
  if (bars_.size() != bands.size()) bars_.assign(bands.size(), 0.0f);
  // A bar rises at once but falls slowly: at 0.80 with a new value of 0.10 it is shown at 0.73.
  for (size_t i = 0; i < bands.size(); ++i) bars_[i] = std::max(std::clamp(bands[i], 0.0f, 1.0f), bars_[i] - 0.07f);
  update();
}

void TSpectrumView::Clear() {
  bars_.clear();
  update();
}

void TSpectrumView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const QColor grid(0, 64, 0);
  for (int x = 0; x < width(); x += 32) p.fillRect(x, 0, 1, height(), grid);
  for (size_t i = 0; i < bars_.size(); ++i) {
    const int h = int(std::lround(bars_[i] * height()));
    if (h <= 0) continue;
    // Points 90 and 95: the top of a nearly full bar turns orange, then red.
    const QColor colour = bars_[i] >= 0.95f ? kRed : bars_[i] >= 0.90f ? QColor(255, 160, 0) : kYellow;
    p.fillRect(int(i) * kBarPitch, height() - h, kBarPitch - 1, h, colour);
  }
}

// ---- oscilloscope ----

TOscilloscopeView::TOscilloscopeView(QWidget* parent) : QWidget(parent) { DarkBackground(this); }

void TOscilloscopeView::SetSamples(std::vector<float> left, std::vector<float> right) {
  left_ = std::move(left);
  right_ = std::move(right);
  update();
}

void TOscilloscopeView::Clear() {
  left_.clear();
  right_.clear();
  update();
}

void TOscilloscopeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const int half = height() / 2;
  const QColor mid(0, 96, 0);
  p.fillRect(0, half / 2, width(), 1, mid);
  p.fillRect(0, half + half / 2, width(), 1, mid);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(kYellow);
  auto trace = [&](const std::vector<float>& s, int centre) {
    // Two pixels are the least the division by width() - 1 below allows.
    if (s.size() < 2 || width() < 2) return;
    QPainterPath path;
    for (int x = 0; x < width(); ++x) {
      // Spreads the samples over the full width, the first at the left edge and the last at the
      // right. With more samples than pixels some are skipped.
      const size_t i = size_t(x) * (s.size() - 1) / size_t(width() - 1);
      // Subtracted because y grows downwards; the - 1 keeps a full-scale trace a pixel inside its
      // half.
      const double y = centre - std::clamp(s[i], -1.0f, 1.0f) * (half / 2.0 - 1);
      if (x == 0) path.moveTo(x, y); else path.lineTo(x, y);
    }
    p.drawPath(path);
  };
  trace(left_, half / 2);
  trace(right_, half + half / 2);
}

// ---- spectrogram ----

TSpectrogramView::TSpectrogramView(QWidget* parent) : QWidget(parent) { DarkBackground(this); }

QRgb TSpectrogramView::Hot(float v) {
  // Scaled to 0..3 so that red, green and blue fill one after another: 0.5 becomes 1.5, which is
  // full red and half green.
  v = std::clamp(v, 0.0f, 1.0f) * 3.0f;
  const int r = int(std::min(v, 1.0f) * 255);
  const int g = int(std::clamp(v - 1.0f, 0.0f, 1.0f) * 255);
  const int b = int(std::clamp(v - 2.0f, 0.0f, 1.0f) * 255);
  return qRgb(r, g, b);
}

void TSpectrogramView::resizeEvent(QResizeEvent*) {
  // A new size starts an empty image, so the history is lost. RGB32 stores one QRgb per pixel,
  // which the cast in AddColumn relies on.
  QImage fresh(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  fresh.fill(Qt::black);
  image_ = fresh;
}

void TSpectrogramView::AddColumn(const std::vector<float>& column) {
  if (image_.isNull() || column.empty()) return;
  const int w = image_.width(), h = image_.height();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    // Shifts the row one pixel to the left. Source and target overlap, hence memmove and not
    // memcpy.
    std::memmove(line, line + 1, sizeof(QRgb) * size_t(w - 1));
    // Lowest frequency at the bottom.
    const size_t bin = size_t(h - 1 - y) * column.size() / size_t(h);
    // The new value goes into the rightmost pixel. With 100 rows and 50 values, the bottom row
    // takes value 0 and the top row 99 * 50 / 100 = 49.
    line[w - 1] = Hot(column[bin]);
  }
  update();
}

void TSpectrogramView::Clear() {
  image_.fill(Qt::black);
  update();
}

void TSpectrogramView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

}  // namespace tw
