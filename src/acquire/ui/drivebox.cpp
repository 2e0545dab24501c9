/*
 * Fills a combo box with the mounted volumes, checks that a chosen one answers, and builds the
 * folder tree that goes with it. The volumes are read once, in the constructor, and the items are
 * added in the same order, so an item's index is also its index in volumes_. remembered_ holds the
 * last index accepted, to return to after a refusal.
 */
#include "acquire/ui/drivebox.h"

#include <QApplication>
#include <QHeaderView>

namespace tw {

TDriveBox::TDriveBox(QWidget* parent, IMessageBox* box) : QComboBox(parent), box_(box) {
  volumes_ = ReadDriveVolumes();
  for (const MountedVolume& v : volumes_) addItem(QString::fromStdString(v.mountPoint));
  // activated comes only from the user's choice, so setCurrentIndex elsewhere in this class does
  // not ask whether the volume is ready.
  connect(this, &QComboBox::activated, this, [this](int index) { Chosen(index); });
}

// The result points into volumes_, and is null when no entry has the mount point found.
const MountedVolume* TDriveBox::VolumeOf(const std::string& folder) const {
  const std::string mount = VolumeOfPath(volumes_, folder);
  for (const MountedVolume& v : volumes_) {
    if (v.mountPoint == mount) return &v;
  }
  return nullptr;
}

void TDriveBox::ShowVolumeOf(const std::string& folder) {
  const MountedVolume* v = VolumeOf(folder);
  if (!v) return;
  // The distance from the first element is the index: the third volume gives 2.
  remembered_ = static_cast<int>(v - volumes_.data());
  setCurrentIndex(remembered_);
}

std::string TDriveBox::CurrentMountPoint() const {
  const int i = currentIndex();
  return i >= 0 && static_cast<size_t>(i) < volumes_.size() ? volumes_[static_cast<size_t>(i)].mountPoint
                                                            : std::string("/");
}

void TDriveBox::Chosen(int index) {
  if (index < 0 || static_cast<size_t>(index) >= volumes_.size()) return;
  const std::string mount = volumes_[static_cast<size_t>(index)].mountPoint;
  // Asks again after each OK. Without a message box the answer is Cancel, so the loop ends after
  // one beep.
  while (!isReady(mount)) {
    QApplication::beep();
    const int answer = box_ ? box_->ShowMessageDlg(mount + ": is not ready.  Insert disk!",
                                                   MsgDlgType::Warning, Btn(mbOK) | Btn(mbCancel), 0)
                            : static_cast<int>(mrCancel);
    if (answer != mrOk) {
      setCurrentIndex(remembered_);
      return;
    }
  }
  // Set before the callback, which may itself call ShowVolumeOf and move it.
  remembered_ = index;
  if (onDriveChosen) onDriveChosen(mount);
}

QTreeView* NewFolderTree(QWidget* parent, QFileSystemModel*& model) {
  model = new QFileSystemModel(parent);
  model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  // The empty root path leaves the model unrestricted; the caller picks the visible top with
  // setRootIndex.
  model->setRootPath(QString());
  auto* tree = new QTreeView(parent);
  tree->setModel(model);
  for (int c = 1; c < model->columnCount(); ++c) tree->hideColumn(c);
  tree->setHeaderHidden(true);
  // Deep folders keep their whole names: the column grows with what is shown and the view scrolls
  // sideways, instead of the names being cut to the view's width.
  tree->header()->setStretchLastSection(false);
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tree->setTextElideMode(Qt::ElideNone);
  return tree;
}

}  // namespace tw
