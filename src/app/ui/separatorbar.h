#pragma once
// The draggable separator between the album side and the category side of the library area. While
// the button is down nothing moves: a 4-pixel line, a child of the library area above both sides,
// follows the mouse within 140 pixels of the edges. The release moves the division.
#include <QWidget>
#include <functional>

#include "app/layout.h"

namespace tw {

class TSeparator : public QWidget {
  Q_OBJECT
 public:
  // dbPanel: the library area, parent of the separator, of both sides and of the line.
  TSeparator(QWidget* dbPanel, QWidget* albPanel, QWidget* catPanel);

  // Told the album side's new width after a drag (the lasting "AlbPanelWidth").
  std::function<void(int albWidth)> albWidthChanged;

  QWidget* line() const { return line_; }
  bool dragging() const { return drag_.dragging(); }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void ShowLine();

  QWidget* dbPanel_;
  QWidget* albPanel_;
  QWidget* catPanel_;
  QWidget* line_;
  SeparatorDrag drag_;
};

}  // namespace tw
