/*
 * Builds the mail setup form and carries the settings in and out of it. The constructor creates
 * the controls, Fill shows a MailSetup in them, and Result writes them over a copy of the earlier
 * settings, so Fill belongs before the dialog runs and Result after it was accepted. Nothing is
 * stored here; that is left to the caller.
 */
#include "share/ui/setupdlg.h"

#include <QComboBox>
#include <QFrame>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace tw {

namespace {

// Adds one labelled row and hands the widget back in its own type, so the constructor can create
// and assign it in one expression. The buddy link lets the label's "&" shortcut move the focus to
// the widget. The grid is installed on the bevel, which thereby becomes the widget's parent and
// owner.
template <typename W>
W* Field(QGridLayout* grid, int row, const char* label, const char* name, int helpContext, W* w) {
  w->setObjectName(QString::fromLatin1(name));
  w->setProperty("helpContext", helpContext);
  auto* l = new QLabel(QString::fromUtf8(label));
  l->setBuddy(w);
  grid->addWidget(l, row, 0);
  grid->addWidget(w, row, 1);
  return w;
}

// The order of the items matters: Fill and Result exchange the plain index with the settings, so
// moving an entry would change the meaning of values already saved.
QComboBox* List(std::initializer_list<const char*> items) {
  auto* box = new QComboBox;
  for (const char* item : items) box->addItem(QString::fromLatin1(item));
  return box;
}

}  // namespace

TSetupDlg::TSetupDlg(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("SetupDlg"));
  setWindowTitle(QStringLiteral("Tunewright mail setup"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
  resize(350, 243);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::Box);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* grid = new QGridLayout(bevel);
  ServerEdit = Field(grid, 0, "&SMTP server", "ServerEdit", 2001, new QLineEdit);
  UserAddressEdit = Field(grid, 1, "&EMail address", "UserAddressEdit", 2002, new QLineEdit);
  UserNameEdit = Field(grid, 2, "&Name", "UserNameEdit", 2003, new QLineEdit);
  RASComboBox = Field(grid, 3, "&RAS service", "RASComboBox", 2004, new QComboBox);
  RASComboBox->setEditable(true);
  EncodingComboBox = Field(grid, 4, "&Encoding", "EncodingComboBox", 2005, List({"MIME", "UUCode"}));
  CharSetComboBox =
      Field(grid, 5, "&Character Set", "CharSetComboBox", 2005, List({"US-ASCII", "ISO-8859-1"}));
  LogFileNameEdit = Field(grid, 6, "&Log File Name", "LogFileNameEdit", 2007, new QLineEdit);
  // The limit holds for setText too, so an overlong stored address is already shortened when Fill
  // shows it.
  UserAddressEdit->setMaxLength(static_cast<int>(kMailTextMaxChars));
  UserNameEdit->setMaxLength(static_cast<int>(kMailTextMaxChars));

  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);  // Escape rejects the dialog too
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // The pair is centred with a gap of 15 between the buttons.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addSpacing(15);
  buttons->addWidget(BitBtn2);
  buttons->addStretch();
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(bevel);
  // Takes up the spare height, so the buttons stay at the bottom when the dialog is enlarged.
  outer->addStretch();
  outer->addLayout(buttons);
  EncodingComboBox->setCurrentIndex(0);
  CharSetComboBox->setCurrentIndex(0);
}

void TSetupDlg::Fill(const MailSetup& s) {
  ServerEdit->setText(QString::fromStdString(s.server));
  UserAddressEdit->setText(QString::fromStdString(s.address));
  UserNameEdit->setText(QString::fromStdString(s.name));
  // No dial-up networking here: "None" is the only entry, whatever index the file held.
  RASComboBox->clear();
  RASComboBox->addItem(QStringLiteral("None"));
  RASComboBox->setCurrentIndex(0);
  LogFileNameEdit->setText(QString::fromStdString(s.logFile));
  // A value without an entry, such as 7, leaves nothing selected (index -1); Result turns that
  // into 0.
  CharSetComboBox->setCurrentIndex(s.charSet);
  EncodingComboBox->setCurrentIndex(s.encoding);
}

MailSetup TSetupDlg::Result(const MailSetup& before) const {
  // Starting from the earlier settings keeps whatever this dialog has no control for.
  MailSetup s = before;
  s.server = ServerEdit->text().toStdString();
  s.address = CutChars(UserAddressEdit->text().toStdString(), kMailTextMaxChars);
  s.name = CutChars(UserNameEdit->text().toStdString(), kMailTextMaxChars);
  s.ras = 0;
  s.logFile = LogFileNameEdit->text().toStdString();
  s.charSet = std::max(0, CharSetComboBox->currentIndex());
  s.encoding = std::max(0, EncodingComboBox->currentIndex());
  return s;
}

void TSetupDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TSetupDlg::FormShow() {
  // Cancel takes the width that the layout gave OK, which is settled only when the dialog is being
  // shown.
  BitBtn2->setFixedWidth(BitBtn1->width());
}

}  // namespace tw
