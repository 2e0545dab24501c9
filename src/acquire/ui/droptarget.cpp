/*
 * Turns a drop of local files on a window into an import. As an event filter it sees the window's
 * drag events first: it accepts a drag while the data names at least one local file, then reads
 * the paths afresh at the drop and passes them to WMDropFiles, which imports them inside a
 * BusyScope.
 */
#include "acquire/ui/droptarget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "acquire/ui/busyscope.h"

namespace tw {

std::vector<std::string> LocalFilesOf(const QMimeData& mime) {
  std::vector<std::string> files;
  if (!mime.hasUrls()) return files;
  for (const QUrl& url : mime.urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) files.push_back(path.toStdString());
  }
  return files;
}

TDropTarget::TDropTarget(QWidget* window, Wiring wiring) : QObject(window), wiring_(std::move(wiring)) {
  window->setAcceptDrops(true);
  window->installEventFilter(this);
}

bool TDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast serves both
      // cases.
      auto* drag = static_cast<QDropEvent*>(event);
      if (drag->mimeData() && !LocalFilesOf(*drag->mimeData()).empty()) {
        drag->acceptProposedAction();
        return true;
      }
      return false;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::vector<std::string> files =
          drop->mimeData() ? LocalFilesOf(*drop->mimeData()) : std::vector<std::string>{};
      if (files.empty()) return false;
      drop->acceptProposedAction();
      WMDropFiles(files);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

void TDropTarget::WMDropFiles(const std::vector<std::string>& files) {
  if (!wiring_.importer || !wiring_.lists) return;
  const BusyScope scope(wiring_.busy);
  // Calling an empty std::function throws, so without the callback the category is 0.
  const int32_t category = wiring_.activeCategoryKey ? wiring_.activeCategoryKey() : 0;
  ImportDroppedFiles(*wiring_.importer, *wiring_.lists, files, category, wiring_.progress);
}

}  // namespace tw
