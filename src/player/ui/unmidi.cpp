/*
 * Shows a fixed notice that closes by its button or when the user turns to another window. Only
 * the button starts the two-second period that RecentlyClosed reports; closing through loss of
 * focus does not. The flag wasActive_ links showEvent and changeEvent, so that the notice has to
 * be active once before losing focus can close it.
 */
#include "player/ui/unmidi.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tw {

namespace {

constexpr const char* kNoticeLines[] = {
    "A MIDI output port or sound device lets only one program PLAY music on it at any point in time ",
    "(of course, you can have many different players INSTALLED on your PC).  Tunewright has ",
    "detected that another MIDI player currently is playing or active.",
    "",
    "Please try one of the following option, A, B or C:",
    "",
    "A.  Choose another MIDI output port, from the 'Settings' menu command, ",
    "",
    "B.  Shut down the other MIDI player if you can find it,",
    "",
    "C.  1. Set Tunewright as the default MIDI player (under the 'File' menu command),",
    "     2. Shut down and restart your system.",
};

}  // namespace

TUnMIDIFrm::TUnMIDIFrm(QWidget* parent) : QDialog(parent) {
  // A top-level window of its own even when given a parent to live with.
  setWindowFlags(Qt::Window | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QStringLiteral("MIDI device unavailable"));
  setFixedSize(476, 204);
  memo_ = new QPlainTextEdit(this);
  memo_->setGeometry(4, 2, 471, 169);
  memo_->setReadOnly(true);
  QStringList lines;
  for (const char* line : kNoticeLines) lines << QString::fromUtf8(line);
  memo_->setPlainText(lines.join(QLatin1Char('\n')));
  close_ = new QPushButton(QStringLiteral("&Close"), this);
  close_->setGeometry(206, 176, 60, 24);
  timer2_.setSingleShot(true);
  timer2_.setInterval(2000);
  connect(&timer2_, &QTimer::timeout, this, [this] { recentlyClosed_ = false; });
  connect(close_, &QPushButton::clicked, this, &TUnMIDIFrm::CloseClicked);
}

// Each showing starts with both flags cleared. Centring moves the button to (476 - 60) / 2 = 208
// and the text to 5 / 2 = 2, rounded down.
void TUnMIDIFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  recentlyClosed_ = false;
  wasActive_ = false;
  QFont bold = close_->font();
  bold.setBold(true);
  close_->setFont(bold);
  close_->move((width() - close_->width()) / 2, close_->y());
  memo_->move((width() - memo_->width()) / 2, memo_->y());
  raise();
  activateWindow();
}

void TUnMIDIFrm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Clicking anywhere outside the notice closes it.
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    // Without this, an activation change that arrives before the window first gets the focus would
    // close it at once.
    wasActive_ = true;
  } else if (wasActive_ && isVisible()) {
    close();
  }
}

// The flag is set before close, so code that runs during the closing already sees it.
void TUnMIDIFrm::CloseClicked() {
  recentlyClosed_ = true;
  timer2_.start();
  close();
}

}  // namespace tw
