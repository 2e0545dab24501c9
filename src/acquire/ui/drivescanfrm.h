#pragma once
// The drive scan's dialog: a volume and a folder, the artist and category for everything found, the
// duplicate choice, then the search's counts and the import's progress, each with its Stop button.
#include <functional>
#include <string>
#include <vector>

#include "acquire/ui/scandialog.h"

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QTreeView;

namespace tw {

class TCatList;
class TDriveBox;
class TPerfList;

class TDriveScanFrm : public TScanDialog {
 public:
  // run: the scan itself (the main window's ImportDriveScan), called by the Scan button.
  using Run = std::function<void(TDriveScanFrm& form, const std::string& directory, bool checkDuplicates,
                                 const ScanEntries& entries)>;
  TDriveScanFrm(QWidget* owner, TCatList* categories, TPerfList* artists, Run run);

  void FillLists();
  void ShowDirectory();
  // Shows folder in the tree (and its volume in the drive box).
  void ShowFolder(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  // The entries as typed or chosen; with a message and the focus on the first bad one when invalid.
  bool ValidateEntries(ScanEntries& entries);
  void OKBtnClick();

  void AddRow(const std::string&, const std::string&) override {}
  void SetAction(size_t, const std::string&) override {}
  void ShowCounts(size_t row, int64_t folders, int64_t files, size_t total) override;

  TDriveBox* driveBox() const { return DriveComboBox1; }
  QComboBox* artistBox() const { return Artists; }
  QComboBox* categoryBox() const { return Categories; }
  QLineEdit* folderEdit() const { return Edit3; }
  QLineEdit* foldersEdit() const { return Edit1; }
  QLineEdit* filesEdit() const { return Edit2; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void Prepare();

  TCatList* categories_;
  TPerfList* artists_;
  Run run_;
  std::string folder_;
  std::vector<std::string> categoryKeys_;
  std::vector<std::string> artistKeys_;

  TDriveBox* DriveComboBox1;
  QTreeView* DirectoryListBox1;
  QFileSystemModel* folders_;
  QComboBox* Artists;
  QComboBox* Categories;
  QLineEdit* Edit3;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
};

}  // namespace tw
