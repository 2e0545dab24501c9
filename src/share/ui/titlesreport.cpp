#include "share/ui/titlesreport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <cmath>
#include <cstdlib>

#include "platform/qt/dialoghelp.h"
#include "platform/unattended.h"
#include "share/ui/printparamfrm.h"
#include "share/ui/reportprinter.h"

namespace tw {

namespace {

// The PDF file every report goes to instead of a printer, when set.
QString PrintFile() {
  const char* file = std::getenv("TUNEWRIGHT_PRINT_FILE");
  return file && *file ? QString::fromLocal8Bit(file) : QString();
}

std::string ShortDate(TDateTime value) {
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return {};
  const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(value)));
  return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat).toStdString() : std::string();
}

ReportFormat SystemFormat() {
  ReportFormat format;
  format.thousandsSep = QLocale().groupSeparator().toStdString();
  format.shortDate = ShortDate;
  return format;
}

std::string AsOfLine() {
  const QDateTime now = QDateTime::currentDateTime();
  const QLocale locale;
  return "as of " + locale.toString(now.date(), QLocale::ShortFormat).toStdString() + " at " +
         locale.toString(now.time(), QLocale::ShortFormat).toStdString();
}

}  // namespace

void TitlesReport::PrintTitlesReport(const std::string& title, const std::vector<std::string>& keys) {
  if (keys.empty() || running_) return;
  QPrinter printer(QPrinter::HighResolution);
  const QString file = PrintFile();
  if (!file.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
  }
  if (w_.preparePrinter) w_.preparePrinter(printer);
  std::string reportTitle = title;
  ReportColumns columns{};
  if (!AskParameters(printer, reportTitle, columns) || (w_.stopped && w_.stopped())) return;
  Print(printer, reportTitle, keys, columns);
}

bool TitlesReport::AskParameters(QPrinter& printer, std::string& title, ReportColumns& columns) {
  TPrintParamFrm dialog(printer, w_.parent);
  const bool toFixedFile = !PrintFile().isEmpty();
  dialog.skipPrintDialog = toFixedFile;
  dialog.showHelp = w_.showHelp;
  if (w_.showHelp) new DialogHelp(&dialog, w_.showHelp);  // F1 as well as the caption's "?"
  if (w_.centerForm) w_.centerForm(&dialog);
  dialog.Edit1->setText(QString::fromStdString(title));
  if (w_.aboutToShow) w_.aboutToShow(dialog);
  bool ok = false;
  if (const auto unattended = UnattendedDialogs::FromEnvironment()) {
    // Answered like a box with OK and Cancel; OK prints with the values the dialog opens with.
    ok = unattended->MessageBox(dialog.windowTitle().toStdString() + ": " + title, MsgDlgType::Custom,
                                Btn(mbOK) | Btn(mbCancel), 0) == mrOk;
    dialog.RadioButton2Click();
    // Without a fixed file the system print dialog would come next; unattended, it is cancelled.
    if (ok && !toFixedFile) ok = unattended->OtherDialog("Print", 0) == mrOk;
  } else {
    ok = dialog.exec() == QDialog::Accepted;
  }
  if (w_.repaint) w_.repaint();
  title = dialog.Edit1->text().toStdString();
  columns = dialog.Columns();
  return ok;
}

void TitlesReport::Print(QPrinter& printer, const std::string& title, const std::vector<std::string>& keys,
                         ReportColumns columns) {
  const auto trace = [this](const std::string& event, const std::string& detail = {}) {
    if (w_.trace) w_.trace(event, detail);
  };
  running_ = true;
  cancel_ = false;
  if (w_.busy) w_.busy(true);
  trace("report-start", title);
  ReportRun run;
  // Paints, timers, the close request and signals come through; the user's input waits for the end,
  // so nothing starts a second report or changes the library under this one.
  run.letEventsThrough = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  run.cancelled = [this] { return cancel_; };
  run.page = [&](int page, int pages) {
    trace("report-page", std::to_string(page));
    if (w_.progress) w_.progress(page, pages);
  };
  const ReportFormat format = SystemFormat();
  const int64_t n = static_cast<int64_t>(keys.size());
  std::string failure;
  try {
    int fontSize = kReportStartFontSize;
    std::string totalDuration;
    // Fitted before the job starts, so a page that holds no line starts no job and writes no file.
    QtReportCanvas measuring(printer, nullptr);
    FitReportLayout(measuring, w_.read, keys, columns, fontSize, kReportColumnGapPerMille, totalDuration, run,
                    format);
    if (ComputeReportLayout(measuring, columns, fontSize, kReportColumnGapPerMille, kReportRowGapPerMille, n)
            .RPP <= 0) {
      throw ReportPageTooSmall();
    }
    const std::string asOf = AsOfLine();
    RunReportJob(printer, ReportJobTitle(title), [&](IReportCanvas& canvas) {
      PrintReportPages(canvas, w_.read, title, totalDuration, asOf, keys, columns, fontSize,
                       kReportColumnGapPerMille, kReportRowGapPerMille, run, format);
    });
    trace("report-end");
  } catch (const ReportCancelled&) {
    trace("report-cancelled");
  } catch (const ReportPageTooSmall& e) {
    trace("report-failed", e.what());
    failure = e.what();
  } catch (const std::exception& e) {
    trace("report-failed", e.what());
    failure = std::string("Printing failed: ") + e.what();
  }
  if (w_.progress) w_.progress(0, 0);
  if (w_.busy) w_.busy(false);
  running_ = false;
  if (!failure.empty() && w_.box) w_.box->ShowMessageDlg(failure, MsgDlgType::Error, kButtonsOK, 0);
  if (w_.finished) w_.finished();
}

}  // namespace tw
