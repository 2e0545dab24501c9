#include "app/ui/renamedlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/library/renamer.h"
#include "platform/qt/qtmessagebox.h"

namespace tw {

namespace {

constexpr int kClientWidth = 236;
constexpr int kClientHeight = 74;

}  // namespace

TRenamer::TRenamer(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Renamer"));
  // No buttons in the caption: Cancel or Esc is the way out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QStringLiteral("Rename \"Album\""));
  setFixedSize(kClientWidth, kClientHeight);
  setProperty("helpContext", 1300);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(0, 10, 180, 21);
  Edit1->setProperty("helpContext", 1301);
  Edit1->installEventFilter(this);

  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(49, 40, 65, 25);
  BitBtn1->setProperty("helpContext", 1302);
  BitBtn1->setAutoDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, &TRenamer::BitBtn1Click);

  BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(120, 40, 65, 25);
  BitBtn2->setProperty("helpContext", 1303);
  BitBtn2->setAutoDefault(false);
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    nameEntered_ = false;
    QApplication::processEvents();
    reject();
  });
  setTabOrder(Edit1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
}

std::string TRenamer::Execute(const std::string& caption, const std::string& text, const std::string& hint) {
  setWindowTitle(QString::fromStdString(caption));
  Edit1->setText(QString::fromStdString(text));
  Edit1->setToolTip(QString::fromStdString(hint));
  Edit1->setStatusTip(QString::fromStdString(hint));
  newName_.clear();
  if (ExecDialog(*this, 1300) != QDialog::Accepted) newName_.clear();
  return newName_;
}

void TRenamer::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Edit1->move((width() - Edit1->width()) / 2, Edit1->y());
  Edit1->setFocus();
  // The field has the focus from the start, even where the platform gives none to a new window.
  nameEntered_ = true;
}

bool TRenamer::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Edit1 && e->type() == QEvent::FocusIn) nameEntered_ = true;
  if (watched == Edit1 && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      BitBtn1Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TRenamer::BitBtn1Click() {
  const RenamerCheck check = CheckRenamerName(Edit1->text().toStdString(), nameEntered_);
  switch (check.outcome) {
    case RenamerOutcome::Refused:
      QApplication::beep();
      Edit1->setText(QString::fromLatin1(kAmpersandRefusal));
      break;
    case RenamerOutcome::Accepted:
      newName_ = check.name;
      accept();
      break;
    case RenamerOutcome::StayOpen:
      break;
  }
}

}  // namespace tw
