/*
 * Draws the page panel and links its controls to the main program. The position flows in from the
 * shared receiver, which a quarter-second timer reads into the bar; the user's clicks and drags
 * flow out as posted bus messages. The dragging_ flag divides the two: from press to release the
 * timers leave the bar alone, and the release posts the new position. A slower timer enables the
 * controls only while the main window's endpoint answers. Layout is computed from the current
 * widget sizes on construction, resize and show.
 */
#include "plugin/ui/pluginpanel.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolButton>

#include "platform/msgbus.h"
#include "plugin/ui/msgrcvfrm.h"

namespace tw::plugin {

namespace {

// Pictures that stand for "show the main program" and "sound".
QIcon DrawButtonGlyph(bool sound) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(20, 40, 110), 1.5));
  if (sound) {
    p.setBrush(QColor(20, 40, 110));
    p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(5, 6), QPointF(9, 2), QPointF(9, 14), QPointF(5, 10),
                             QPointF(2, 10)}));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree: from -60 over a span of 120 degrees, both
    // arcs bulge to the right, away from the speaker.
    p.drawArc(QRectF(8, 4, 5, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(8, 1, 8, 14), -60 * 16, 120 * 16);
  } else {
    p.setBrush(QColor(235, 240, 255));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillRect(QRectF(2, 3, 12, 3), QColor(20, 40, 110));
  }
  return QIcon(pm);
}

}  // namespace

QPixmap DrawLogo() {
  QPixmap pm(370, 90);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 370, 90);
  g.setColorAt(0, QColor(18, 32, 92));
  g.setColorAt(1, QColor(70, 120, 200));
  // A new pixmap has undefined contents; the gradient covers all of it before anything else is
  // drawn.
  p.fillRect(pm.rect(), g);
  // Five staff lines and a pair of quavers.
  p.setPen(QPen(QColor(255, 255, 255, 70), 1));
  // The lines lie at y = 25, 35, 45, 55 and 65.
  for (int i = 0; i < 5; ++i) p.drawLine(12, 25 + i * 10, 358, 25 + i * 10);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(26, 58, 16, 11));
  p.drawEllipse(QRectF(56, 52, 16, 11));
  p.fillRect(QRectF(40, 22, 3, 42), Qt::white);
  p.fillRect(QRectF(70, 16, 3, 42), Qt::white);
  // The beam joins the tops of the two stems, at y = 22 and y = 16, and is 6 thick.
  p.drawPolygon(QPolygonF({QPointF(40, 22), QPointF(73, 16), QPointF(73, 22), QPointF(40, 28)}));
  QFont f(QStringLiteral("Sans Serif"));
  f.setBold(true);
  f.setPixelSize(40);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(92, 10, 270, 70), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tunewright"));
  return pm;
}

TMyTrackBar::TMyTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TMyTrackBar::setSelEnd(int value) {
  if (value == selEnd_) return;
  selEnd_ = value;
  update();
}

void TMyTrackBar::mousePressEvent(QMouseEvent* e) {
  // Sent before the base class handles the press, so the panel has set dragging_ by the time the
  // slider reports a move or a page step.
  emit mouseDown();
  QSlider::mousePressEvent(e);
}

void TMyTrackBar::mouseReleaseEvent(QMouseEvent* e) {
  // The base class finishes the release first, so a listener to mouseUp reads the final value.
  QSlider::mouseReleaseEvent(e);
  emit mouseUp();
}

void TMyTrackBar::paintEvent(QPaintEvent* e) {
  // An empty range is left out here too, which keeps the division below from dividing by zero.
  if (selEnd_ > minimum() && maximum() > minimum()) {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    // The share of the groove that has been played: with a groove 150 wide and a range of 0 to
    // 1000, a selection end of 500 gives 75. The product is taken in 64 bits so that it cannot
    // overflow.
    const int w = static_cast<int>(int64_t{groove.width()} * (selEnd_ - minimum()) / (maximum() - minimum()));
    // This painter ends with the block, before the base class opens its own: a widget can have
    // only one active painter. The slider is then drawn over the fill.
    QPainter p(this);
    p.fillRect(QRect(groove.left(), groove.center().y() - 3, w, 7), palette().highlight());
  }
  QSlider::paintEvent(e);
}

TPluginForm* TPluginTestForm::Create(TPlugin* plugin) {
  return new TPluginTestForm(plugin);
}

TPluginTestForm::TPluginTestForm(TPlugin* plugin) : TPluginForm(plugin) {
  setWindowTitle(QStringLiteral("Tunewright Netscape Plug-in"));
  // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does not
  // run here, before panel1_ exists.
  resize(559, 309);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  panel1_ = new QFrame(this);
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1_->setLineWidth(2);
  panel1_->setAutoFillBackground(true);
  QPalette menu = panel1_->palette();
  menu.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  panel1_->setPalette(menu);

  panel2_ = new QFrame(panel1_);
  panel2_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel2_->setLineWidth(2);
  panel2_->setAutoFillBackground(true);
  panel2_->setPalette(pal);
  image1_ = new QLabel(panel2_);
  image1_->setPixmap(DrawLogo());
  image1_->setScaledContents(true);

  trackBar1_ = new TMyTrackBar(panel1_);
  // The same 0 to 1000 scale to which the receiver clamps the play position.
  trackBar1_->setRange(0, 1000);
  trackBar1_->setSingleStep(75);
  trackBar1_->setPageStep(75);
  trackBar1_->setTickPosition(QSlider::NoTicks);
  trackBar1_->resize(150, 21);

  bitBtn1_ = new QToolButton(panel1_);
  bitBtn1_->setIcon(DrawButtonGlyph(false));
  bitBtn1_->setToolTip(QStringLiteral("Show Tunewright"));
  bitBtn1_->resize(35, 23);
  bitBtn2_ = new QToolButton(panel1_);
  bitBtn2_->setIcon(DrawButtonGlyph(true));
  bitBtn2_->setToolTip(QStringLiteral("Sound"));
  bitBtn2_->resize(35, 23);

  connect(bitBtn1_, &QToolButton::clicked, this, [this] {
    // Checked again at the click, since the button's enabled state comes from a look taken once a
    // second.
    if (BusEndpointAlive(BusFolder(), kMainWindowClass)) {
      PostToMain(kMsgBringToFront, 0);
    } else {
      QApplication::beep();
    }
  });
  connect(bitBtn2_, &QToolButton::clicked, this, [this] { PostToMain(kMsgShowMixerWindow, 0); });
  connect(trackBar1_, &TMyTrackBar::mouseDown, this, [this] { dragging_ = true; });
  connect(trackBar1_, &QSlider::sliderMoved, this, [this](int value) {
    if (dragging_) trackBar1_->setSelEnd(value);
  });
  // Covers steps made by key or by a click beside the handle. Qt sends this signal after moving
  // sliderPosition but before value follows: a page step from 300 shows 375 here while value()
  // still says 300.
  connect(trackBar1_, &QSlider::actionTriggered, this,
          [this] { trackBar1_->setSelEnd(trackBar1_->sliderPosition()); });
  connect(trackBar1_, &TMyTrackBar::mouseUp, this, [this] {
    // Qt hands the bar the release of a press it got while disabled, once it is enabled again: the
    // user moved nothing, and the bar's value is only where the panel last put it.
    if (!dragging_) return;
    PostToMain(kMsgTrackBarSetPos, trackBar1_->value());
    // From here on Timer1Timer moves the bar again.
    dragging_ = false;
  });

  // Taken before the timers start; the matching Release is in the destructor, so the receiver
  // lasts as long as the panel does.
  TMsgRcvFrm::Acquire();
  timer1_.setInterval(250);
  connect(&timer1_, &QTimer::timeout, this, &TPluginTestForm::Timer1Timer);
  timer1_.start();
  timer2_.setInterval(1000);
  connect(&timer2_, &QTimer::timeout, this, &TPluginTestForm::Timer2Timer);
  timer2_.start();
  // Run once at construction, so the controls do not wait a second for their first enabled state.
  Timer2Timer();
  InitForm();
  ArrangeControls();
}

TPluginTestForm::~TPluginTestForm() {
  TMsgRcvFrm::Release();
}

void TPluginTestForm::PostToMain(const char* name, int64_t wParam) {
  // Posted: the panel never waits for the main program.
  BusMessage msg;
  msg.name = name;
  msg.wParam = wParam;
  BusPost(BusFolder(), kMainWindowClass, std::move(msg), 200);
}

void TPluginTestForm::Timer1Timer() {
  // During a drag the reported position is not applied, or the handle would jump back under the
  // mouse four times a second.
  if (const TMsgRcvFrm* receiver = TMsgRcvFrm::Current(); receiver && !dragging_) {
    trackBar1_->setValue(receiver->playPosition());
    trackBar1_->setSelEnd(receiver->playPosition());
  }
  update();
}

void TPluginTestForm::Timer2Timer() {
  const bool main = BusEndpointAlive(BusFolder(), kMainWindowClass);
  bitBtn1_->setEnabled(main);
  bitBtn2_->setEnabled(main);
  // Never under the user's hand: a bar disabled in the middle of a drag drops the moves that follow,
  // and the drag is lost to a program that was only slow to answer the look.
  if (!dragging_) trackBar1_->setEnabled(main);
}

void TPluginTestForm::resizeEvent(QResizeEvent* e) {
  TPluginForm::resizeEvent(e);
  // Hidden while the controls move, so that no half-arranged state is painted.
  panel1_->hide();
  ArrangeControls();
  panel1_->show();
}

void TPluginTestForm::showEvent(QShowEvent* e) {
  TPluginForm::showEvent(e);
  ArrangeControls();
}

void TPluginTestForm::ArrangeControls() {
  panel1_->setGeometry(rect());
  PanelControlSizes sizes;
  sizes.panelWidth = panel1_->width();
  sizes.panelHeight = panel1_->height();
  sizes.barHeight = trackBar1_->height();
  sizes.button1Width = bitBtn1_->width();
  sizes.button1Height = bitBtn1_->height();
  sizes.button2Width = bitBtn2_->width();
  // The namespace is needed: inside the class the plain name finds the member function, which
  // takes no arguments.
  const PanelLayout l = plugin::ArrangeControls(sizes);
  const auto place = [](QWidget* w, const PanelRect& r) { w->setGeometry(r.left, r.top, r.width, r.height); };
  panel2_->hide();
  place(panel2_, l.logo);
  // Leaves room for the 2 pixel frame on each side: a logo area 100 wide gives a picture 96 wide.
  // The lower bound keeps a very small panel from asking for a negative size.
  image1_->setGeometry(2, 2, std::max(l.logo.width - 4, 0), std::max(l.logo.height - 4, 0));
  panel2_->show();
  place(trackBar1_, l.bar);
  place(bitBtn1_, l.button1);
  place(bitBtn2_, l.button2);
}

void RegisterPagePanel() {
  RegisterFormPlugin("", TPluginTestForm::Create);
}

}  // namespace tw::plugin
