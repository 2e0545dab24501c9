#pragma once
// The drive box of the local file dialog and the drive scan: the mounted volumes, and a volume
// chosen that does not answer gets the "not ready" box until it does or the user gives up, when the
// box returns to the volume it showed before.
#include <QComboBox>
#include <QFileSystemModel>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "acquire/volumes.h"
#include "platform/messagebox.h"

namespace tw {

class TDriveBox : public QComboBox {
 public:
  // box: where the "not ready" question is asked; none: a volume that does not answer is refused.
  TDriveBox(QWidget* parent, IMessageBox* box);

  const std::vector<MountedVolume>& volumes() const { return volumes_; }
  // Shows the volume that holds folder, and remembers it as the one to return to.
  void ShowVolumeOf(const std::string& folder);
  std::string CurrentMountPoint() const;
  // The volume that holds folder, when it is one of the box's.
  const MountedVolume* VolumeOf(const std::string& folder) const;

  // Runs with the mount point of a volume the user chose and that is ready.
  std::function<void(const std::string& mountPoint)> onDriveChosen;
  // Seam for tests: whether a volume answers (default IsDriveReady).
  std::function<bool(const std::string& mountPoint)> isReady = IsDriveReady;

 private:
  void Chosen(int index);

  IMessageBox* box_;
  std::vector<MountedVolume> volumes_;
  int remembered_ = 0;
};

// The folder tree beside a drive box: folders only, names only. model is made for it.
QTreeView* NewFolderTree(QWidget* parent, QFileSystemModel*& model);

}  // namespace tw
