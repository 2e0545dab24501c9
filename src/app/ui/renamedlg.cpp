#include "app/ui/renamedlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/library/renamer.h"
#include "platform/qt/enterpress.h"
#include "platform/qt/qtmessagebox.h"

namespace tw {

namespace {

constexpr int kClientWidth = 236;
constexpr int kClientHeight = 74;
constexpr int kOkLeft = 49;
constexpr int kCancelLeft = 120;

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
  BitBtn1->setGeometry(kOkLeft, 40, 65, 25);
  BitBtn1->setProperty("helpContext", 1302);
  BitBtn1->setAutoDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, &TRenamer::BitBtn1Click);

  BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(kCancelLeft, 40, 65, 25);
  BitBtn2->setProperty("helpContext", 1303);
  BitBtn2->setAutoDefault(false);
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    nameEntered_ = false;
    QApplication::processEvents();
    reject();
  });
  for (QPushButton* b : {BitBtn1, BitBtn2}) PressOnEnter(b);
  setTabOrder(Edit1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
}

std::string TRenamer::Execute(const std::string& caption, const std::string& text, const std::string& hint) {
  SetCaption(caption);
  Edit1->setText(QString::fromStdString(text));
  Edit1->setToolTip(QString::fromStdString(hint));
  Edit1->setStatusTip(QString::fromStdString(hint));
  newName_.clear();
  if (ExecDialog(*this, 1300) != QDialog::Accepted) newName_.clear();
  return newName_;
}

int TRenamer::WidthForCaption(const QString& caption) {
  // Title bars draw their text bold, mostly in the desktop's own font, beside an icon and up to three
  // buttons: eight line heights leave room for those and the edges.
  QFont bold = QApplication::font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  return std::max(kClientWidth, metrics.horizontalAdvance(caption) + 8 * metrics.height());
}

void TRenamer::SetCaption(const std::string& caption) {
  const QString text = QString::fromStdString(caption);
  setWindowTitle(text);
  // Wide enough that the window manager need not cut the caption; the buttons stay centred.
  const int width = WidthForCaption(text);
  const int shift = (width - kClientWidth) / 2;
  setFixedSize(width, kClientHeight);
  BitBtn1->move(kOkLeft + shift, BitBtn1->y());
  BitBtn2->move(kCancelLeft + shift, BitBtn2->y());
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
