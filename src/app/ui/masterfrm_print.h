#pragma once
// The main window's printed reports: the Print entries of the Categories, Albums and Titles menus and
// of the two pop-ups, drops on the Print button, and the hold a running report puts on the close and
// the end of the session.
#include <memory>
#include <string>
#include <vector>

#include "share/reportcommands.h"

namespace tw {

class IMessageBox;
class TLibraryPanel;
class TMasterFrm;
class TitlesReport;

class TMasterPrint {
 public:
  // Wires itself into frm; the library panel must exist already.
  explicit TMasterPrint(TMasterFrm& frm);
  ~TMasterPrint();
  TMasterPrint(const TMasterPrint&) = delete;
  TMasterPrint& operator=(const TMasterPrint&) = delete;

  // One of the six report commands on the library as it is now.
  void Run(ReportCommand command);
  TitlesReport& Report() { return *report_; }

 private:
  std::vector<std::string> KeysFor(ReportCommand command);
  ReportTitleContext TitleContext(size_t keyCount) const;

  TMasterFrm& frm_;
  TLibraryPanel& lib_;
  std::unique_ptr<IMessageBox> box_;
  std::unique_ptr<TitlesReport> report_;
};

}  // namespace tw
