#include "share/ui/printparamfrm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

namespace tw {

namespace {

constexpr int kClientWidth = 303;
constexpr int kClientHeight = 262;
constexpr int kButtonWidth = 90;

QString Q(const char* s) {
  return QString::fromLatin1(s);
}

int HelpContextOf(const QObject* o) {
  for (; o != nullptr; o = o->parent()) {
    const int ctx = o->property("helpContext").toInt();
    if (ctx > 0) return ctx;
  }
  return 0;
}

}  // namespace

TPrintParamFrm::TPrintParamFrm(QPrinter& printer, QWidget* parent) : QDialog(parent), printer_(printer) {
  setObjectName(QStringLiteral("PrintParamFrm"));
  setWindowTitle(QStringLiteral("Set printing parameters"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  GroupBox1 = new QGroupBox(QStringLiteral(" Report ttle "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 4, 287, 50);
  Edit1 = new QLineEdit(GroupBox1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(8, 20, 271, 22);
  Edit1->setToolTip(QStringLiteral("Report title"));
  Edit1->setProperty("helpContext", kHelpReportTitle);

  GroupBox2 = new QGroupBox(QStringLiteral(" Information to print "), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(8, 58, 287, 108);
  for (int i = 0; i < kReportColumnCount; ++i) {
    const ReportColumnInfo& info = kReportColumns[i];
    QCheckBox* box = new QCheckBox(Q(info.boxCaption), GroupBox2);
    box->setObjectName(Q(info.boxName));
    box->setChecked(info.tickedAtStart);
    box->setGeometry(i < 5 ? 10 : 150, 20 + (i % 5) * 17, 130, 17);
    if (info.helpContext > 0) box->setProperty("helpContext", kHelpReportColumns);
    Boxes[i] = box;
  }
  connect(Boxes[7], &QCheckBox::toggled, this, &TPrintParamFrm::OrigClick);

  GroupBox3 = new QGroupBox(QStringLiteral(" Page orientation "), this);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  GroupBox3->setGeometry(8, 170, 287, 46);
  RadioButton1 = new QRadioButton(QStringLiteral("&Portrait"), GroupBox3);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(10, 20, 90, 18);
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton(QStringLiteral("&Landscape"), GroupBox3);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(110, 20, 170, 18);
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
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);  // Esc too, as QDialog does
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) b->setGeometry(0, 224, kButtonWidth, 28);

  printDialog = [this](QPrinter& p) {
    QPrintDialog dialog(&p, this);
    return dialog.exec() == QDialog::Accepted;
  };
  installEventFilter(this);
  for (QObject* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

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
  // The boxes inside keep the dialog's own font.
  for (QWidget* w : findChildren<QWidget*>()) {
    if (!qobject_cast<QGroupBox*>(w) && w->parentWidget() != this) w->setFont(font());
  }
  const int sum = BitBtn1->width() + BitBtn2->width() + BitBtn3->width();
  BitBtn1->move((width() - (sum + 9)) / 2, BitBtn1->y());
  BitBtn2->move(BitBtn1->x() + BitBtn1->width() + 3, BitBtn2->y());
  BitBtn3->move(BitBtn2->x() + BitBtn2->width() + 3, BitBtn3->y());
  Edit1->setFocus();
  RadioButton2Click();
}

void TPrintParamFrm::RadioButton2Click() {
  printer_.setPageOrientation(RadioButton2->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
}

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
  dialog.exec();
  const bool portrait = printer_.pageLayout().orientation() == QPageLayout::Portrait;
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
    const int ctx = HelpContextOf(watched);
    if (ctx > 0 && showHelp) {
      showHelp(ctx);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace tw
