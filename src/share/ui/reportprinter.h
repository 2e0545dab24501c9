#pragma once
// Reports on Qt's printers: a canvas over QPainter in Liberation Sans (the metric twin of the font
// the report layout was made for, asked for by name so no alias decides), and the job around it.
// A report to a PDF file is written to a temporary beside the target and renamed over it only after
// the last page, so an error or a cancel leaves no partial file and an existing one untouched.
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <functional>
#include <memory>
#include <string>

#include "share/report.h"

class QPrinter;

namespace tw {

inline constexpr const char* kReportFontFamily = "Liberation Sans";

class QtReportCanvas : public IReportCanvas {
 public:
  // Without a painter the canvas only measures (the fitting runs before the job starts).
  QtReportCanvas(QPrinter& printer, QPainter* painter);
  int PageWidth() const override { return width_; }
  int PageHeight() const override { return height_; }
  bool Landscape() const override { return landscape_; }
  void SetFont(const ReportFont& font) override;
  int TextWidth(std::string_view text) override;
  int TextHeight(std::string_view text) override;
  void TextOut(int x, int y, std::string_view text) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void NewPage() override;

 private:
  QPrinter& printer_;
  QPainter* painter_;
  int width_, height_;
  bool landscape_;
  QFont font_;
  std::unique_ptr<QFontMetrics> metrics_;
};

// Runs one print job on printer named jobTitle (a PDF's title): begins it, lets draw paint the
// pages and ends it. For a PDF target the pages go to a temporary in the target's folder that
// replaces the target once complete. Throws std::runtime_error naming the path or the printer on
// a failure, and rethrows what draw throws (the job is then aborted and nothing is left behind).
void RunReportJob(QPrinter& printer, const std::string& jobTitle,
                  const std::function<void(IReportCanvas&)>& draw);

}  // namespace tw
