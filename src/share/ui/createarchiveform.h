#pragma once
// The progress dialog of one archive run: preparation and writing, each with its bar, and Cancel.
// The run starts 50 ms after the dialog is shown, so that the dialog is on screen while it works.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "share/archive.h"

class QGroupBox;
class QProgressBar;
class QPushButton;

namespace tw {

class TCreateArchiveForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCreateArchiveForm(QWidget* owner);

  void Prepare(const std::string& archiveName, const std::vector<std::string>& keys);
  // Shows the dialog modally and runs work from its timer with the dialog's progress; returns what
  // work returned. Unattended runs show nothing and run work at once.
  ArchiveResult Run(const std::function<ArchiveResult(const ArchiveProgress&)>& work);

  bool Cancelled() const { return cancelled_; }
  const std::string& ArchiveName() const { return archiveName_; }
  const std::vector<std::string>& Keys() const { return keys_; }

  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QProgressBar* EPB1;
  QProgressBar* EPB2;
  QPushButton* BitBtn1;
  QTimer Timer1;

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;  // Escape and the window's close are Cancel too

 private:
  void BitBtn1Click();
  ArchiveProgress Progress();

  std::string archiveName_;
  std::vector<std::string> keys_;
  bool cancelled_ = false;
  std::function<void()> timerWork_;
};

}  // namespace tw
