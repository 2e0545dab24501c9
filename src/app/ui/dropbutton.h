#pragma once
// A tool button that is a drop target: it asks whether it takes the drag now over it and acts on the
// drop; a click only shows the button's help.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QToolButton>
#include <functional>

namespace tw {

class DropButton : public QToolButton {
 public:
  explicit DropButton(QWidget* parent = nullptr) : QToolButton(parent) { setAcceptDrops(true); }

  std::function<bool(const QDropEvent& e)> accepts;
  std::function<void(const QDropEvent& e)> dropped;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override { Over(e); }
  void dragMoveEvent(QDragMoveEvent* e) override { Over(e); }
  void dropEvent(QDropEvent* e) override {
    if (!(accepts && accepts(*e))) {
      e->ignore();
      return;
    }
    e->acceptProposedAction();
    if (dropped) dropped(*e);
  }

 private:
  void Over(QDropEvent* e) {
    if (accepts && accepts(*e)) {
      e->acceptProposedAction();
    } else {
      e->ignore();
    }
  }
};

}  // namespace tw
