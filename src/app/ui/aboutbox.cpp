/*
 * Builds and runs the modal about dialog. The constructor creates the widgets from the given
 * texts, hides labels whose text is empty, measures the rest and has ArrangeAboutBox work out the
 * rectangles once, after which the size is fixed. A click on a link goes through openUrl, which
 * leads to OpenLink unless replaced. RunAboutBox sets the help handler and the position before the
 * modal run.
 */
#include "app/ui/aboutbox.h"

#include <QPointer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>

#include "app/layout.h"
#include "app/mastercore.h"
#include "app/ui/aboutconfig.h"
#include "app/ui/productpicture.h"
#include "platform/qt/desktopopener.h"
#include "platform/qt/qtmessagebox.h"

namespace tw {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A label that looks like a web link and reports a click on it.
class LinkLabel : public QLabel {
 public:
  LinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    setTextFormat(Qt::PlainText);  // an address is shown as it is, never as markup
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The click counts on release and only inside the label, so dragging off before letting go
  // cancels it.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

// A hidden label counts as zero by zero in the layout. isHidden is asked rather than isVisible
// because the dialog is not shown yet, when isVisible is false for every label.
Size SizeOf(const QLabel* label) {
  return label->isHidden() ? Size{} : Size{label->sizeHint().width(), label->sizeHint().height()};
}

void Place(QWidget* w, const Rect& r) { w->setGeometry(r.left, r.top, r.width, r.height); }

}  // namespace

AboutTexts AboutTexts::FromBuild() {
  return AboutTexts{about::kHomePage, about::kPromotionText, about::kPromotionUrl};
}

// CustomizeWindowHint drops the default title-bar hints, so the ones wanted are named one by one.
TAboutBoxD2::TAboutBoxD2(QWidget* owner, const AboutTexts& texts)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      openUrl([this](const QUrl& url) { OpenLink(url); }) {
  setObjectName(QStringLiteral("AboutBoxD2"));
  setProperty("helpContext", kAboutHelpContext);
  FormCreate(texts);
}

void TAboutBoxD2::FormCreate(const AboutTexts& texts) {
  setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(kAppTitle) + QStringLiteral(" v") +
                 QString::fromLatin1(about::kVersion) + QStringLiteral(" (tm)"));

  panel1_ = new QFrame(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setProperty("helpContext", kAboutPanelHelpContext);
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1_->setLineWidth(2);
  panel2_ = new QFrame(panel1_);
  panel2_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  image2_ = new QLabel(panel2_);
  const QPixmap picture = ProductPicture();
  image2_->setPixmap(picture);
  label2_ = new QLabel(QStringLiteral("Tunewright v%1 - MIDI jukebox and librarian")
                           .arg(QString::fromLatin1(about::kVersion)),
                       panel1_);
  label4_ = new LinkLabel(Q(texts.homePage), panel1_, [this] { Label4Click(); });
  label4_->setObjectName(QStringLiteral("Label4"));
  label4_->setHidden(texts.homePage.empty());

  pnlCDS_ = new QFrame(this);
  pnlCDS_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  label6_ = new QLabel(Q(texts.promotion), pnlCDS_);
  label6_->setTextFormat(Qt::PlainText);
  label6_->setHidden(texts.promotion.empty());
  label7_ = new LinkLabel(Q(texts.promotionLink), pnlCDS_, [this] { Label7Click(); });
  label7_->setObjectName(QStringLiteral("Label7"));
  label7_->setHidden(texts.promotionLink.empty());
  // The panel goes only when both its labels are hidden: a promotion without a link still shows
  // it.
  pnlCDS_->setHidden(label6_->isHidden() && label7_->isHidden());

  okButton_ = new QPushButton(QStringLiteral("Close"), this);
  okButton_->setObjectName(QStringLiteral("OKButton"));
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &TAboutBoxD2::OKButtonClick);

  // Sizes are taken only now, since they depend on the texts, the picture and the hiding done
  // above.
  AboutBoxInput in;
  in.picture = Size{picture.width(), picture.height()};
  in.label2 = SizeOf(label2_);
  in.label4 = SizeOf(label4_);
  in.label6 = SizeOf(label6_);
  in.label7 = SizeOf(label7_);
  in.okButton = Size{okButton_->sizeHint().width(), okButton_->sizeHint().height()};
  const AboutBoxLayout l = ArrangeAboutBox(in);
  Place(panel1_, l.panel1);
  Place(panel2_, l.panel2);
  Place(image2_, l.image2);
  Place(label2_, l.label2);
  Place(label4_, l.label4);
  Place(pnlCDS_, l.pnlCDS);
  Place(label6_, l.label6);
  Place(label7_, l.label7);
  Place(okButton_, l.okButton);
  setFixedSize(l.client.width, l.client.height);
}

// The label's own text serves as the address. The empty test matters because this method is public
// and can be called while the label is hidden.
void TAboutBoxD2::Label4Click() {
  if (!label4_->text().isEmpty() && openUrl) openUrl(QUrl(label4_->text()));
}

void TAboutBoxD2::Label7Click() {
  if (!label7_->text().isEmpty() && openUrl) openUrl(QUrl(label7_->text()));
}

void TAboutBoxD2::OpenLink(const QUrl& url) {
  // The opener may report its failure after the box has closed: the owner hears it then.
  QWidget* owner = parentWidget();
  const QPointer<TAboutBoxD2> box(this);
  const QString address = url.toString();
  // The owner, when there is one, is the context object because it can outlive the box; box turns
  // null once the dialog is destroyed, and the message then takes the owner as its parent. The
  // address is captured by value since url is only a reference.
  OpenWithDesktop(address, owner ? static_cast<QObject*>(owner) : this, [box, owner, address] {
    QtMessageBox message(box ? static_cast<QWidget*>(box) : owner, nullptr);
    message.ShowMessageDlg("Your system has no default application for url: " + address.toStdString(),
                           MsgDlgType::Error, kButtonsCancel, 0);
  });
}

// F1 is consumed here only when showHelp is set; otherwise it goes on to QDialog like other keys.
void TAboutBoxD2::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1 && showHelp) {
    showHelp(kAboutHelpContext);
    return;
  }
  QDialog::keyPressEvent(e);  // Escape closes the box
}

void RunAboutBox(QWidget* owner, const std::function<void(QWidget*)>& centerForm,
                 const std::function<void(int)>& showHelp) {
  auto box = std::make_unique<TAboutBoxD2>(owner);
  box->showHelp = showHelp;
  // Centering can rely on the final size, which the constructor has already fixed.
  if (centerForm) centerForm(box.get());
  ExecDialog(*box, kAboutHelpContext);
  // Destroyed before the repaint, so the owner redraws with the box gone.
  box.reset();
  if (owner) owner->repaint();
}

}  // namespace tw
