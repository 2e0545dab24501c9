#include "app/ui/helpwindow.h"

#include <QEvent>
#include <QFile>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/qt/placement.h"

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

HelpWindow::HelpWindow(QWidget* home) : QWidget(home, Qt::Window), browser_(new QTextBrowser), home_(home) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Tunewright Help"));
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(520, 420);
  // Read while a box waits, the window is left with the keyboard as well as with its close box.
  auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
}

void HelpWindow::MoveTo(QWidget* owner) {
  if (parentWidget() == owner) return;
  if (parentWidget() && parentWidget() != home_) parentWidget()->removeEventFilter(this);
  const bool shown = isVisible();
  const QPoint at = pos();
  // Message boxes stay on top; help asked from one must stand in the same layer to come above it.
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, owner && owner != home_);
  setParent(owner, flags);  // hides the window
  if (owner && owner != home_) owner->installEventFilter(this);
  if (shown) {
    move(at);
    show();
  }
}

void HelpWindow::ShowTopic(int helpContext, QWidget* over) {
  QWidget* owner = over && over != this ? over : home_.data();
  MoveTo(owner);
  browser_->setSource(QUrl(HelpTopicUrl(helpContext)));
  if (!isVisible()) CenterOver(this, owner);
  show();
  raise();
  activateWindow();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* e) {
  // The box the help was asked from is closing: the help stays open, with the main window.
  if (e->type() == QEvent::Hide && watched == parentWidget() && parentWidget() != home_) {
    MoveTo(home_);
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace tw
