/*
 * Shows whether the plugin is installed and passes the user's install, remove and conflict choices
 * to a PluginManager, which does the work. The manager reports back through callbacks set in the
 * constructor: a message box, a wait cursor, a beep and a status change that redraws the dialog.
 * RefreshStatus is the centre of the display; it reads the manager's status on each show and after
 * a successful command, and the Remove button's enabled state then decides whether the conflict
 * options can be used. Help runs separately, through an event filter on the child widgets that
 * looks up a helpContext property.
 */
#include "share/ui/managenpifrm.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include "platform/qt/enterpress.h"
#include "platform/qt/qtmessagebox.h"

namespace tw {

namespace {

// The design's client area; wider where this platform's fonts need it for the captions.
constexpr int kClientWidth = 346;
constexpr int kClientHeight = 268;
constexpr int kGroupMargin = 5;
constexpr int kButtonWidth = 210;
constexpr int kButtonHeight = 25;

// The helpContext property is what ShowHelpOf later looks for. With auto-default off, a button
// that gets the focus doesn't take over the default role from Execute.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, int helpContext) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setProperty("helpContext", helpContext);
  b->setAutoDefault(false);
  // Enter on a button with the focus presses it, not the default Execute.
  PressOnEnter(b);
  return b;
}

QRadioButton* Option(QWidget* parent, const char* name, const char* caption, int helpContext, int top) {
  auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
  r->setObjectName(QString::fromUtf8(name));
  r->setProperty("helpContext", helpContext);
  r->move(12, top);
  return r;
}

// Left edge that centres a child horizontally in the dialog, in its parent's coordinates.
int CentredLeft(const QWidget* child, int clientWidth) {
  // The parent's offset in the window is subtracted because move() takes parent coordinates. In a
  // 346 wide dialog a 210 wide button belongs at 68; inside a group at x = 5 that becomes 63. The
  // parent must already be in its final place.
  return (clientWidth - child->width()) / 2 - child->parentWidget()->mapTo(child->window(), QPoint(0, 0)).x();
}

// The widest of the status captions in the bold font, so that no state's caption is cut.
int CaptionWidth(const QFont& bold) {
  const QFontMetrics m(bold);
  int widest = 0;
  for (const char* c : {" Tunewright is installed as a Navigator plugin ", " Tunewright is NOT installed as a Navigator plugin ",
                        " Netscape Navigator does not appear to be installed on your PC",
                        " Choose configuration for conflicting plugins... "}) {
    widest = std::max(widest, m.horizontalAdvance(QString::fromUtf8(c)));
  }
  return widest;
}

}  // namespace

TManageNPIFrm::TManageNPIFrm(QWidget* owner, PluginManagerContext ctx, std::function<void(int)> showHelp)
    : QDialog(owner), showHelp_(std::move(showHelp)) {
  setObjectName(QStringLiteral("ManageNPIFrm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint);
  setWindowTitle(QStringLiteral(" Manage Navigator plugin"));
  // The manager gets a bare pointer to this box, so the box must outlive it. The members'
  // declaration order sees to that: manager_ is destroyed before md1_.
  md1_ = std::make_unique<QtMessageBox>(this, showHelp_);
  ctx.box = md1_.get();
  // Override cursors stack up in Qt, so each call with true needs a matching call with false, or
  // the wait cursor stays.
  ctx.hourglass = [](bool on) {
    if (on) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  };
  ctx.beep = [] { QApplication::beep(); };
  // The caption says what the folders hold while the report of the change is open.
  ctx.statusChanged = [this] { RefreshStatus(); };
  manager_ = std::make_unique<PluginManager>(std::move(ctx));

  // FormCreate: the status group in bold, the option group in the same font, buttons centred.
  GroupBox1 = new QGroupBox(QStringLiteral(" Manage plugin status "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

  GroupBox1->setProperty("helpContext", 7002);
  QFont bold = GroupBox1->font();
  bold.setBold(true);
  GroupBox1->setFont(bold);
  BitBtn1 = Button(GroupBox1, "BitBtn1", "&Install Tunewright plugin", 7003);
  BitBtn2 = Button(GroupBox1, "BitBtn2", "&Remove Tunewright plugin", 7004);
  BitBtn1->setGeometry(0, 22, kButtonWidth, kButtonHeight);
  BitBtn2->setGeometry(0, 51, kButtonWidth, kButtonHeight);

  RadioGroup1 = new QGroupBox(QStringLiteral(" Choose configuration for conflicting plugins... "), this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));

  RadioGroup1->setProperty("helpContext", 7005);
  RadioGroup1->setFont(bold);
  RadioButton1 = Option(RadioGroup1, "RadioButton1", "Ignore them:  Tunewright plugin may not work!", 7006, 20);
  RadioButton2 =
      Option(RadioGroup1, "RadioButton2", "Disable them while Tunewright is open, then re-enable them", 7007, 42);
  RadioButton3 = Option(RadioGroup1, "RadioButton3", "Disable conflicting plugins", 7008, 64);
  RadioButton4 = Option(RadioGroup1, "RadioButton4", "Re-enable previously disabled plugins", 7009, 86);
  QFont normal = font();
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
    r->setFont(normal);
    // Connected to clicked and not to toggled, so the setChecked below doesn't run the handler.
    // All four are connected because leaving the first option must turn Execute on again.
    connect(r, &QRadioButton::clicked, this, &TManageNPIFrm::RadioButton1Click);
  }
  RadioButton2->setChecked(true);
  BitBtn4 = Button(RadioGroup1, "BitBtn4", "&Execute configuration", 7010);
  BitBtn4->setGeometry(0, 110, kButtonWidth, kButtonHeight);
  BitBtn4->setFont(normal);
  BitBtn4->setDefault(true);
  BitBtn3 = Button(this, "BitBtn3", "&Close", 7011);
  BitBtn3->setGeometry(0, 238, 90, kButtonHeight);

  // The width is the largest of the design width, the widest bold caption plus 20, and each
  // option's right edge plus 15. An option at x = 12 that is 340 wide asks for 12 + 340 + 15 =
  // 367, which beats 346.
  int width = std::max(kClientWidth, CaptionWidth(bold) + 4 * kGroupMargin);
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
    r->resize(r->sizeHint().width(), 22);
    width = std::max(width, r->x() + r->width() + 3 * kGroupMargin);
  }
  setFixedSize(width, kClientHeight);
  // The groups get their place before the buttons are centred, since CentredLeft reads the group's
  // position.
  GroupBox1->setGeometry(kGroupMargin, 4, width - 2 * kGroupMargin, 83);
  RadioGroup1->setGeometry(kGroupMargin, 91, width - 2 * kGroupMargin, 141);
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn4, BitBtn3}) b->move(CentredLeft(b, width), b->y());

  connect(BitBtn1, &QPushButton::clicked, this, &TManageNPIFrm::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TManageNPIFrm::BitBtn2Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TManageNPIFrm::BitBtn4Click);
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::accept);
  // Covers the children that exist now, at any depth. A control created later would need the
  // filter installed separately to get help.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

TManageNPIFrm::~TManageNPIFrm() = default;

void TManageNPIFrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  RefreshStatus();
}

// Remove's state is set before the options are refreshed, because both the group and
// RefreshOptionButtons read it back from BitBtn2.
void TManageNPIFrm::RefreshStatus() {
  const PluginStatus s = manager_->CurrentStatus();
  BitBtn2->setEnabled(s.removeEnabled);
  BitBtn1->setEnabled(s.installEnabled);
  RadioGroup1->setEnabled(BitBtn2->isEnabled());
  RefreshOptionButtons();
  GroupBox1->setTitle(QString::fromStdString(s.caption));
}

void TManageNPIFrm::RefreshOptionButtons() {
  const bool on = BitBtn2->isEnabled();
  for (QWidget* w : {static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(RadioButton2),
                     static_cast<QWidget*>(RadioButton3), static_cast<QWidget*>(RadioButton4),
                     static_cast<QWidget*>(BitBtn4)}) {
    w->setEnabled(on);
  }
}

// Ignoring the conflicts needs no action, so Execute is off while that option is chosen.
void TManageNPIFrm::RadioButton1Click() {
  BitBtn4->setEnabled(!RadioButton1->isChecked());
}

void TManageNPIFrm::BitBtn1Click() {
  // A false result leaves the display as it is. After a true one RefreshStatus must come last, as
  // it updates Remove and then sets the options from it.
  if (manager_->InstallCommand()) {
    RefreshOptionButtons();
    RefreshStatus();
  }
}

void TManageNPIFrm::BitBtn2Click() {
  if (manager_->RemoveCommand()) {
    RefreshOptionButtons();
    RefreshStatus();
  }
}

void TManageNPIFrm::BitBtn4Click() {
  // The radio buttons exclude one another, so at most one test below applies; Ignore remains when
  // none does.
  ConflictOption option = ConflictOption::Ignore;
  if (RadioButton2->isChecked()) option = ConflictOption::DisableWhileOpen;
  if (RadioButton3->isChecked()) option = ConflictOption::DisableForGood;
  if (RadioButton4->isChecked()) option = ConflictOption::Reenable;
  manager_->ExecuteCommand(option);
}

// Climbs from the widget to the first ancestor with a positive helpContext. A missing property
// reads as 0 and is passed over, so a plain child of GroupBox1 would show topic 7002. With no such
// ancestor nothing is shown.
void TManageNPIFrm::ShowHelpOf(QObject* o) {
  for (; o; o = o->parent()) {
    const int context = o->property("helpContext").toInt();
    if (context > 0) {
      if (showHelp_) showHelp_(context);
      return;
    }
  }
}

// The caption's help button: the next click on a control shows that control's topic.
bool TManageNPIFrm::event(QEvent* e) {
  // Qt sends this to the top-level window when its help button is pressed. The flag lets
  // eventFilter treat the next mouse press as a help request.
  if (e->type() == QEvent::EnterWhatsThisMode) {
    helpMode_ = true;
    return true;
  }
  return QDialog::event(e);
}

bool TManageNPIFrm::eventFilter(QObject* watched, QEvent* e) {
  // Returning true swallows the press, so asking for help on a button doesn't also activate it.
  // The flag is cleared first, which makes the mode good for one click.
  if (e->type() == QEvent::WhatsThis || (helpMode_ && e->type() == QEvent::MouseButtonPress)) {
    helpMode_ = false;
    ShowHelpOf(watched);
    return true;
  }
  // Keys go to the widget with the focus, so F1 explains that one.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
    ShowHelpOf(watched);
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace tw
