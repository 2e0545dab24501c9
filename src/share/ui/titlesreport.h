#pragma once
// A whole printed report, from the parameter dialog to the last page: the dialog on a high-resolution
// printer (or the PDF file of TUNEWRIGHT_PRINT_FILE), the fitting, the pages, and the program's busy
// state around it. The report lets events through while it works, so the window stays responsive;
// a close or the end of the session meanwhile only cancels it (Cancel()) and runs once it is over.
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "share/report.h"

class QPrinter;
class QWidget;

namespace tw {

class TPrintParamFrm;

struct ReportWiring {
  QWidget* parent = nullptr;                 // the main window
  std::function<void(QWidget*)> centerForm;  // centres the dialog over the main window
  ReportReader read;                         // the store's tunes by key
  IMessageBox* box = nullptr;
  std::function<void(int helpContext)> showHelp;
  // On: main commands off (the Print button with them), requests queued, hourglass. Off: back.
  std::function<void(bool on)> busy;
  std::function<void(int position, int maximum)> progress;  // maximum 0: hidden
  std::function<void()> repaint;
  std::function<void()> finished;  // the report is over (printed, cancelled or failed)
  // The run is ending (the session ended while the dialog was open): no job is started.
  std::function<bool()> stopped;
  // The event log: "report-start", "report-page <p>", "report-end", "report-cancelled", "report-failed".
  std::function<void(const std::string& event, const std::string& detail)> trace;
  // Seams for tests: the printer's set-up before the dialog, and a look at the dialog before it runs.
  std::function<void(QPrinter&)> preparePrinter;
  std::function<void(TPrintParamFrm&)> aboutToShow;
};

class TitlesReport {
 public:
  explicit TitlesReport(ReportWiring wiring) : w_(std::move(wiring)) {}

  // The whole report on these keys (decimal tune keys, printed in this order) with the proposed
  // title. No keys: nothing happens. A report already running: nothing happens.
  void PrintTitlesReport(const std::string& title, const std::vector<std::string>& keys);

  bool Running() const { return running_; }
  // Asks a running report to stop at its next step.
  void Cancel() { cancel_ = true; }

 private:
  bool AskParameters(QPrinter& printer, std::string& title, ReportColumns& columns);
  void Print(QPrinter& printer, const std::string& title, const std::vector<std::string>& keys,
             ReportColumns columns);

  ReportWiring w_;
  bool running_ = false;
  bool cancel_ = false;
};

}  // namespace tw
