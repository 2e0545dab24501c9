#pragma once
// Help for a dialog with a help button: the caption's "?" (where the window manager offers one)
// followed by a click on a control, and F1, show the topic of that control, or of the control with
// the focus. A control without a help context of its own takes the nearest one of its parents, up
// to the dialog's own. Help contexts are kept as each widget's "helpContext" property.
#include <QObject>
#include <functional>

class QWidget;

namespace tw {

class DialogHelp : public QObject {
 public:
  // Owned by dialog; showHelp shows the topic of a help context.
  DialogHelp(QWidget* dialog, std::function<void(int)> showHelp);
  // The help context that a request on w shows; 0 when neither w nor a parent within the dialog has
  // one.
  static int ContextOf(const QWidget* w, const QWidget* dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowFor(const QWidget* w);

  QWidget* dialog_;
  std::function<void(int)> showHelp_;
};

}  // namespace tw
