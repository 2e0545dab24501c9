#pragma once
// The notice shown when another program holds the MIDI output: what the user can do about it. It is a
// window of its own (not owned by the main window) and closes when the user turns to another window.
#include <QDialog>
#include <QTimer>

class QPlainTextEdit;
class QPushButton;

namespace tw {

class TUnMIDIFrm : public QDialog {
  Q_OBJECT

 public:
  explicit TUnMIDIFrm(QWidget* parent = nullptr);

  // The user closed the notice less than 2 seconds ago; it is not shown again meanwhile.
  bool RecentlyClosed() const { return recentlyClosed_; }

  QPlainTextEdit* Memo1() const { return memo_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CloseClicked();

  QPlainTextEdit* memo_;
  QPushButton* close_;
  QTimer timer2_;
  bool recentlyClosed_ = false;
  bool wasActive_ = false;
};

}  // namespace tw
