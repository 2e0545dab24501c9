#pragma once
// The play pop-up: put titles at the top or the bottom of the program, replace it, or cancel, and the
// title commands Edit, Delete, Mail and Save to disk. Without an active program and with the title
// commands hidden (the Play sub-menus) it is not shown: the titles play at once.
#include <QMenu>
#include <functional>

namespace tw {

class TPlayPopup : public QMenu {
  Q_OBJECT

 public:
  explicit TPlayPopup(QWidget* parent = nullptr);

  // The menu runs modally at the point; runMenu replaces that (tests).
  std::function<void(QMenu& menu, const QPoint& at)> runMenu;

  // The titles are taken by whichever handler the chosen entry runs.
  void ShowPlayPopup(bool progActive, const QPoint& at);
  // The same with the title commands hidden (shown again afterwards in every case).
  void ShowPlayOnlyPopup(bool progActive, const QPoint& at);
  // A title command stays hidden until the part of the program that carries it out is there.
  void SetAvailable(QAction* command, bool available);

  QAction* PlayT;
  QAction* PlayB;
  QAction* PlayR;
  QAction* Cancel1;
  QAction* Separator;
  QAction* Edit3;
  QAction* Delete5;
  QAction* Mail4;
  QAction* Savetodisk3;

 private:
  void SetTitleCommandsVisible(bool visible);
  bool titleCommandsShown_ = true;
};

}  // namespace tw
