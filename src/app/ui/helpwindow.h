#pragma once
// The help window: HTML topics keyed by help context, in place of the Windows help file.
#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

namespace tw {

// The resource path of a context's topic; contexts without a topic of their own get the contents.
QString HelpTopicUrl(int helpContext);

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  // home: the window the help belongs to while no box or dialog waits (the main window).
  explicit HelpWindow(QWidget* home = nullptr);
  // Shows the topic. Asked from a modal box or dialog (over), the window comes above it and can be
  // read, scrolled and closed while the box waits; it goes back to home when the box closes.
  void ShowTopic(int helpContext, QWidget* over = nullptr);
  void ShowContents() { ShowTopic(0); }
  QString currentSource() const { return browser_->source().toString(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void MoveTo(QWidget* owner);

  QTextBrowser* browser_;
  QPointer<QWidget> home_;
};

}  // namespace tw
