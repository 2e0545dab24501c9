#include "platform/qt/qtmessagebox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/qt/placement.h"

namespace tw {

namespace {

QString Caption(MsgDlgType kind) {
  switch (kind) {
    case MsgDlgType::Warning:
      return QStringLiteral("Warning");
    case MsgDlgType::Error:
      return QStringLiteral("Error");
    case MsgDlgType::Information:
      return QStringLiteral("Information");
    case MsgDlgType::Confirmation:
      return QStringLiteral("Confirmation");
    case MsgDlgType::Custom:
      break;
  }
  return QApplication::applicationName();
}

QStyle::StandardPixmap IconOf(MsgDlgType kind, bool& has) {
  has = true;
  switch (kind) {
    case MsgDlgType::Warning:
      return QStyle::SP_MessageBoxWarning;
    case MsgDlgType::Error:
      return QStyle::SP_MessageBoxCritical;
    case MsgDlgType::Information:
      return QStyle::SP_MessageBoxInformation;
    case MsgDlgType::Confirmation:
      return QStyle::SP_MessageBoxQuestion;
    case MsgDlgType::Custom:
      break;
  }
  has = false;
  return QStyle::SP_MessageBoxInformation;
}

}  // namespace

const char* ButtonCaption(MsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return "&Yes";
    case mbNo:
      return "&No";
    case mbOK:
      return "OK";
    case mbCancel:
      return "Cancel";
    case mbAbort:
      return "&Abort";
    case mbRetry:
      return "&Retry";
    case mbIgnore:
      return "&Ignore";
    case mbAll:
      return "&All";
    case mbNoToAll:
      return "N&o to All";
    case mbYesToAll:
      return "Yes to &All";
    case mbHelp:
      return "&Help";
  }
  return "";
}

QtMessageBox::QtMessageBox(QWidget* parent, std::function<void(int)> showHelp,
                           std::shared_ptr<UnattendedDialogs> unattended)
    : parent_(parent), showHelp_(std::move(showHelp)), unattended_(std::move(unattended)) {}

int QtMessageBox::ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons,
                                 int helpContext) {
  if (unattended_) return unattended_->MessageBox(text, kind, buttons, helpContext);
  QWidget* owner = parent_;
  if (followActive_) {
    if (QWidget* active = QApplication::activeWindow()) owner = active;
  }
  // Held by a guard, not on the stack: its window may be freed while the box waits (a shut-down
  // from outside), and takes the box with it.
  QPointer<QDialog> guard = new QDialog(owner);
  QDialog& box = *guard;
  // Centred over its window on the size its text gives it, and inside the screen; asked for right
  // after its window was shown (the first-run questions), it follows that window to the place the
  // window is given once the window manager has framed it.
  CenterWhenShown(&box, owner);
  box.setWindowTitle(Caption(kind));
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* row = new QHBoxLayout;
  bool hasIcon = false;
  const auto icon = IconOf(kind, hasIcon);
  if (hasIcon) {
    auto* pic = new QLabel;
    pic->setPixmap(box.style()->standardIcon(icon).pixmap(32, 32));
    pic->setAlignment(Qt::AlignTop);
    row->addWidget(pic);
  }
  auto* label = new QLabel(QString::fromStdString(text));
  label->setTextFormat(Qt::PlainText);  // a quoted file name is never read as markup
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(label, 1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  int escapeResult = (buttons & Btn(mbCancel)) ? mrCancel : ((buttons & Btn(mbNo)) ? mrNo : mrNone);
  bool firstButton = true;
  for (int b = mbYes; b <= mbHelp; ++b) {
    const auto btn = static_cast<MsgDlgBtn>(b);
    if (!(buttons & Btn(btn))) continue;
    auto* push = new QPushButton(QString::fromLatin1(ButtonCaption(btn)));
    if (firstButton) push->setDefault(true);
    firstButton = false;
    buttonRow->addWidget(push);
    if (btn == mbHelp) {
      QObject::connect(push, &QPushButton::clicked, &box, [this, helpContext] {
        if (showHelp_) showHelp_(helpContext);
      });
    } else {
      const int result = ModalResultOf(btn);
      QObject::connect(push, &QPushButton::clicked, &box, [&box, result] { box.done(result); });
    }
  }
  auto* layout = new QVBoxLayout(&box);
  layout->addLayout(row);
  layout->addLayout(buttonRow);
  // The wrapped text's height settles here, not after the box has been placed and shown.
  box.ensurePolished();
  layout->activate();
  box.adjustSize();
  const int result = box.exec();
  delete guard.data();
  // Escape or the close box: Cancel where offered, else No, else nothing pressed.
  return result == QDialog::Rejected ? escapeResult : result;
}

int ExecDialog(QDialog& dialog, int helpContext) {
  if (auto mode = UnattendedDialogs::FromEnvironment()) {
    mode->OtherDialog(dialog.windowTitle().toStdString(), helpContext);
    return QDialog::Rejected;
  }
  return dialog.exec();
}

}  // namespace tw
