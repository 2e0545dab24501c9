#pragma once
// Files dropped on the main window: the local files of a text/uri-list drop are imported under the
// open category tab. Installed as an event filter, so the window needs no drop code of its own.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "acquire/localimport.h"

class QMimeData;
class QWidget;

namespace tw {

// The local files of a drop, full paths in the order given; other URLs (http and the like) are left
// out. Paths are taken whole, whatever their length.
std::vector<std::string> LocalFilesOf(const QMimeData& mime);

class TDropTarget : public QObject {
  Q_OBJECT

 public:
  struct Wiring {
    TuneImporter* importer = nullptr;
    IImportLists* lists = nullptr;
    std::function<int32_t()> activeCategoryKey;  // 0 on ALL CATEGORIES
    ImportProgress progress;
    std::function<void(bool busy)> busy;  // the main commands disabled while files are imported
  };

  // Accepts drops on window from now on.
  TDropTarget(QWidget* window, Wiring wiring);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WMDropFiles(const std::vector<std::string>& files);

  Wiring wiring_;
};

}  // namespace tw
