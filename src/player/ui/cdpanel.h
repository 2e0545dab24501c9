/*
 * Declares a label that can flash and shorten its text, and the panel that is built from such
 * labels and a few plain ones. The panel creates its labels once and afterwards changes only their
 * text, place and visibility. Two timers work on the status word: pollTimer_ refreshes it from the
 * attached player, and blockTimer_ suspends that refresh while a message is shown.
 */
#pragma once
// The black display panel of the player: category, artist and title of the tune, the player's status
// word, the program line or a program message, and the elapsed and total time.
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <string>

#include "player/panelstate.h"

namespace tw {

class TMyMidi;

// A label that flashes between two colours for a while when its text changes.
class TFlashLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TFlashLabel(QWidget* parent = nullptr);

  int Duration = 3500;
  QColor OnColor = QColor(0, 255, 0);
  QColor OffColor = QColor(0, 0, 0);
  bool CanFlash = false;
  int Interval() const { return timer_.interval(); }
  // Zero selects the default of 350 ms, as a QTimer with interval 0 would fire on each pass of the
  // event loop.
  void SetInterval(int ms) { timer_.setInterval(ms == 0 ? 350 : ms); }
  // A label without AutoSize fits its text into the width given to FitWidth.
  bool AutoSize = true;

  void SetText(const std::string& text);
  void StartFlash();
  void StopFlash();
  void FitWidth(int width);
  // The text as it was set; Caption gives what is on screen, which may be shortened when AutoSize
  // is off.
  const std::string& FullText() const { return fullText_; }
  std::string Caption() const { return text().toStdString(); }
  QColor FontColor() const { return palette().color(QPalette::WindowText); }
  bool Flashing() const { return timer_.isActive(); }

 private:
  void FlashTick();
  void SetFontColor(const QColor& color);

  QTimer timer_;
  FlashCycle cycle_;
  // The last width given to FitWidth, used again when SetText brings a new text.
  int fitWidth_ = 0;
  std::string fullText_;
};

class TCDPanelP : public QFrame {
  Q_OBJECT

 public:
  explicit TCDPanelP(QWidget* parent = nullptr);

  void SetInfo(const std::string& category, const std::string& artist, const std::string& title,
               const std::string& programMessage, int n, int m, int elapsedSec, int lengthSec);
  void ShowMessage(const std::string& text);
  void AttachPlayer(TMyMidi* player);
  void EnableFlash();
  void Relayout();
  void PollStatus();
  void EndMessageBlock();
  bool MessageBlocked() const { return blockTimer_.isActive(); }
  // QTimer gives -1 when no block is running.
  int MessageBlockRemainingMs() const { return blockTimer_.remainingTime(); }

  TFlashLabel* CategoryValue() const { return categoryValue_; }
  TFlashLabel* ArtistValue() const { return artistValue_; }
  TFlashLabel* TitleValue() const { return titleValue_; }
  TFlashLabel* StatusWord() const { return status_; }
  TFlashLabel* TitleNumber() const { return n_; }
  TFlashLabel* TitleCount() const { return m_; }
  TFlashLabel* ProgramMessage() const { return message_; }
  TFlashLabel* Elapsed() const { return elapsed_; }
  TFlashLabel* Total() const { return total_; }
  QLabel* ProgramLineStart() const { return lineStart_; }
  QLabel* ProgramLineMiddle() const { return lineMiddle_; }
  QLabel* ProgramLineEnd() const { return lineEnd_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* MakeLabel(const char* text, const QColor& color, const char* face);
  TFlashLabel* MakeFlashLabel(const QColor& color, const QColor& on, const QColor& off, int duration,
                              bool autoSize = true);

  // The labels are children of the panel, so Qt deletes them with it.
  QLabel* categoryCaption_;
  QLabel* artistCaption_;
  QLabel* titleCaption_;
  QLabel* lineStart_;
  QLabel* lineMiddle_;
  QLabel* lineEnd_;
  TFlashLabel* categoryValue_;
  TFlashLabel* artistValue_;
  TFlashLabel* titleValue_;
  TFlashLabel* status_;
  TFlashLabel* n_;
  TFlashLabel* m_;
  TFlashLabel* message_;
  TFlashLabel* elapsed_;
  TFlashLabel* total_;
  // Not owned; it must stay valid while pollTimer_ runs.
  TMyMidi* player_ = nullptr;
  // Null until the first AttachPlayer.
  QTimer* pollTimer_ = nullptr;
  QTimer blockTimer_;
};

}  // namespace tw
