#pragma once
// Where windows open: centred on the screen or over another window, and always inside the screen's
// available area (the part the desktop's panels leave free), frame and caption included.
#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace tw {

// The top-left corner that puts the outer rectangle frame inside available: moved in from every edge
// it crosses; a rectangle larger than the area keeps its top-left corner at the area's.
QPoint KeepInside(const QRect& frame, const QRect& available);

// The frame and caption that the window manager adds around window: its own once it is shown, else
// those of another visible window of the program (the window manager gives them all the same).
QMargins FrameMarginsOf(const QWidget* window);

// Places window centred on its screen's available area (the primary screen's before it has one).
void CenterOnScreen(QWidget* window);
// Places window centred over another window, then inside the screen.
void CenterOver(QWidget* window, const QWidget* over);
// Moves window, where it stands now, inside its screen's available area.
void KeepOnScreen(QWidget* window);

}  // namespace tw
