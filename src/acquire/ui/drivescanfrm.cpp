/*
 * Lets the user pick a folder, an artist and a category, then starts a scan through the callback
 * given to the constructor. folder_ is the shared state: the drive box and the tree both set it,
 * Edit3 displays it, and the Scan button passes it on. The buttons, the duplicate choice and the
 * progress bar come from TScanDialog and are placed in this layout. Prepare resets the lists and
 * counts at each show outside a run, but keeps the folder.
 */
#include "acquire/ui/drivescanfrm.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "acquire/ui/drivebox.h"
#include "platform/qt/promptbox.h"
#include "store/artistname.h"
#include "store/catlist.h"
#include "store/perflist.h"

namespace tw {

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  return edit;
}

// The names in list order, without any text that is merely typed in the edit field.
std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

}  // namespace

// The controls must exist before ShowFolder, which uses the drive box, the tree and its model.
TDriveScanFrm::TDriveScanFrm(QWidget* owner, TCatList* categories, TPerfList* artists, Run run)
    : TScanDialog(owner, " Scan a drive for MIDI files", " If a MIDI already exists in database... "),
      categories_(categories),
      artists_(artists),
      run_(std::move(run)) {
  resize(471, 384);
  BuildControls();
  ShowFolder(QDir::homePath().toStdString());
  Prepare();
}

void TDriveScanFrm::BuildControls() {
  auto* group3 = new QGroupBox(QStringLiteral(" Select drive, top level directory and options "), this);
  DriveComboBox1 = new TDriveBox(group3, MessageBox());
  // Choosing a volume makes its mount point the folder to scan, until a folder below it is picked.
  DriveComboBox1->onDriveChosen = [this](const std::string& mount) { ShowFolder(mount); };
  DirectoryListBox1 = NewFolderTree(group3, folders_);
  auto* group4 = new QGroupBox(QStringLiteral("Provide information for added MIDIs "), group3);
  Artists = new QComboBox(group4);
  Categories = new QComboBox(group4);
  for (QComboBox* c : {Artists, Categories}) {
    // A new name can be typed, but NoInsert keeps Enter from adding it to the list. Otherwise
    // Items would report it as an existing name during validation.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
  }
  SelectPromptOnFocus(Artists, {QString::fromLatin1(kArtistPrompt)});
  SelectPromptOnFocus(Categories, {QString::fromLatin1(kCategoryPrompt)});
  RadioGroup1->setParent(group4);
  auto* l4 = new QVBoxLayout(group4);
  l4->addWidget(Artists);
  l4->addWidget(Categories);
  l4->addWidget(RadioGroup1);
  auto* l3 = new QGridLayout(group3);
  l3->addWidget(DriveComboBox1, 0, 0);
  l3->addWidget(DirectoryListBox1, 1, 0);
  // Spans two rows, beside both the drive box and the tree.
  l3->addWidget(group4, 0, 1, 2, 1);

  auto* group5 = new QGroupBox(QStringLiteral(" Execute scan "), this);
  Edit3 = ReadOnlyEdit(group5);
  OKBtn->setText(QStringLiteral("&Scan !"));
  auto* l5 = new QHBoxLayout(group5);
  l5->addWidget(new QLabel(QStringLiteral("Scan"), group5));
  l5->addWidget(Edit3, 1);
  l5->addWidget(new QLabel(QStringLiteral("and sub-directories"), group5));
  l5->addWidget(OKBtn);
  l5->addWidget(CancelBtn);

  auto* group1 = new QGroupBox(QStringLiteral(" Scanning status "), this);
  Edit1 = ReadOnlyEdit(group1);
  Edit2 = ReadOnlyEdit(group1);
  auto* l1 = new QHBoxLayout(group1);
  l1->addWidget(new QLabel(QStringLiteral("Directories scanned"), group1));
  l1->addWidget(Edit1);
  l1->addWidget(new QLabel(QStringLiteral("MIDI files found"), group1));
  l1->addWidget(Edit2);
  l1->addWidget(BitBtn1);

  auto* group2 = new QGroupBox(QStringLiteral(" Importing status "), this);
  auto* l2 = new QHBoxLayout(group2);
  l2->addWidget(ExtProgressBar1, 1);
  l2->addWidget(BitBtn2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group3, 1);
  layout->addWidget(group5);
  layout->addWidget(group1);
  layout->addWidget(group2);

  // The tree's current folder is the one scanned, however it was reached: a click, the arrows,
  // type-ahead.
  connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) {
            // With no current item, folder_ keeps its last value rather than becoming empty.
            if (!index.isValid()) return;
            folder_ = folders_->filePath(index).toStdString();
            ShowDirectory();
          });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

// Runs once from the constructor and again at shows, so it must stay repeatable: anything typed as
// artist or category is replaced by the prompts.
void TDriveScanFrm::Prepare() {
  FillLists();
  PrepareRun();
  Edit1->setText(QStringLiteral("0"));
  Edit2->setText(QStringLiteral("0"));
  QFont bold = OKBtn->font();
  bold.setBold(true);
  OKBtn->setFont(bold);
  ShowDirectory();
}

void TDriveScanFrm::showEvent(QShowEvent* event) {
  // A show can also arrive during a run, for example when the window is restored; resetting then
  // would wipe the counts and the entries in use.
  if (!Running()) Prepare();
  TScanDialog::showEvent(event);
}

// A missing list leaves its box with just the prompt.
void TDriveScanFrm::FillLists() {
  std::vector<std::string> names;
  categoryKeys_.clear();
  if (categories_) categories_->GetNameList(names, categoryKeys_);
  Categories->clear();
  for (const std::string& n : names) Categories->addItem(QString::fromStdString(n));
  // Set after the items, because the first item added to an empty box becomes current and puts its
  // own name in the edit field.
  Categories->setEditText(QString::fromLatin1(kCategoryPrompt));
  std::vector<std::string> firsts;
  std::vector<std::string> lasts;
  artistKeys_.clear();
  if (artists_) artists_->GetNameLists(firsts, lasts, artistKeys_);
  Artists->clear();
  // Counts by the first names alone, so both vectors must have the same length.
  for (size_t i = 0; i < firsts.size(); ++i)
    Artists->addItem(QString::fromStdString(JoinArtistName(firsts[i], lasts[i])));
  Artists->setEditText(QString::fromLatin1(kArtistPrompt));
}

// The drive box is set first because the tree's root is taken from it. For /media/usb/midi on a
// volume mounted at /media/usb, the box shows /media/usb, the tree starts there and midi becomes
// current. When no volume matches, the box and so the tree's root stay with the volume already
// shown.
void TDriveScanFrm::ShowFolder(const std::string& folder) {
  folder_ = folder;
  DriveComboBox1->ShowVolumeOf(folder);
  DirectoryListBox1->setRootIndex(
      folders_->index(QString::fromStdString(DriveComboBox1->CurrentMountPoint())));
  // A changed current item also runs the handler from BuildControls, which sets folder_ from the
  // model's path. If the model does not know the folder, folder_ stays as given.
  DirectoryListBox1->setCurrentIndex(folders_->index(QString::fromStdString(folder)));
  // Needed when the current item did not change and the handler did not run.
  ShowDirectory();
}

void TDriveScanFrm::ShowDirectory() {
  Edit3->setText(QString::fromStdString(folder_));
}

bool TDriveScanFrm::ValidateEntries(ScanEntries& entries) {
  // The tw:: is required: the member of the same name hides the free function.
  entries = tw::ValidateEntries(Artists->currentText().toStdString(), Categories->currentText().toStdString(),
                                Items(Artists), Items(Categories));
  if (entries.ok()) return true;
  ShowMessageDlg(kInvalidScanEntries, MsgDlgType::Information, kButtonsOK, 0);
  (entries.artistValid ? Categories : Artists)->setFocus();
  return false;
}

// Nothing starts until both entries are valid. The duplicate choice is read once, before the run.
// The lambda refers to local variables, so it may be called only while RunScan has not returned.
void TDriveScanFrm::OKBtnClick() {
  ScanEntries entries;
  if (!ValidateEntries(entries)) return;
  const bool checkDuplicates = RadioButton1->isChecked();
  RunScan([&] {
    if (run_) run_(*this, folder_, checkDuplicates, entries);
  });
}

// This dialog has one pair of totals instead of a row per folder, so the row and its own file
// count are ignored.
void TDriveScanFrm::ShowCounts(size_t, int64_t folders, int64_t, size_t total) {
  Edit1->setText(QString::number(folders));
  Edit2->setText(QString::number(total));
}

}  // namespace tw
