/*
 * Keeps one reference-counted window per process that listens on the bus for what the main program
 * reports. Messages arrive through the server and its pump in OnBusMessage, which either stores
 * the play position or shows the notice. A half-second timer resets the position when the main
 * program is gone and retries the endpoint; a second, single-shot timer hides the notice.
 */
#include "plugin/ui/msgrcvfrm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/qt/buspump.h"

namespace tw::plugin {

namespace {

TMsgRcvFrm* g_receiver = nullptr;
int g_users = 0;

}  // namespace

TMsgRcvFrm* TMsgRcvFrm::Acquire() {
  if (g_receiver == nullptr) g_receiver = new TMsgRcvFrm;
  ++g_users;
  return g_receiver;
}

void TMsgRcvFrm::Release() {
  // A surplus Release is ignored, so the count cannot go below zero.
  if (g_users == 0) return;
  if (--g_users == 0) {
    delete g_receiver;
    g_receiver = nullptr;
  }
}

TMsgRcvFrm* TMsgRcvFrm::Current() {
  return g_receiver;
}

TMsgRcvFrm::TMsgRcvFrm() : QWidget(nullptr, Qt::Dialog) {
  setWindowTitle(QStringLiteral("Tunewright plugin message"));
  setFixedSize(311, 105);
  label1_ = new QLabel(QStringLiteral("Tunewright unable to load requested file."), this);
  label2_ = new QLabel(QStringLiteral("The file is likely corrupted."), this);
  button1_ = new QPushButton(QStringLiteral("&OK"), this);
  label1_->adjustSize();
  label2_->adjustSize();
  button1_->resize(75, 25);
  label1_->move(0, 16);
  label2_->move(0, 36);
  button1_->move(0, 68);
  connect(button1_, &QPushButton::clicked, this, &QWidget::hide);

  timer1_.setInterval(500);
  connect(&timer1_, &QTimer::timeout, this, &TMsgRcvFrm::Timer1Timer);
  timer1_.start();
  timer2_.setInterval(5000);
  timer2_.setSingleShot(true);
  connect(&timer2_, &QTimer::timeout, this, &QWidget::hide);

  // The handler and the pump are in place before the first claim, so a message that comes right
  // after it finds its receiver.
  server_.SetHandler([this](const BusMessage& msg) { return OnBusMessage(msg); });
  pump_ = std::make_unique<BusPump>(server_);
  TryClaim();
}

TMsgRcvFrm::~TMsgRcvFrm() {
  // The pump was built on server_ and goes before the endpoint is given up.
  pump_.reset();
  server_.Release();
}

void TMsgRcvFrm::TryClaim() {
  if (server_.listening()) return;
  // The pump was made while the server had no endpoint, so it is synced after a successful claim.
  if (server_.Claim(BusFolder(), kPluginReceiverClass) == BusServer::ClaimResult::Claimed) pump_->Sync();
}

int64_t TMsgRcvFrm::OnBusMessage(const BusMessage& msg) {
  if (msg.name == kMsgTrackBarPerc) {
    // Held to the range of the panel's bar: 1200 is stored as 1000, -5 as 0.
    playPosition_ = static_cast<int>(std::clamp<int64_t>(msg.wParam, 0, 1000));
  } else if (msg.name == kMsgShowBadFileBitmap) {
    QApplication::beep();
    show();
    raise();
  }
  return 0;
}

void TMsgRcvFrm::Timer1Timer() {
  // The bar falls back to the start once the main program has ended.
  if (!BusEndpointAlive(BusFolder(), kMainWindowClass)) playPosition_ = 0;
  TryClaim();
}

void TMsgRcvFrm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  timer2_.start();
  for (QWidget* w : {static_cast<QWidget*>(label2_), static_cast<QWidget*>(label1_),
                     static_cast<QWidget*>(button1_)}) {
    // Centres each control and keeps its height: the 75 wide button in the 311 wide window goes to
    // x = (311 - 75) / 2 = 118.
    w->move((width() - w->width()) / 2, w->y());
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - rect().center());
  }
}

}  // namespace tw::plugin
