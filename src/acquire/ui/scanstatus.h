#pragma once
// The system scan's dialog: the duplicate choice, a row per fixed volume with its live counts, the
// number of files found, and the import's progress, each phase with its Stop button.
#include <functional>

#include "acquire/ui/scandialog.h"

class QLabel;
class QTreeWidget;

namespace tw {

class TScanStatus : public TScanDialog {
 public:
  // run: the scan itself (the main window's ImportSystemScan), called by the Scan button.
  using Run = std::function<void(TScanStatus& form, bool checkDuplicates)>;
  TScanStatus(QWidget* owner, Run run);

  // The Scan button: the search and the import; the dialog closes when they are over.
  void OKBtnClick();

  void AddRow(const std::string& drive, const std::string& type) override;
  void SetAction(size_t row, const std::string& action) override;
  void ShowCounts(size_t row, int64_t folders, int64_t files, size_t total) override;

  QTreeWidget* list() const { return ExtListView1; }
  QLabel* foundLabel() const { return Label3; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Prepare();

  Run run_;
  QTreeWidget* ExtListView1;
  QLabel* Label3;
};

}  // namespace tw
