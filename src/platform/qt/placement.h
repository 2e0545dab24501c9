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

// Centres window over another window (over null: on the screen) when it is shown, after its layout
// and its own show handling have given it its final size: a window placed before that is centred on
// a size it no longer has. Once the window manager has framed it, the frame is read back and moved
// where it belongs, and again when the other window is still being placed and then moves. everyShow
// false places it at its first showing only (a window that is hidden and shown again stays where the
// user left it).
void CenterWhenShown(QWidget* window, const QWidget* over, bool everyShow = true);

// For a window placed by its client area (a saved place): once the window manager has framed it and it
// shows on the screen, however long that takes, its frame is moved inside the screen's available area,
// or centred on it (centre). Only the window manager knows the frame's size, and only once it has
// framed the window. The window is placed once: a move the user makes later stays.
void PlaceFrameWhenFramed(QWidget* window, bool centre);

}  // namespace tw
