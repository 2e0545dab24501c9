#pragma once
// The help window: HTML topics keyed by help context, in place of the Windows help file.
#include <QTextBrowser>
#include <QWidget>

namespace tw {

// The resource path of a context's topic; contexts without a topic of their own get the contents.
QString HelpTopicUrl(int helpContext);

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  void ShowTopic(int helpContext);
  void ShowContents() { ShowTopic(0); }
  QString currentSource() const { return browser_->source().toString(); }

 private:
  QTextBrowser* browser_;
};

}  // namespace tw
