#pragma once
// What both scan dialogs share: the duplicate choice, the Scan and Exit buttons, the search's and the
// import's Stop buttons with the phases they mark, the import's progress bar and the message box.
#include <QDialog>
#include <functional>
#include <memory>

#include "acquire/scans.h"

class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tw {

class TScanDialog : public QDialog, public IScanView {
 public:
  TScanDialog(QWidget* owner, const char* title, const char* choiceCaption);
  ~TScanDialog() override;

  void BitBtn1Click();  // stops the search; the import of what was found follows
  void BitBtn2Click();  // stops the import and closes the dialog
  void SetImportRange(int min, int max) override;
  void SetImportPosition(int position) override;

  ScanStops& Stops() override { return stops_; }
  void EnterImportPhase() override;
  void Pump() override;
  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext) override;

  QProgressBar* importBar() const { return ExtProgressBar1; }
  IMessageBox* MessageBox() const { return box_.get(); }
  QPushButton* okButton() const { return OKBtn; }
  QPushButton* cancelButton() const { return CancelBtn; }
  QPushButton* searchStop() const { return BitBtn1; }
  QPushButton* importStop() const { return BitBtn2; }
  QRadioButton* ignoreDuplicates() const { return RadioButton1; }
  QRadioButton* addAnyway() const { return RadioButton2; }

 protected:
  // The state of a dialog just shown: choices open, Stop buttons off, nothing stopped.
  void PrepareRun();
  // The search phase begins: choices and Scan/Exit off, the search's Stop on. Runs the scan, then
  // closes the dialog, with OK unless a Stop was pressed.
  void RunScan(const std::function<void()>& scan);
  bool Running() const { return running_; }
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  QGroupBox* RadioGroup1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* BitBtn1;
  QProgressBar* ExtProgressBar1;
  QPushButton* BitBtn2;

 private:
  ScanStops stops_;
  bool running_ = false;
  std::unique_ptr<IMessageBox> box_;
};

}  // namespace tw
