// Placement on a desktop with a window manager: a box asked for over a window that the window
// manager has not framed and placed yet ends centred over that window's final place, however long
// the window manager takes; a box the user has moved meanwhile stays where the user put it.
#include <QDialog>
#include <QTimer>

#include "desktop_qtest.h"
#include "platform/qt/placement.h"
#include "platform/qt/qtmessagebox.h"

using namespace tw::testing;

class PlacementDesktopTest : public QObject {
  Q_OBJECT

  // A window placed as the main window is on a first run: its client area at the screen's top left,
  // its frame centred on the screen once the window manager has framed it.
  struct Owner {
    QWidget widget;
    Owner() {
      widget.setWindowTitle(QStringLiteral("Box owner"));
      widget.setGeometry(0, 0, 600, 400);
      tw::PlaceFrameWhenFramed(&widget, true);
    }
  };

  // A question over owner; then runs once the box is up, and the box is answered No after it.
  static void Ask(Owner& owner, const std::function<void()>& then) {
    tw::QtMessageBox box(&owner.widget, {}, nullptr);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&poll, then] {
      if (!qobject_cast<QDialog*>(QApplication::activeModalWidget())) return;
      poll.stop();
      then();
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(tw::mrNo);
    });
    poll.start();
    box.ShowMessageDlg("Scan now?", tw::MsgDlgType::Confirmation, tw::kButtonsYesNo, 0);
  }

  static VirtualDisplay::Frame OwnerWhenCentred() {
    const VirtualDisplay::Frame screen{0, 0, 1024, 768, "root"};
    return FrameWhen("^Box owner$", [&screen](const VirtualDisplay::Frame& f) { return Centred(f, screen); });
  }

 private slots:
  // The window is shown once the box is up: the window manager frames it, and it is placed, only
  // after the box has been placed over where it stood.
  void aBoxFollowsItsWindowToThePlaceItIsGivenWhenFramed() {
    if (!Desktop()->hasWindowManager()) QSKIP("Xvfb and openbox are needed (scripts/lib.sh)");
    Owner owner;
    VirtualDisplay::Frame main, box;
    Ask(owner, [&] {
      const VirtualDisplay::Frame hidden{0, 0, 600, 400, "owner"};
      FrameWhen("^Confirmation$", [&hidden](const VirtualDisplay::Frame& f) { return Centred(f, hidden); });
      owner.widget.show();
      main = OwnerWhenCentred();
      box = FrameWhen("^Confirmation$", [&main](const VirtualDisplay::Frame& f) { return Centred(f, main); });
    });
    QVERIFY2(Centred(main, {0, 0, 1024, 768, "root"}), qPrintable(Describe(main)));
    QVERIFY2(Centred(box, main), qPrintable(Describe(box) + QStringLiteral(" over ") + Describe(main)));
  }

  void aBoxTheUserMovedStaysWhereTheUserPutIt() {
    if (!Desktop()->hasWindowManager()) QSKIP("Xvfb and openbox are needed (scripts/lib.sh)");
    Owner owner;  // shown only once the box is up and the user has moved it
    VirtualDisplay::Frame shown, moved, after;
    Ask(owner, [&] {
      // Placed over the window where it stands before it is shown, then moved by the user.
      const VirtualDisplay::Frame hidden{0, 0, 600, 400, "owner"};
      shown = FrameWhen("^Confirmation$",
                        [&hidden](const VirtualDisplay::Frame& f) { return Centred(f, hidden); });
      // A window manager that is still settling the box may pass a move over: asked again.
      for (int attempt = 0; attempt < 5 && (moved.id.empty() || moved.x == shown.x); ++attempt) {
        Desktop()->Tool("windowmove " + shown.id + " 700 20");
        moved = FrameWhen(
            "^Confirmation$", [&shown](const VirtualDisplay::Frame& f) { return f.x != shown.x; }, 3000);
      }
      owner.widget.show();
      OwnerWhenCentred();
      // Still where it was put once the window it stood over has been placed.
      int same = 0;
      FrameWhen("^Confirmation$", [&](const VirtualDisplay::Frame& f) {
        same = f.x == after.x && f.y == after.y ? same + 1 : 0;
        after = f;
        return same >= 5;
      });
    });
    QVERIFY2(!moved.id.empty() && moved.x != shown.x,
             qPrintable(QStringLiteral("not moved: ") + Describe(moved)));
    QVERIFY2(after.x == moved.x && after.y == moved.y,
             qPrintable(Describe(after) + QStringLiteral(", moved to ") + Describe(moved)));
  }
};

TW_DESKTOP_QTEST_MAIN(PlacementDesktopTest)
#include "placement_desktop_wtest.moc"
