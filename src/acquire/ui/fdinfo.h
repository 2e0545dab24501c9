#pragma once
// The download-information dialog: one artist and one category for the files of one drop.
#include <QDialog>

class QComboBox;
class QPushButton;

namespace tw {

class TCatList;
class TPerfList;

class TFDInfo : public QDialog {
  Q_OBJECT

 public:
  TFDInfo(QWidget* owner, TCatList* categories, TPerfList* artists);

  QComboBox* artistBox() const { return Artists; }
  QComboBox* categoryBox() const { return Categories; }
  // Logged and answered in an unattended run (1 = OK, the texts as shown), else shown modally.
  int Run();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillLists();

  TCatList* categories_;
  TPerfList* artists_;
  bool filled_ = false;
  QComboBox* Artists;
  QComboBox* Categories;
  QPushButton* OKBtn;
  QPushButton* BitBtn1;
};

}  // namespace tw
