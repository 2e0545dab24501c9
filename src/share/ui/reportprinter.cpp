#include "share/ui/reportprinter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPrinter>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>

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

// Only a regular file (or a new name) is replaced by the report: renaming over a FIFO or a device
// node would remove it.
void RefuseSpecialTarget(const std::string& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw std::runtime_error(target + ": not a regular file");
  }
}

// Qt's PDF writer drops its write errors and still reports success, so the file itself is checked:
// a complete PDF ends in its end-of-file marker. Then it is synced and closed, each step checked.
void CheckAndSyncFile(const std::string& path, const std::string& target) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(target + ": " + ErrnoText(errno));
  struct stat st {};
  char tail[64] = {};
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    const off_t from =
        st.st_size > static_cast<off_t>(sizeof tail) ? st.st_size - static_cast<off_t>(sizeof tail) : 0;
    got = ::pread(fd, tail, sizeof tail, from);
  }
  const bool complete =
      got > 0 && std::string_view(tail, static_cast<size_t>(got)).find("%%EOF") != std::string_view::npos;
  if (!complete) {
    ::close(fd);
    throw std::runtime_error(
        target + (st.st_size == 0 ? ": nothing could be written" : ": the file could not be written whole") +
        " (is the disk full?)");
  }
  bool ok = ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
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
  const std::string chosen = targetName.toStdString();
  const bool toFile = !chosen.empty();
  // A target that is a symbolic link stays one: the report replaces the file it names.
  std::string target = chosen;
  if (toFile && !FollowLinks(chosen, target)) throw std::runtime_error(chosen + ": " + ErrnoText(errno));
  std::string temporary;
  if (toFile) {
    RefuseSpecialTarget(target);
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
    CheckAndSyncFile(temporary, target);
    // The target may have been replaced by a special file while the report ran.
    RefuseSpecialTarget(target);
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
