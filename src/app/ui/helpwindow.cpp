#include "app/ui/helpwindow.h"

#include <QFile>
#include <QVBoxLayout>

// The topics live in a static library; its resources are registered by hand.
static void InitHelpResources() {
  Q_INIT_RESOURCE(help);
}

namespace tw {

QString HelpTopicUrl(int helpContext) {
  static const bool registered = (InitHelpResources(), true);
  (void)registered;
  const QString topic = QStringLiteral(":/help/%1.html").arg(helpContext);
  if (helpContext > 0 && QFile::exists(topic)) return QStringLiteral("qrc") + topic;
  return QStringLiteral("qrc:/help/index.html");
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Tunewright Help"));
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(520, 420);
}

void HelpWindow::ShowTopic(int helpContext) {
  browser_->setSource(QUrl(HelpTopicUrl(helpContext)));
  show();
  raise();
  activateWindow();
}

}  // namespace tw
