/*
 * Collects a report's title, columns and page orientation, and applies the orientation to the
 * caller's QPrinter as soon as it is chosen, not when Print is pressed. The constructor builds the
 * controls; FormShow then settles fonts and size on each show and brings the printer in line with
 * the radio buttons. The page setup dialog works on the same printer, and its result is read back
 * into those buttons. Print runs the printDialog hook unless skipPrintDialog is set, and accepts
 * the dialog only if the hook agrees. Columns turns the ticks into values.
 */
#include "share/ui/printparamfrm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/enterpress.h"
#include "platform/qt/placement.h"

namespace tw {

namespace {

// These two are a lower limit for the size FormShow computes, not the final size.
constexpr int kClientWidth = 303;
constexpr int kClientHeight = 262;
constexpr int kButtonWidth = 90;

QString Q(const char* s) {
  return QString::fromLatin1(s);
}

// Returns the nearest positive helpContext on the object or its ancestors, or 0 when there is
// none.
int HelpContextOf(const QObject* o) {
  for (; o != nullptr; o = o->parent()) {
    const int ctx = o->property("helpContext").toInt();
    if (ctx > 0) return ctx;
  }
  return 0;
}

}  // namespace

// The printer is kept by reference and changed while the dialog is in use, so it must outlive the
// dialog.
TPrintParamFrm::TPrintParamFrm(QPrinter& printer, QWidget* parent) : QDialog(parent), printer_(printer) {
  setObjectName(QStringLiteral("PrintParamFrm"));
  setWindowTitle(QStringLiteral("Set printing parameters"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint);

  GroupBox1 = new QGroupBox(QStringLiteral(" Report title "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  Edit1 = new QLineEdit(GroupBox1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setToolTip(QStringLiteral("Report title"));
  Edit1->setProperty("helpContext", kHelpReportTitle);
  (new QVBoxLayout(GroupBox1))->addWidget(Edit1);

  GroupBox2 = new QGroupBox(QStringLiteral(" Information to print "), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* columns = new QGridLayout(GroupBox2);
  columns->setVerticalSpacing(0);
  for (int i = 0; i < kReportColumnCount; ++i) {
    const ReportColumnInfo& info = kReportColumns[i];
    QCheckBox* box = new QCheckBox(Q(info.boxCaption), GroupBox2);
    box->setObjectName(Q(info.boxName));
    box->setChecked(info.tickedAtStart);
    // Fills the grid downwards, five boxes to a column: index 7 lands in row 2 of the second
    // column. An index of 10 or more would share a cell with an earlier box.
    columns->addWidget(box, i % 5, i < 5 ? 0 : 1);
    if (info.helpContext > 0) box->setProperty("helpContext", kHelpReportColumns);
    Boxes[i] = box;
  }
  // The box is tied by its index, so reordering kReportColumns would attach the handler to another
  // column. Connecting after the loop keeps the initial ticks from calling OrigClick.
  connect(Boxes[7], &QCheckBox::toggled, this, &TPrintParamFrm::OrigClick);

  GroupBox3 = new QGroupBox(QStringLiteral(" Page orientation "), this);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  RadioButton1 = new QRadioButton(QStringLiteral("&Portrait"), GroupBox3);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton(QStringLiteral("&Landscape"), GroupBox3);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  auto* orientation = new QHBoxLayout(GroupBox3);
  orientation->addWidget(RadioButton1);
  orientation->addWidget(RadioButton2, 1);
  // Uses clicked, so the setChecked calls in BitBtn2Click don't write the orientation back to the
  // printer.
  for (QRadioButton* r : {RadioButton1, RadioButton2})
    connect(r, &QRadioButton::clicked, this, &TPrintParamFrm::RadioButton2Click);

  BitBtn1 = new QPushButton(QStringLiteral("&Print!"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  QFont bold = BitBtn1->font();
  bold.setBold(true);
  BitBtn1->setFont(bold);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &TPrintParamFrm::BitBtn1Click);
  BitBtn2 = new QPushButton(QStringLiteral("&Setup..."), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setAutoDefault(false);
  connect(BitBtn2, &QPushButton::clicked, this, &TPrintParamFrm::BitBtn2Click);
  BitBtn3 = new QPushButton(QStringLiteral("&Cancel"), this);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setAutoDefault(false);
  // Enter on Setup or Cancel presses that button, not the default Print.
  for (QPushButton* b : {BitBtn2, BitBtn3}) PressOnEnter(b);
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);  // Esc too, as QDialog does
  // A centred row, 3 pixels apart.
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(3);
  buttons->addStretch();
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
    b->setMinimumWidth(kButtonWidth);
    buttons->addWidget(b);
  }
  buttons->addStretch();

  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(8, 4, 8, 8);
  for (QGroupBox* g : {GroupBox1, GroupBox2, GroupBox3}) all->addWidget(g);
  all->addStretch();
  all->addLayout(buttons);

  // Kept in a replaceable function object, which BitBtn1Click calls. An empty one counts as a
  // refusal there.
  printDialog = [this](QPrinter& p) {
    QPrintDialog dialog(&p, this);
    CenterWhenShown(&dialog, this);
    return dialog.exec() == QDialog::Accepted;
  };
  installEventFilter(this);
  for (QObject* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// A ticked column gets 0 and an unticked one -1, so with just the first and third ticked the
// result starts 0, -1, 0, -1. The 0 is not a position.
ReportColumns TPrintParamFrm::Columns() const {
  ReportColumns columns{};
  for (int i = 0; i < kReportColumnCount; ++i) columns[i] = Boxes[i]->isChecked() ? 0 : -1;
  return columns;
}

void TPrintParamFrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TPrintParamFrm::FormShow() {
  QFont groupFont = GroupBox2->font();
  groupFont.setBold(true);
  for (QGroupBox* g : {GroupBox1, GroupBox2, GroupBox3}) g->setFont(groupFont);
  // The boxes inside keep a normal weight: a font set without its weight would inherit the groups'.
  QFont normal = font();
  normal.setBold(false);
  // Buttons placed directly on the dialog are skipped as well as the groups, so Print keeps its
  // bold font.
  for (QWidget* w : findChildren<QWidget*>()) {
    if (!qobject_cast<QGroupBox*>(w) && w->parentWidget() != this) w->setFont(normal);
  }
  // Room for the longer caption that ticking Origin gives the landscape button.
  const QString caption = RadioButton2->text();
  // The longer caption is set just to measure it, then the current one is put back. The dialog's
  // size is fixed below, so it couldn't grow when OrigClick changes the text.
  RadioButton2->setText(QStringLiteral("Landscape (recommended)"));
  RadioButton2->setMinimumWidth(RadioButton2->sizeHint().width());
  RadioButton2->setText(caption);
  // Makes the layout take in the new fonts and minimum width before its size hint is read. A hint
  // of 280 by 300 then gives 303 by 300.
  layout()->activate();
  setFixedSize(layout()->sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
  Edit1->setFocus();
  // Writes the orientation without waiting for a click, so the printer matches the buttons even if
  // the user never touches them.
  RadioButton2Click();
}

void TPrintParamFrm::RadioButton2Click() {
  printer_.setPageOrientation(RadioButton2->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// This is advice only: the caption and colour change, but neither the chosen orientation nor the
// printer does.
void TPrintParamFrm::OrigClick() {
  const bool recommended = Boxes[7]->isChecked();
  RadioButton2->setText(recommended ? QStringLiteral("Landscape (recommended)")
                                    : QStringLiteral("Landscape"));
  QPalette palette = RadioButton2->palette();
  palette.setColor(QPalette::WindowText, recommended ? Qt::red : Qt::black);
  palette.setColor(QPalette::ButtonText, recommended ? Qt::red : Qt::black);
  RadioButton2->setPalette(palette);
}

void TPrintParamFrm::BitBtn2Click() {
  QPageSetupDialog dialog(&printer_, this);
  CenterWhenShown(&dialog, this);
  dialog.exec();
  const bool portrait = printer_.pageLayout().orientation() == QPageLayout::Portrait;
  // Qt ignores unchecking the checked button of an exclusive pair; checking the other one moves
  // the mark. Both calls are made so that either direction works. After a cancelled setup the
  // printer's orientation is simply read back.
  RadioButton1->setChecked(portrait);
  RadioButton2->setChecked(!portrait);
}

void TPrintParamFrm::BitBtn1Click() {
  // Cancelling the print dialog cancels the report; the parameters stay open for another try.
  if (!skipPrintDialog && !(printDialog && printDialog(printer_))) return;
  accept();
}

bool TPrintParamFrm::eventFilter(QObject* watched, QEvent* e) {
  // A click in the title bar's help mode asks for the topic of the control under it.
  if (e->type() == QEvent::WhatsThis) {
    // Without a topic or a showHelp handler the event goes on to the base class instead of being
    // swallowed.
    const int ctx = HelpContextOf(watched);
    if (ctx > 0 && showHelp) {
      showHelp(ctx);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace tw
