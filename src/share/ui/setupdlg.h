#pragma once
// The mail setup dialog: server, sender, dial-up entry (this system has none, so only "None"),
// encoding, character set and log file.
#include <QDialog>

#include "share/mailsetup.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tw {

class TSetupDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TSetupDlg(QWidget* owner);

  void Fill(const MailSetup& setup);
  // The settings as confirmed: texts as typed (address and name cut to 255 characters), the dial-up
  // entry 0 ("None").
  MailSetup Result(const MailSetup& before) const;

  QLineEdit* ServerEdit;
  QLineEdit* UserAddressEdit;
  QLineEdit* UserNameEdit;
  QComboBox* RASComboBox;
  QComboBox* EncodingComboBox;
  QComboBox* CharSetComboBox;
  QLineEdit* LogFileNameEdit;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormShow();
};

}  // namespace tw
