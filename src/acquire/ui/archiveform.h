#pragma once
// The progress dialog of a large archive import: how far the unpacking and the import have come, and
// a Cancel button that the import reads before each entry.
#include <QDialog>

#include "acquire/importer.h"

class QGroupBox;
class QProgressBar;
class QPushButton;

namespace tw {

class TArchiveForm : public QDialog, public IArchiveDialog {
  Q_OBJECT

 public:
  explicit TArchiveForm(QWidget* owner);

  // Captions and ranges for an archive of entryCount entries.
  void Prepare(const std::string& archiveName, int64_t entryCount);

  void Run(const std::string& archiveName, int64_t entryCount, const std::function<void()>& work) override;
  void ShowExtracting(int64_t entryCount) override;
  void SetExtractPercent(int percent) override;
  void SetImportedCount(int64_t done) override;
  bool CancelRequested() override;

  QPushButton* cancelButton() const { return BitBtn1; }
  QProgressBar* importProgress() const { return EPB2; }

 protected:
  void reject() override;  // Escape and the window's close are Cancel too

 private:
  void BitBtn1Click();

  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QProgressBar* EPB1;
  QProgressBar* EPB2;
  QPushButton* BitBtn1;
  bool cancelled_ = false;
};

}  // namespace tw
