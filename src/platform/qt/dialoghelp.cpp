/*
 * Turns F1 and what's-this events into one lookup: from a widget up to the nearest positive
 * helpContext, which then goes to showHelp_.
 */
#include "platform/qt/dialoghelp.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace tw {

DialogHelp::DialogHelp(QWidget* dialog, std::function<void(int)> showHelp)
    : QObject(dialog), dialog_(dialog), showHelp_(std::move(showHelp)) {
  dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
  f1->setContext(Qt::WindowShortcut);
  connect(f1, &QShortcut::activated, this, [this] {
    QWidget* focus = QApplication::focusWidget();
    // The focus may be in another window or nowhere; the dialog's own context serves then.
    ShowFor(focus && dialog_->isAncestorOf(focus) ? focus : dialog_);
  });
  // The "?" mode's click reaches the control clicked as a what's-this request.
  qApp->installEventFilter(this);
}

// An unset property reads as 0 and the walk goes on: a field without one, in a group box with 12,
// gives 12. The dialog is read before the loop stops there.
int DialogHelp::ContextOf(const QWidget* w, const QWidget* dialog) {
  for (; w; w = w->parentWidget()) {
    const int context = w->property("helpContext").toInt();
    if (context > 0) return context;
    if (w == dialog) break;
  }
  return 0;
}

void DialogHelp::ShowFor(const QWidget* w) {
  const int context = ContextOf(w, dialog_);
  if (context > 0 && showHelp_) showHelp_(context);
}

bool DialogHelp::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::WhatsThis && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w == dialog_ || dialog_->isAncestorOf(w)) {
      ShowFor(w);
      // Consumed even when no context was found, so the request goes no further.
      return true;
    }
  }
  return QObject::eventFilter(watched, e);
}

}  // namespace tw
