#include "app/ui/splash.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "app/layout.h"
#include "app/ui/aboutconfig.h"
#include "app/ui/productpicture.h"

namespace tw {

namespace {

Rect AvailableArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return Rect{};
  const QRect g = screen->availableGeometry();
  return Rect{g.x(), g.y(), g.width(), g.height()};
}

}  // namespace

TSplashFrm::TSplashFrm(std::function<bool()> startupDone, const std::string& iniPath)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      startupDone_(std::move(startupDone)) {
  setObjectName(QStringLiteral("SplashFrm"));
  FormCreate(iniPath);
  timer1_.setInterval(1000);
  connect(&timer1_, &QTimer::timeout, this, &TSplashFrm::Timer1Timer);
  timer1_.start();
}

void TSplashFrm::FormCreate(const std::string& iniPath) {
  setWindowTitle(QString());
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Dark));  // the colour of button shadows
  setPalette(pal);

  panel1_ = new QFrame(this);
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel3_ = new QFrame(panel1_);
  panel3_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  image1_ = new QLabel(panel3_);
  const QPixmap picture = ProductPicture();
  image1_->setPixmap(picture);
  label1_ = new QLabel(QStringLiteral("Tunewright v%1").arg(QString::fromLatin1(about::kVersion)), panel1_);
  label1_->adjustSize();

  image1_->setGeometry(6, 6, picture.width(), picture.height());
  panel3_->setGeometry(8, 8, picture.width() + 12, picture.height() + 14);
  const int w = panel3_->width() + 2 * panel3_->x();
  const int h = panel3_->height() + 2 * panel3_->y() + label1_->height() + 6;
  panel1_->setGeometry(0, 0, w, h);
  label1_->move((w - label1_->width()) / 2, panel3_->y() + panel3_->height() + 4);
  setFixedSize(w, h);

  const Rect r = PlaceSplash(SavedWindowRect(iniPath), Size{w, h}, AvailableArea());
  move(r.left, r.top);
}

void TSplashFrm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  ticks_ = 0;
  update();
}

void TSplashFrm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // A hidden splash no longer claims the top of the window stack. Changed from the event loop: a flag
  // change recreates the native window, which is not to happen in the middle of hiding it.
  QMetaObject::invokeMethod(
      this, [this] { if (!isVisible()) setWindowFlag(Qt::WindowStaysOnTopHint, false); }, Qt::QueuedConnection);
}

void TSplashFrm::mouseReleaseEvent(QMouseEvent* e) {
  // A click anywhere on the splash (its panels pass their clicks on) closes it, start-up done or not.
  if (e->button() == Qt::LeftButton) close();
}

void TSplashFrm::Timer1Timer() {
  ++ticks_;
  if (ticks_ > 3 && startupDone_ && startupDone_()) {
    timer1_.stop();
    close();
  }
}

SplashOwner::SplashOwner(std::function<bool()> startupDone, std::string iniPath)
    : startupDone_(std::move(startupDone)), iniPath_(std::move(iniPath)) {}

SplashOwner::~SplashOwner() = default;

void SplashOwner::Show() {
  if (!splash_) splash_ = std::make_unique<TSplashFrm>(startupDone_, iniPath_);
  splash_->show();
  splash_->raise();
}

void SplashOwner::Free() {
  // Moved out first, so the splash's own teardown cannot reach a half-reset owner.
  std::unique_ptr<TSplashFrm> gone = std::move(splash_);
}

}  // namespace tw
