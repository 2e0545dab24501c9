#include "platform/qt/promptbox.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/prompttext.h"

namespace tw {

namespace {

class PromptSelector : public QObject {
 public:
  PromptSelector(QComboBox* box, const QStringList& prompts) : QObject(box), box_(box), edit_(box->lineEdit()) {
    for (const QString& p : prompts) prompts_.push_back(p.toStdString());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const bool focusCame = watched == box_ && e->type() == QEvent::FocusIn;
    // A click places the cursor, in a box that had the focus already too.
    // The edit is compared by the pointer taken at the start: events reach this filter while the box
    // is being destroyed, when it can no longer be asked for its edit.
    const bool clicked = watched != nullptr && watched == edit_.data() && e->type() == QEvent::MouseButtonRelease;
    if (focusCame) SelectPrompt();
    if (focusCame || clicked) {
      // The click is handled after the focus has come, and would undo the selection: select again
      // once it has been handled.
      QPointer<QComboBox> box = box_;
      QTimer::singleShot(0, this, [this, box] {
        if (box && box->hasFocus()) SelectPrompt();
      });
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  void SelectPrompt() {
    QLineEdit* edit = box_->lineEdit();
    if (!edit) return;
    const std::string text = edit->text().toStdString();
    for (const std::string& p : prompts_) {
      if (HoldsPrompt(text, p)) {
        edit->selectAll();
        return;
      }
    }
  }

  QComboBox* box_;
  QPointer<QObject> edit_;  // not the edit's own type: it is compared while being destroyed
  std::vector<std::string> prompts_;
};

}  // namespace

void SelectPromptOnFocus(QComboBox* box, const QStringList& prompts) {
  auto* selector = new PromptSelector(box, prompts);
  box->installEventFilter(selector);
  if (box->lineEdit()) box->lineEdit()->installEventFilter(selector);
}

}  // namespace tw
