/*
 * Shows a tune and the player's state as text on black, with labels placed by hand instead of by a
 * layout. New text goes through TFlashLabel::SetText, which may start a flash. Relayout then
 * places the right-hand labels and gives the left-hand values the room that is left. The status
 * word has two sources: PollStatus on a repeating timer, and ShowMessage, which starts blockTimer_
 * so that the poll leaves the word alone until it runs out.
 */
#include "player/ui/cdpanel.h"

#include <QFontMetrics>
#include <QPalette>
#include <QResizeEvent>

#include "platform/text.h"
#include "player/mymidi.h"

namespace tw {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kSilver(192, 192, 192);
const QColor kAqua(0, 255, 255);
const QColor kGreen(0, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kGray(128, 128, 128);
const QColor kLime(0, 255, 0);

constexpr int kFlashInterval = 300;
constexpr int kMessageBlockMs = 8000;
constexpr int kPollMs = 300;
constexpr int kMargin = 10;
constexpr int kGap = 20;
constexpr int kValueLeft = 65;
constexpr int kLineHeight = 16;
constexpr int kTop = 3;

// Paints no background by itself: labels from MakeLabel do not fill theirs, so there the panel's
// own black shows through.
void SetColors(QWidget* w, const QColor& text) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Window, kBlack);
  w->setPalette(p);
  // The roles are otherwise inherited from the parent: in a tool bar that is Button, whose grey and
  // black would hide these colours.
  w->setBackgroundRole(QPalette::Window);
  w->setForegroundRole(QPalette::WindowText);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TFlashLabel::TFlashLabel(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(true);
  setFont(QFont(QStringLiteral("Arial"), 9));
  SetColors(this, kLime);
  timer_.setInterval(350);
  connect(&timer_, &QTimer::timeout, this, &TFlashLabel::FlashTick);
  setVisible(true);
}

void TFlashLabel::SetFontColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

// An unchanged text on an AutoSize label neither flashes nor resizes, so SetInfo can pass its
// values again at no cost. Without AutoSize the caption is left to FitWidth, which fits the new
// full text into the last width it was given.
void TFlashLabel::SetText(const std::string& text) {
  if (Q(text) != this->text()) {
    if (AutoSize) {
      setText(Q(text));
      adjustSize();
    }
    if (CanFlash) StartFlash();
  }
  fullText_ = text;
  if (!AutoSize) FitWidth(fitWidth_);
}

void TFlashLabel::StartFlash() {
  timer_.start();
  SetFontColor(OnColor);
  cycle_.Start(Duration, Interval());
}

// The colour is set before the end is acted on; StopFlash then puts OnColor back, so a finished
// flash does not stay on the off colour.
void TFlashLabel::FlashTick() {
  const bool goesOn = cycle_.Tick();
  SetFontColor(cycle_.ShowsOnColor() ? OnColor : OffColor);
  if (!goesOn) StopFlash();
}

void TFlashLabel::StopFlash() {
  timer_.stop();
  cycle_.Stop();
  SetFontColor(OnColor);
}

// Keeps the width for later SetText calls. A negative width, possible in a narrow panel, gives a
// widget 0 wide, while FitCaption still gets the raw value.
void TFlashLabel::FitWidth(int width) {
  if (AutoSize) return;
  fitWidth_ = width;
  resize(std::max(width, 0), sizeHint().height());
  const QFontMetrics metrics(font());
  const std::string caption =
      FitCaption(fullText_, width, [&metrics](const std::string& s) { return metrics.horizontalAdvance(Q(s)); });
  if (Q(caption) != text()) setText(Q(caption));
}

TCDPanelP::TCDPanelP(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  SetColors(this, kSilver);
  categoryCaption_ = MakeLabel("Category", kSilver, "Arial");
  artistCaption_ = MakeLabel("Artist", kSilver, "Arial");
  titleCaption_ = MakeLabel("Title", kSilver, "Arial");
  lineStart_ = MakeLabel("Title  ", kAqua, "arial");
  lineMiddle_ = MakeLabel(" of  ", kAqua, "Arial");
  lineEnd_ = MakeLabel("  in program", kAqua, "Arial");
  categoryValue_ = MakeFlashLabel(kAqua, kAqua, kGreen, 3000, false);
  artistValue_ = MakeFlashLabel(kAqua, kAqua, kGreen, 3000, false);
  titleValue_ = MakeFlashLabel(kAqua, kAqua, kGreen, 3000, false);
  status_ = MakeFlashLabel(kYellow, kYellow, kBlack, 4000);
  n_ = MakeFlashLabel(kAqua, kAqua, kBlack, 4000);
  m_ = MakeFlashLabel(kAqua, kAqua, kBlack, 4000);
  message_ = MakeFlashLabel(kAqua, kAqua, kBlack, 4000);
  elapsed_ = MakeFlashLabel(kYellow, kYellow, kYellow, 3000);
  total_ = MakeFlashLabel(kAqua, kAqua, kGray, 3000);
  blockTimer_.setSingleShot(true);
  // A coarse timer may be off by 5 percent, which would be 400 ms here.
  blockTimer_.setTimerType(Qt::PreciseTimer);
  blockTimer_.setInterval(kMessageBlockMs);
  connect(&blockTimer_, &QTimer::timeout, this, &TCDPanelP::EndMessageBlock);
  // Comes last, as SetInfo and Relayout use the labels made above. CanFlash is still false, so
  // these first texts do not flash.
  SetInfo("...", "...", "...", "No program", 0, 0, 0, 0);
}

QLabel* TCDPanelP::MakeLabel(const char* text, const QColor& color, const char* face) {
  auto* label = new QLabel(QString::fromUtf8(text), this);
  label->setFont(QFont(QString::fromUtf8(face), 9));
  SetColors(label, color);
  label->adjustSize();
  return label;
}

TFlashLabel* TCDPanelP::MakeFlashLabel(const QColor& color, const QColor& on, const QColor& off, int duration,
                                       bool autoSize) {
  auto* label = new TFlashLabel(this);
  label->AutoSize = autoSize;
  SetColors(label, color);
  label->OnColor = on;
  label->OffColor = off;
  label->Duration = duration;
  label->SetInterval(kFlashInterval);
  return label;
}

void TCDPanelP::SetInfo(const std::string& category, const std::string& artist, const std::string& title,
                        const std::string& programMessage, int n, int m, int elapsedSec, int lengthSec) {
  categoryValue_->SetText(category);
  artistValue_->SetText(artist);
  titleValue_->SetText(title);
  message_->SetText(programMessage);
  n_->SetText(std::to_string(n));
  m_->SetText(std::to_string(m));
  elapsed_->SetText(FormatSeconds(elapsedSec));
  total_->SetText(FormatSeconds(lengthSec));
  Relayout();
}

// The word is not placed here; the next Relayout, such as the one in PollStatus, puts it back
// against the right margin.
void TCDPanelP::ShowMessage(const std::string& text) {
  // A message that comes while one is shown does not lengthen the block.
  if (!blockTimer_.isActive()) blockTimer_.start();
  status_->SetText(Trim(text));
}

void TCDPanelP::EndMessageBlock() { blockTimer_.stop(); }

// Keeps a plain pointer and takes no ownership. The timer is made and connected on the first call
// only, so attaching another player does not double the polling.
void TCDPanelP::AttachPlayer(TMyMidi* player) {
  player_ = player;
  if (!pollTimer_) {
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(kPollMs);
    connect(pollTimer_, &QTimer::timeout, this, &TCDPanelP::PollStatus);
  }
  pollTimer_->start();
}

void TCDPanelP::EnableFlash() {
  for (TFlashLabel* label : {status_, n_, m_, message_}) label->CanFlash = true;
}

// The word now shown goes into PanelStatusWord too, so the answer can depend on it. A word held
// back by the message block is not stored; the first poll after the block asks afresh.
void TCDPanelP::PollStatus() {
  const std::string shown = status_->Caption();
  const std::string text = PanelStatusWord(player_, shown);
  if (text != shown && !blockTimer_.isActive()) status_->SetText(Trim(text));
  Relayout();
}

void TCDPanelP::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Relayout();
}

// The three lines start at y 3, 19 and 35. Right-hand labels are sized and moved first, because
// the FitWidth calls at the end read their x. With a panel 500 wide and both times 30 wide, total_
// lands at 460, elapsed_ at 410, and the title gets 410 - 65 - 20 = 325.
void TCDPanelP::Relayout() {
  const int w = width();
  const int second = kTop + kLineHeight;
  const int third = kTop + 2 * kLineHeight;
  int top = kTop;
  for (QLabel* caption : {categoryCaption_, artistCaption_, titleCaption_}) {
    caption->move(kMargin, top);
    top += kLineHeight;
  }
  categoryValue_->move(kValueLeft, kTop);
  artistValue_->move(kValueLeft, second);
  titleValue_->move(kValueLeft, third);
  for (QLabel* label : {static_cast<QLabel*>(status_), static_cast<QLabel*>(n_), static_cast<QLabel*>(m_),
                        static_cast<QLabel*>(message_), static_cast<QLabel*>(elapsed_), static_cast<QLabel*>(total_)}) {
    label->adjustSize();
  }
  status_->move(w - status_->width() - kMargin, kTop);
  // The program message and the "Title n of m in program" line share the second line, so an empty
  // message brings the numbers back.
  const bool programLine = message_->text().isEmpty();
  for (QLabel* label : {lineStart_, lineMiddle_, lineEnd_, static_cast<QLabel*>(n_), static_cast<QLabel*>(m_)}) {
    label->setVisible(programLine);
  }
  message_->setVisible(!programLine);
  if (!programLine) {
    message_->move(w - message_->width() - kMargin, second);
  } else {
    int x = w - kMargin;
    for (QLabel* label : {lineEnd_, static_cast<QLabel*>(m_), lineMiddle_, static_cast<QLabel*>(n_), lineStart_}) {
      x -= label->width();
      label->move(x, second);
    }
  }
  total_->move(w - total_->width() - kMargin, third);
  elapsed_->move(total_->x() - elapsed_->width() - kGap, third);
  titleValue_->FitWidth(elapsed_->x() - kValueLeft - kGap);
  artistValue_->FitWidth((programLine ? lineStart_->x() : message_->x()) - kValueLeft - kGap);
  categoryValue_->FitWidth(status_->x() - kValueLeft - kGap);
}

}  // namespace tw
