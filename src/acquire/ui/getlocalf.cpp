/*
 * Lets the user collect files from several folders and imports them under one artist and one
 * category. ShowFolder and the tree's selection set folder_, from which FillFileList lists the
 * files that fit the chosen filter; a double click or a drag copies the selected ones into
 * targets_. OK turns the two texts into keys before the dialog closes, and GetLocal2Click then
 * reads files, keys and the duplicates choice from the closed dialog and runs the import. The last
 * folder outlives the dialog in a static, so the next one can open there.
 */
#include "acquire/ui/getlocalf.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include "acquire/ui/busyscope.h"
#include "acquire/ui/drivebox.h"
#include "platform/fileio.h"
#include "platform/qt/dialoghelp.h"
#include "platform/qt/enterpress.h"
#include "platform/qt/placement.h"
#include "platform/qt/qtmessagebox.h"
#include "store/catlist.h"
#include "store/perflist.h"

namespace tw {

namespace {

struct FileFilter {
  const char* caption;
  const char* masks;
};
// The combo box gets its items in this order, and FillFileList uses its current index as the
// subscript here.
constexpr FileFilter kFilters[] = {
    {"MIDI files (*.mid; *.rmi)", "*.mid;*.rmi"},
    {"Zip archive files (*.zip)", "*.zip"},
    {"MIDI and Zip files", "*.mid;*.rmi;*.zip"},
    {"All files (*.*)", "*.*"},
};

// Help contexts of the dialog and its controls.
constexpr int kHelpDialog = 1600;

// Where the next dialog opens: the folder the last one was left in, unless that lay on a volume
// that may be gone by then.
std::string& LastFolder() {
  // Set to the home folder on the first call only; after that, done() decides the value for the
  // rest of the process.
  static std::string folder = QDir::homePath().toStdString();
  return folder;
}

bool MatchesAny(const std::string& name, const std::string& masks) {
  size_t start = 0;
  while (start <= masks.size()) {
    // For "*.mid;*.rmi" the first pass finds the semicolon at 5 and tests "*.mid"; the second
    // starts at 6, finds none, and min turns npos into the length 11, giving "*.rmi". Start then
    // becomes 12 and the loop ends. With npos left as it is, end + 1 would wrap to 0 and the loop
    // would start over.
    const size_t end = std::min(masks.find(';', start), masks.size());
    if (MatchesMask(name, std::string_view(masks).substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

QGroupBox* Group(const char* caption, QWidget* parent) {
  return new QGroupBox(QString::fromUtf8(caption), parent);
}

}  // namespace

TGetLocalF::TGetLocalF(QWidget* owner, LocalDialogLists lists) : QDialog(owner), lists_(std::move(lists)) {
  setWindowTitle(QStringLiteral(" Select MIDI files to add"));
  setProperty("helpContext", kHelpDialog);
  resize(414, 439);
  BuildControls();
  if (lists_.showHelp) new DialogHelp(this, lists_.showHelp);
  // Needs the controls from BuildControls. The remembered folder may have been deleted since, and
  // then the root is shown.
  ShowFolder(DirectoryExists(LastFolder()) ? LastFolder() : std::string("/"));
}

void TGetLocalF::BuildControls() {
  auto* g1 = Group(" 1.  Select drive, directory and file type  ", this);
  DriveComboBox1 = new TDriveBox(g1, lists_.box);
  DriveComboBox1->onDriveChosen = [this](const std::string& mount) { ShowFolder(mount); };
  DirectoryListBox1 = NewFolderTree(g1, folders_);
  FilterComboBox1 = new QComboBox(g1);
  for (const FileFilter& f : kFilters) FilterComboBox1->addItem(QString::fromUtf8(f.caption));
  auto* l1 = new QVBoxLayout(g1);
  l1->addWidget(DriveComboBox1);
  l1->addWidget(DirectoryListBox1);
  l1->addWidget(FilterComboBox1);

  auto* g2 = Group(" 2.  Drag files from here...  ", this);
  FileListBox1 = new QListWidget(g2);
  FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FileListBox1->setDragEnabled(true);
  FileListBox1->setDragDropMode(QAbstractItemView::DragOnly);
  (new QVBoxLayout(g2))->addWidget(FileListBox1);

  auto* g3 = Group(" 3.  ... to here  ", this);
  ListBox1 = new QListWidget(g3);
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox1->setAcceptDrops(true);
  ListBox1->viewport()->setAcceptDrops(true);
  // A scroll area receives its drag and drop events on the viewport, so the filter sits there and
  // not on the list itself.
  ListBox1->viewport()->installEventFilter(this);
  (new QVBoxLayout(g3))->addWidget(ListBox1);

  auto* g4 = Group(" 4.  Enter information for added file(s)  ", this);
  Artists = new QComboBox(g4);
  Artists->setEditable(true);
  Artists->setInsertPolicy(QComboBox::NoInsert);
  Categories = new QComboBox(g4);
  Categories->setEditable(true);
  Categories->setInsertPolicy(QComboBox::NoInsert);
  Artists->lineEdit()->installEventFilter(this);
  Categories->lineEdit()->installEventFilter(this);
  DupCheck = new QCheckBox(QStringLiteral("Do not allow duplicates (recommended)"), g4);
  auto* l4 = new QGridLayout(g4);
  const auto labelled = [&](const char* caption, QComboBox* box, int row) {
    auto* label = new QLabel(QString::fromUtf8(caption), g4);
    label->setBuddy(box);
    l4->addWidget(label, row, 0);
    l4->addWidget(box, row, 1);
  };
  labelled("Artist", Artists, 0);
  labelled("Category", Categories, 1);
  l4->addWidget(DupCheck, 2, 0, 1, 2);
  l4->setColumnStretch(1, 1);
  // Each group and control has its own help topic.
  for (const auto& [w, context] : std::initializer_list<std::pair<QWidget*, int>>{
           {g1, 1607}, {g2, 1605}, {g3, 1603}, {g4, 1611}, {DriveComboBox1, 1608}, {DirectoryListBox1, 1609},
           {FilterComboBox1, 1610}, {FileListBox1, 1606}, {ListBox1, 1604}, {Artists, 1002}, {Categories, 1003}}) {
    w->setProperty("helpContext", context);
  }

  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  // Push buttons in a dialog are auto-default, which would let Enter in another control press one
  // of them and close the dialog.
  BitBtn1->setAutoDefault(false);
  BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn2->setAutoDefault(false);
  for (QPushButton* b : {BitBtn1, BitBtn2}) PressOnEnter(b);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);

  auto* grid = new QGridLayout(this);
  grid->addWidget(g1, 0, 0);
  grid->addWidget(g2, 0, 1);
  grid->addWidget(g3, 1, 0);
  grid->addWidget(g4, 1, 1);
  grid->addLayout(buttons, 2, 0, 1, 2);

  // The tree's current folder is the folder, however it was reached: a click, the arrows, type-ahead.
  connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) {
            // Without a current item there is no path to read, so folder_ and the file list stay
            // as they were.
            if (!index.isValid()) return;
            folder_ = folders_->filePath(index).toStdString();
            FillFileList();
          });
  // Connected after the filter items were added, so filling that box does not list files while the
  // controls are still being built.
  connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, [this] { FillFileList(); });
  connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this] { AddSelectedFiles(); });
  // The keys must be resolved before accept, because the caller reads them as soon as the dialog
  // has closed.
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    ResolveKeys();
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts with no targets, which also disables OK, and reloads both name lists. Item i of each box
// belongs to entry i of its key list, so box and keys have to be filled together and in the same
// order. The key lists are cleared first, so that a null store leaves no old keys behind.
void TGetLocalF::showEvent(QShowEvent* event) {
  DupCheck->setChecked(true);
  ClearTargets();
  std::vector<std::string> names;
  categoryKeys_.clear();
  if (lists_.categories) lists_.categories->GetNameList(names, categoryKeys_);
  Categories->clear();
  for (const std::string& n : names) Categories->addItem(QString::fromStdString(n));
  std::vector<std::string> firsts;
  std::vector<std::string> lasts;
  artistKeys_.clear();
  if (lists_.artists) lists_.artists->GetNameLists(firsts, lasts, artistKeys_);
  Artists->clear();
  for (size_t i = 0; i < firsts.size(); ++i)
    Artists->addItem(QString::fromStdString(JoinArtistName(firsts[i], lasts[i])));
  // The texts stay what they were, not the first item.
  Artists->setEditText(QStringLiteral("Various"));
  Categories->setEditText(QStringLiteral("Unknown"));
  QDialog::showEvent(event);
}

// Roots the tree at the volume and selects the folder in it. A changed selection already fills the
// file list through currentChanged; the call at the end covers the case where the tree's current
// item stays the same and no signal comes.
void TGetLocalF::ShowFolder(const std::string& folder) {
  folder_ = folder;
  DriveComboBox1->ShowVolumeOf(folder);
  const std::string volume = VolumeOfPath(DriveComboBox1->volumes(), folder);
  DirectoryListBox1->setRootIndex(folders_->index(QString::fromStdString(volume)));
  DirectoryListBox1->setCurrentIndex(folders_->index(QString::fromStdString(folder)));
  FillFileList();
}

void TGetLocalF::FillFileList() {
  FileListBox1->clear();
  // The index is -1 when nothing is chosen; the first filter is used then.
  const std::string masks = kFilters[std::max(0, FilterComboBox1->currentIndex())].masks;
  const QFileInfoList entries = QDir(QString::fromStdString(folder_))
                                    .entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& info : entries) {
    // Regular files only, and no links: a link may lead anywhere.
    if (info.isSymLink() || !info.isFile()) continue;
    if (MatchesAny(info.fileName().toStdString(), masks)) FileListBox1->addItem(info.fileName());
  }
}

void TGetLocalF::AddSelectedFiles() {
  for (const QListWidgetItem* item : FileListBox1->selectedItems()) {
    // The full path is stored because the user may move to another folder before pressing OK.
    targets_.Add(JoinPath(folder_, item->text().toStdString()));
  }
  RefreshTargets();
}

// Has to follow every change to targets_: it keeps the visible list equal to the targets and OK
// enabled only while there is at least one.
void TGetLocalF::RefreshTargets() {
  ListBox1->clear();
  for (const std::string& f : targets_.entries()) ListBox1->addItem(QString::fromStdString(f));
  BitBtn1->setEnabled(!targets_.empty());
}

void TGetLocalF::ClearTargets() {
  targets_.Clear();
  RefreshTargets();
}

bool TGetLocalF::CheckDuplicates() const {
  return DupCheck->isChecked();
}

// Without importLists the keys keep their values, 0 at the start.
void TGetLocalF::ResolveKeys() {
  if (!lists_.importLists) return;
  const BusyScope scope({});
  // An item counts as chosen when the text is exactly its text; anything else was typed.
  const auto choice = [](const QComboBox* box, const std::vector<std::string>& keys) {
    KeyChoice c;
    c.text = box->currentText().toStdString();
    // Gives -1 when no item matches. With the items "Jazz" and "Rock", the text "Rock" gives 1, in
    // line with keys[1], while "rock" gives -1 and counts as typed.
    c.selectedIndex = box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    c.keys = keys;
    return c;
  };
  ResolveLocalKeys(*lists_.importLists, choice(Categories, categoryKeys_), choice(Artists, artistKeys_),
                   categoryKey_, artistKey_);
}

bool TGetLocalF::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox1->viewport()) {
    const QEvent::Type t = event->type();
    if (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      // Only files dragged from the file list above.
      if (drop->source() != FileListBox1) return true;
      drop->acceptProposedAction();
      // The dropped data is not read: the drag came from FileListBox1, so its current selection is
      // what gets added.
      if (t == QEvent::Drop) AddSelectedFiles();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == Artists->lineEdit()) {
        Categories->setFocus();
        return true;
      }
      if (watched == Categories->lineEdit()) {
        if (!targets_.empty()) ResolveKeys();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Both accept and reject end here, so the folder is remembered after Cancel too. A folder on no
// known volume, or on one that is not fixed, is replaced by appDir.
void TGetLocalF::done(int result) {
  const MountedVolume* volume = DriveComboBox1->VolumeOf(folder_);
  LastFolder() = volume && IsFixedVolume(*volume) ? folder_ : lists_.appDir;
  QDialog::done(result);
}

void GetLocal2Click(QWidget* mainWindow, const LocalDialogLists& lists, TuneImporter& importer,
                    const ImportProgress& progress, const std::function<void(bool busy)>& busy) {
  TGetLocalF dialog(mainWindow, lists);
  // Over the main window and inside the screen, on the size the dialog's layout gives it.
  CenterWhenShown(&dialog, mainWindow);
  if (ExecDialog(dialog, kHelpDialog) != QDialog::Accepted || dialog.Files().empty()) return;
  if (!lists.importLists) return;
  // Paints at once instead of waiting for the event loop, so the area the dialog covered is
  // redrawn before the import begins.
  if (mainWindow) mainWindow->repaint();
  const BusyScope scope(busy);
  // Files() refers to the list inside the dialog, so the dialog must live, and its targets stay
  // uncleared, until the import returns.
  ImportLocalFiles(importer, *lists.importLists, dialog.Files(), dialog.CategoryKey(), dialog.ArtistKey(),
                   dialog.CheckDuplicates(), progress);
  dialog.ClearTargets();
}

}  // namespace tw
