#pragma once
// The dialog " Edit MIDI information": title, artist and category of one tune, or a common artist
// and category for several. TuneAdderModel decides; this window shows it and hands it the edits.
#include <QDialog>

#include "app/library/tuneadder.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class TTuneAdder : public QDialog {
  Q_OBJECT

 public:
  // The model has been given its tune or tunes (ShowForOneTune or ShowForTunes).
  TTuneAdder(TuneAdderModel& model, QWidget* parent = nullptr);

  // Shows the dialog modally; true when it ended with OK, with the choice filled.
  bool Run(TuneChoice& choice);

  QFrame* Panel3 = nullptr;
  QLineEdit* TitleEdit = nullptr;
  QComboBox* Artists = nullptr;
  QComboBox* Categories = nullptr;
  QPushButton* OKBB = nullptr;
  QPushButton* CancelBB = nullptr;

  void OKBBClick();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FromModel();
  void ToModel();

  TuneAdderModel& model_;
  TuneChoice choice_;
};

}  // namespace tw
