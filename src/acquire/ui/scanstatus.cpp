/*
 * Lays out the system scan's window and shows the scan's progress as a table of drives. The base
 * class supplies the buttons and runs the phases; the Scan button passes the run callback this
 * dialog as its view. Rows are addressed by the order in which AddRow made them, from 0. Showing
 * the dialog empties the table unless a scan is running.
 */
#include "acquire/ui/scanstatus.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tw {

namespace {

// The order must match the header labels and the texts in AddRow, since both are placed by
// position.
enum Column { kDrive, kType, kAction, kFolders, kFiles };

}  // namespace

TScanStatus::TScanStatus(QWidget* owner, Run run)
    : TScanDialog(owner, "Scan system for MIDI files", " If a MIDI file already exists in the database...  "),
      run_(std::move(run)) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(480, 309);
  OKBtn->setText(QStringLiteral("&Scan system"));

  auto* panel1 = new QHBoxLayout;
  panel1->addWidget(RadioGroup1, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  panel1->addLayout(buttons);

  auto* group1 = new QGroupBox(QStringLiteral(" Scanning status "), this);
  ExtListView1 = new QTreeWidget(group1);
  ExtListView1->setRootIsDecorated(false);
  ExtListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ExtListView1->setSelectionMode(QAbstractItemView::NoSelection);
  ExtListView1->setHeaderLabels({QStringLiteral("Drive"), QStringLiteral("Type"), QStringLiteral("Action"),
                                 QStringLiteral("Directories scanned"), QStringLiteral("Files found")});
  for (int c = kType; c <= kFiles; ++c) ExtListView1->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  ExtListView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ExtListView1->setColumnWidth(kAction, 70);
  Label3 = new QLabel(QStringLiteral("0"), group1);
  Label3->setAlignment(Qt::AlignCenter);
  BitBtn1->setParent(group1);
  auto* g1 = new QGridLayout(group1);
  g1->addWidget(ExtListView1, 0, 0, 4, 1);
  g1->addWidget(new QLabel(QStringLiteral("Total"), group1), 0, 1, Qt::AlignCenter);
  g1->addWidget(new QLabel(QStringLiteral("Found"), group1), 1, 1, Qt::AlignCenter);
  g1->addWidget(Label3, 2, 1);
  g1->addWidget(BitBtn1, 3, 1);

  auto* group2 = new QGroupBox(QStringLiteral(" Importing status "), this);
  auto* g2 = new QHBoxLayout(group2);
  g2->addWidget(ExtProgressBar1, 1);
  g2->addWidget(BitBtn2);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(panel1);
  layout->addWidget(group1, 1);
  layout->addWidget(group2);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  // Comes last because it clears the list and the label, which have to exist by then.
  Prepare();
}

void TScanStatus::Prepare() {
  PrepareRun();
  ExtListView1->clear();
  Label3->setText(QStringLiteral("0"));
}

void TScanStatus::showEvent(QShowEvent* event) {
  // A show event can also arrive during a scan, such as when the window is restored; clearing then
  // would drop the rows being updated.
  if (!Running()) Prepare();
  TScanDialog::showEvent(event);
}

void TScanStatus::OKBtnClick() {
  // Read once before the run starts, so the whole scan works with one answer.
  const bool checkDuplicates = RadioButton1->isChecked();
  RunScan([&] {
    if (run_) run_(*this, checkDuplicates);
  });
}

void TScanStatus::AddRow(const std::string& drive, const std::string& type) {
  // Constructing the item with the list as parent appends it and gives the list ownership; the
  // first call makes row 0.
  auto* item = new QTreeWidgetItem(ExtListView1);
  const QString texts[] = {QString::fromStdString(drive), QString::fromStdString(type),
                           QString::fromLatin1(kScanPending), QStringLiteral("0"), QStringLiteral("0")};
  for (int c = kDrive; c <= kFiles; ++c) {
    item->setText(c, texts[c]);
    if (c != kDrive) item->setTextAlignment(c, Qt::AlignCenter);
  }
}

void TScanStatus::SetAction(size_t row, const std::string& action) {
  // An index with no row gives null and is ignored.
  if (QTreeWidgetItem* item = ExtListView1->topLevelItem(static_cast<int>(row)))
    item->setText(kAction, QString::fromStdString(action));
  ExtListView1->viewport()->update();
}

void TScanStatus::ShowCounts(size_t row, int64_t folders, int64_t files, size_t total) {
  if (QTreeWidgetItem* item = ExtListView1->topLevelItem(static_cast<int>(row))) {
    item->setText(kFolders, QString::number(folders));
    item->setText(kFiles, QString::number(files));
  }
  // The total does not belong to a row, so it is shown even when the row is not found.
  Label3->setText(QString::number(total));
}

}  // namespace tw
