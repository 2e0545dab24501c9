#pragma once
// The local file dialog: the user picks a volume, a folder and a file type, collects files into the
// target list, names one artist and one category for all of them and decides about duplicates.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "acquire/localimport.h"
#include "acquire/ui/drivebox.h"
#include "platform/messagebox.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QListWidget;
class QPushButton;
class QTreeView;

namespace tw {

class TCatList;
class TPerfList;

struct LocalDialogLists {
  TCatList* categories = nullptr;
  TPerfList* artists = nullptr;
  IImportLists* importLists = nullptr;  // finds or creates what was typed
  IMessageBox* box = nullptr;
  std::string appDir;
  std::function<void(int helpContext)> showHelp = nullptr;  // the "?" and F1; none: no help
};

class TGetLocalF : public QDialog {
  Q_OBJECT

 public:
  TGetLocalF(QWidget* owner, LocalDialogLists lists);

  // What OK leaves for the import.
  const std::vector<std::string>& Files() const { return targets_.entries(); }
  int32_t CategoryKey() const { return categoryKey_; }
  int32_t ArtistKey() const { return artistKey_; }
  bool CheckDuplicates() const;
  void ClearTargets();

  // Shows a folder in the tree and its files in the file list.
  void ShowFolder(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  void AddSelectedFiles();
  void ResolveKeys();

  TDriveBox* driveBox() const { return DriveComboBox1; }
  QComboBox* filterBox() const { return FilterComboBox1; }
  QListWidget* fileList() const { return FileListBox1; }
  QListWidget* targetList() const { return ListBox1; }
  QComboBox* artistBox() const { return Artists; }
  QComboBox* categoryBox() const { return Categories; }
  QPushButton* okButton() const { return BitBtn1; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void FillFileList();
  void RefreshTargets();

  LocalDialogLists lists_;
  std::string folder_;
  TargetList targets_;
  std::vector<std::string> categoryKeys_;
  std::vector<std::string> artistKeys_;
  int32_t categoryKey_ = 0;
  int32_t artistKey_ = 0;

  TDriveBox* DriveComboBox1;
  QTreeView* DirectoryListBox1;
  QFileSystemModel* folders_;
  QComboBox* FilterComboBox1;
  QListWidget* FileListBox1;
  QListWidget* ListBox1;
  QComboBox* Artists;
  QComboBox* Categories;
  QCheckBox* DupCheck;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
};

// Opens the dialog over the main window and imports what it returns: status texts, the progress bar
// and the main commands go through progress and busy.
void GetLocal2Click(QWidget* mainWindow, const LocalDialogLists& lists, TuneImporter& importer,
                    const ImportProgress& progress, const std::function<void(bool busy)>& busy);

}  // namespace tw
