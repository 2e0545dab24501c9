/*
 * Showing the dialog starts a one-shot timer, whose handler runs all the steps, keeps their report
 * for the caller and closes the window.
 */
#include "unwinder/unwinderform.h"

#include <QApplication>

#include "platform/appdir.h"

namespace tw {

TForm1::TForm1(Registry& reg) : reg_(reg) {
  setObjectName(QStringLiteral("Form1"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  setWindowTitle(QStringLiteral("Tunewright uninstall assistant"));
  setFixedSize(272, 89);
  timer1_.setSingleShot(true);
  // RunAllSteps blocks the event loop, so this pause gives the window a chance to be painted
  // first.
  timer1_.setInterval(100);
  connect(&timer1_, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  timer1_.start();
}

void TForm1::Timer1Timer() {
  timer1_.stop();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  report_ = RunAllSteps(reg_, ResolveAppDir());
  QApplication::restoreOverrideCursor();
  close();
}

}  // namespace tw
