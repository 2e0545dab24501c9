#pragma once
// The small dialog in which the user types one name: a new category or album, or a new name for one.
// It refuses names holding "&" and blank names and gives back the accepted name trimmed.
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace tw {

class TRenamer : public QDialog {
  Q_OBJECT

 public:
  explicit TRenamer(QWidget* parent = nullptr);

  // Shows the dialog modally with this caption, first text and hint; the accepted, trimmed name, or
  // empty after Cancel.
  std::string Execute(const std::string& caption, const std::string& text, const std::string& hint);
  // The caption, with the dialog made wide enough to show it whole.
  void SetCaption(const std::string& caption);
  // The width that shows caption whole in a title bar; never below the usual 236.
  static int WidthForCaption(const QString& caption);
  // The name OK accepted; empty until then.
  const std::string& NewName() const { return newName_; }

  QLineEdit* Edit1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // OK
  QPushButton* BitBtn2 = nullptr;  // Cancel

  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool nameEntered_ = false;  // the name field has had the focus since the dialog was made
  std::string newName_;
};

}  // namespace tw
