#pragma once
// The report's parameter dialog: the report title, the columns to print, the page orientation and
// the printer. It works on the printer it is given; Print! closes it with OK only once the system
// print dialog was accepted (or skipped, when reports go to a fixed PDF file).
#include <QDialog>
#include <functional>

#include "share/report.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace tw {

inline constexpr int kHelpReportTitle = 33;
inline constexpr int kHelpReportColumns = 34;

class TPrintParamFrm : public QDialog {
  Q_OBJECT
 public:
  TPrintParamFrm(QPrinter& printer, QWidget* parent = nullptr);

  // Shows a help topic for a help request on a control; empty: none is shown.
  std::function<void(int helpContext)> showHelp;
  // The system print dialog; the default runs QPrintDialog. Tests replace it.
  std::function<bool(QPrinter& printer)> printDialog;
  bool skipPrintDialog = false;

  // "0" for each ticked box, "-1" for the others, in column order.
  ReportColumns Columns() const;

  QGroupBox* GroupBox1 = nullptr;  // " Report title "
  QGroupBox* GroupBox2 = nullptr;  // " Information to print "
  QGroupBox* GroupBox3 = nullptr;  // " Page orientation "
  QLineEdit* Edit1 = nullptr;
  QCheckBox* Boxes[kReportColumnCount] = {};
  QRadioButton* RadioButton1 = nullptr;  // "&Portrait"
  QRadioButton* RadioButton2 = nullptr;  // "&Landscape"
  QPushButton* BitBtn1 = nullptr;        // "&Print!"
  QPushButton* BitBtn2 = nullptr;        // "&Setup..."
  QPushButton* BitBtn3 = nullptr;        // "&Cancel"

  void RadioButton2Click();
  void OrigClick();
  void BitBtn2Click();
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FormShow();
  QPrinter& printer_;
};

}  // namespace tw
