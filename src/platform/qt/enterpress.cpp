/*
 * Filters a button's key presses so that Enter or Return clicks it; the button owns the filter.
 */
#include "platform/qt/enterpress.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace tw {

namespace {

class EnterPresser : public QObject {
 public:
  explicit EnterPresser(QPushButton* button) : QObject(button), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == button_ && e->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(e);
      // The keypad's Enter carries KeypadModifier, so that bit is masked out, while Ctrl+Enter
      // passes through.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key clicks once; its repeats are still consumed and do not reach the dialog.
        if (!key->isAutoRepeat() && button_->isEnabled()) button_->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QPushButton* button_;
};

}  // namespace

void PressOnEnter(QPushButton* button) {
  button->installEventFilter(new EnterPresser(button));
}

}  // namespace tw
