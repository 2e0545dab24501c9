#include "share/ui/reportprinter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPrinter>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "platform/fileio.h"

namespace tw {

namespace {

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A fresh, empty file in the target's folder, so the final rename never crosses file systems.
std::string MakeTemporary(const std::string& target) {
  const std::string folder = ExtractFilePath(target);
  if (!DirectoryExists(folder.empty() ? "." : folder)) {
    throw std::runtime_error(target + ": the folder does not exist");
  }
  std::string name = target + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw std::runtime_error(target + ": " + ErrnoText(errno));
  // The finished report is an ordinary file of the user's, not a private temporary.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  return name;
}

void SyncFile(const std::string& path, const std::string& target) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error(target + ": " + ErrnoText(err));
}

}  // namespace

QtReportCanvas::QtReportCanvas(QPrinter& printer, QPainter* painter)
    : printer_(printer),
      painter_(painter),
      width_(printer.width()),
      height_(printer.height()),
      landscape_(printer.pageLayout().orientation() == QPageLayout::Landscape) {
  SetFont({});
}

void QtReportCanvas::SetFont(const ReportFont& font) {
  font_ = QFont(QString::fromLatin1(kReportFontFamily));
  font_.setPointSize(font.size);
  font_.setBold(font.bold);
  font_.setItalic(font.italic);
  metrics_ = std::make_unique<QFontMetrics>(font_, &printer_);
  if (painter_) painter_->setFont(font_);
}

int QtReportCanvas::TextWidth(std::string_view text) {
  return metrics_->horizontalAdvance(Q(text));
}

int QtReportCanvas::TextHeight(std::string_view) {
  return metrics_->height();
}

void QtReportCanvas::TextOut(int x, int y, std::string_view text) {
  if (painter_) painter_->drawText(x, y + metrics_->ascent(), Q(text));
}

void QtReportCanvas::Line(int x1, int y1, int x2, int y2) {
  if (painter_) painter_->drawLine(x1, y1, x2, y2);
}

void QtReportCanvas::NewPage() {
  if (!printer_.newPage()) throw std::runtime_error("the printer could not start a new page");
}

void RunReportJob(QPrinter& printer, const std::string& jobTitle,
                  const std::function<void(IReportCanvas&)>& draw) {
  const QString targetName = printer.outputFileName();
  const std::string target = targetName.toStdString();
  const bool toFile = !target.empty();
  std::string temporary;
  if (toFile) {
    temporary = MakeTemporary(target);
    printer.setOutputFileName(QString::fromStdString(temporary));
  }
  const auto discard = [&] {
    if (toFile) {
      std::remove(temporary.c_str());
      printer.setOutputFileName(targetName);
    }
  };
  printer.setDocName(Q(jobTitle));
  printer.setCreator(QStringLiteral("Tunewright"));
  QPainter painter;
  if (!painter.begin(&printer)) {
    discard();
    throw std::runtime_error(toFile ? target + ": cannot be written" : "the printer could not start the job");
  }
  try {
    painter.setClipRect(0, 0, printer.width(), printer.height());
    QtReportCanvas canvas(printer, &painter);
    draw(canvas);
  } catch (...) {
    if (!toFile) printer.abort();
    painter.end();
    discard();
    throw;
  }
  const bool ended = painter.end();
  if (!ended || printer.printerState() == QPrinter::Error) {
    discard();
    throw std::runtime_error(toFile ? target + ": the file could not be completed" : "the printer failed");
  }
  if (!toFile) return;
  try {
    SyncFile(temporary, target);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
      throw std::runtime_error(target + ": " + ErrnoText(errno));
    }
    SyncDirectory(ExtractFilePath(target));
  } catch (...) {
    discard();
    throw;
  }
  printer.setOutputFileName(targetName);
}

}  // namespace tw
