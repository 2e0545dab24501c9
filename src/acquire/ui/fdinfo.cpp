/*
 * Asks for one artist and one category in two editable combo boxes filled from the stores. The
 * constructor builds the controls and sets the starting texts; FillLists adds the store names
 * once, from Run or from the first show, whichever comes first. Run then either shows the dialog
 * modally or has the unattended mode answer for it, and returns a QDialog result in both cases.
 * The caller reads the answers from the boxes' texts, since no keys are kept here.
 */
#include "acquire/ui/fdinfo.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/unattended.h"
#include "store/artistname.h"
#include "store/catlist.h"
#include "store/perflist.h"

namespace tw {

namespace {
constexpr int kHelpCategories = 1508;
constexpr int kHelpArtists = 1509;
}  // namespace

TFDInfo::TFDInfo(QWidget* owner, TCatList* categories, TPerfList* artists)
    : QDialog(owner), categories_(categories), artists_(artists) {
  setObjectName(QStringLiteral("FDInfo"));
  setWindowTitle(QStringLiteral("Input file download information..."));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(349, 124);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::Box);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* grid = new QGridLayout(bevel);
  Artists = new QComboBox(bevel);
  Artists->setObjectName(QStringLiteral("Artists"));
  Artists->setEditable(true);
  // Typed text stays in the edit field and is not added to the list as an item.
  Artists->setInsertPolicy(QComboBox::NoInsert);
  Artists->setProperty("helpContext", kHelpArtists);
  Categories = new QComboBox(bevel);
  Categories->setObjectName(QStringLiteral("Categories"));
  Categories->setEditable(true);
  Categories->setInsertPolicy(QComboBox::NoInsert);
  Categories->setProperty("helpContext", kHelpCategories);
  grid->addWidget(new QLabel(QStringLiteral("Artist"), bevel), 0, 0);
  grid->addWidget(Artists, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Category"), bevel), 1, 0);
  grid->addWidget(Categories, 1, 1);
  grid->setColumnStretch(1, 1);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(BitBtn1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bevel);
  layout->addLayout(buttons);
  // An editable combo box is its line edit's focus proxy: the keys reach the box, never the line
  // edit, and an Enter the box does not take goes on to the default button.
  Artists->installEventFilter(this);
  Categories->installEventFilter(this);
  // The layout would shrink the dialog to its hint, cutting the caption in the title bar.
  setMinimumSize(349, 124);
  Artists->setEditText(QStringLiteral("Various"));
  Categories->setEditText(QStringLiteral("Unknown"));
}

void TFDInfo::FillLists() {
  // Run fills the lists and then exec shows the dialog, which calls this again; without the flag
  // each name would be listed twice. As the flag is set before loading, a failed load is not tried
  // again.
  if (filled_) return;
  filled_ = true;
  // The texts stay "Various" and "Unknown", not the first item of each list.
  const QString artistText = Artists->currentText();
  const QString categoryText = Categories->currentText();
  try {
    std::vector<std::string> names;
    std::vector<std::string> keys;
    if (categories_) categories_->GetNameList(names, keys);
    for (const std::string& n : names) Categories->addItem(QString::fromStdString(n));
  } catch (const std::exception&) {
    // Only the category store is guarded: after the message the artists are still loaded, while an
    // exception from the artist store goes on to the caller.
    QMessageBox::information(this, windowTitle(), QStringLiteral("problem with categories"));
  }
  std::vector<std::string> firsts;
  std::vector<std::string> lasts;
  std::vector<std::string> keys;
  if (artists_) artists_->GetNameLists(firsts, lasts, keys);
  // The two lists run in parallel, so lasts must be at least as long as firsts.
  for (size_t i = 0; i < firsts.size(); ++i)
    Artists->addItem(QString::fromStdString(JoinArtistName(firsts[i], lasts[i])));
  // The first item added to an empty combo box becomes current and replaces the edit text, hence
  // the restoring after both lists are filled.
  Artists->setEditText(artistText);
  Categories->setEditText(categoryText);
}

void TFDInfo::showEvent(QShowEvent* event) {
  FillLists();
  QDialog::showEvent(event);
}

int TFDInfo::Run() {
  // In an unattended run the dialog is never shown, so showEvent cannot do the filling.
  FillLists();
  if (auto mode = UnattendedDialogs::FromEnvironment()) {
    const std::string text = windowTitle().toStdString() + "\nArtist: " + Artists->currentText().toStdString() +
                             "\nCategory: " + Categories->currentText().toStdString();
    const int answer = mode->MessageBox(text, MsgDlgType::Custom, Btn(mbOK) | Btn(mbCancel), 0);
    return answer == mrOk ? QDialog::Accepted : QDialog::Rejected;
  }
  return exec();
}

// Enter walks through the dialog: from the artist to the category, and from there to accept.
// Returning true ends the key's handling here, so the first Enter does not also press the default
// button.
bool TFDInfo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == Artists) {
        Categories->setFocus();
        return true;
      }
      if (watched == Categories) {
        accept();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tw
