#pragma once
// The panel a page shows for an embedded MIDI file: the logo, a position bar that follows the main
// program's playing and seeks when dragged, and buttons that bring the main program to the front and
// open its sound control. It plays nothing itself: it talks to the main window over the bus, and
// posts, so a busy main program never holds up the page.
#include <QSlider>
#include <QTimer>

#include "plugin/arrange.h"
#include "plugin/ui/formplugin.h"

class QFrame;
class QLabel;
class QToolButton;

namespace tw::plugin {

// A slider that reports every press and release on it (not only on its handle) and shows the played
// part, 0 to the selection end, under its groove.
class TMyTrackBar : public QSlider {
  Q_OBJECT
 public:
  explicit TMyTrackBar(QWidget* parent);
  int selEnd() const { return selEnd_; }
  void setSelEnd(int value);

 signals:
  void mouseDown();
  void mouseUp();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int selEnd_ = 0;
};

class TPluginTestForm : public TPluginForm {
  Q_OBJECT
 public:
  explicit TPluginTestForm(TPlugin* plugin);
  ~TPluginTestForm() override;

  void ArrangeControls();
  bool dragging() const { return dragging_; }
  QFrame* panel1() const { return panel1_; }
  QFrame* panel2() const { return panel2_; }
  TMyTrackBar* trackBar() const { return trackBar1_; }
  QToolButton* bringToFrontButton() const { return bitBtn1_; }
  QToolButton* mixerButton() const { return bitBtn2_; }

  static TPluginForm* Create(TPlugin* plugin);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void Timer1Timer();
  void Timer2Timer();
  void PostToMain(const char* name, int64_t wParam);

  QFrame* panel1_;
  QFrame* panel2_;
  QLabel* image1_;
  TMyTrackBar* trackBar1_;
  QToolButton* bitBtn1_;
  QToolButton* bitBtn2_;
  QTimer timer1_;
  QTimer timer2_;
  bool dragging_ = false;
};

// The logo, drawn at its design size of 370 by 90.
QPixmap DrawLogo();

// Registers the page panel for every type the browser sends (at library load).
void RegisterPagePanel();

}  // namespace tw::plugin
