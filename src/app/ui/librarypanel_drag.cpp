// The library panel's mouse, keyboard, drag and drop handling.
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/ui/dropbutton.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "grid/dragkeys.h"
#include "grid/tabs/albumtabs.h"
#include "store/alblist.h"

namespace tw {

namespace {

// Turns raw mouse, key and drop events into calls on the views and commands, and keeps one record
// of which drag is running. The event filter sends each event by its watched widget to the tab row
// or album list handler; a press there arms a drag, a move past the threshold starts it, and a
// release disarms it. Grid drags come through callbacks instead, but set the same activeDrag_.
// Drop targets ask SourceOf for the drag's kind and let the views build a DropContext from it, so
// the kind must stay set until the drag ends.
bool Beyond(const QPoint& from, const QPoint& to) {
  // Manhattan length adds both axes, so a move of 6 pixels right and 4 down counts as 10.
  return (to - from).manhattanLength() >= QApplication::startDragDistance();
}

}  // namespace

void TLibraryPanel::WireGrids() {
  LibraryViews& v = *views_;
  // The all-tunes grid's handlers serve every category grid (the tabs copy them).
  mainGrid_.OnClick = [this](TMyStringGrid&) { frm_.TryContextHelp(AllCatTW, false); };
  mainGrid_.OnDblClick = [&v](TMyStringGrid&) { v.PlayPopup(false); };
  mainGrid_.OnKeyPress = [&v](TMyStringGrid&, char& key) {
    if (key == '\r') v.PlayPopup(false);
  };
  // The views take in the new selection before the right button opens the play pop-up, which would
  // otherwise work from the state before the click.
  mainGrid_.OnMouseUp = [&v](TMyStringGrid&, TMouseButton button, TShiftState, int, int) {
    v.CategoriesChange();
    if (button == TMouseButton::Right) v.PlayPopup(false);
  };
  // The grid runs this drag itself, so only its kind is noted here; OnEndDrag must clear it, or a
  // later drop without a source would still be taken for this one.
  mainGrid_.OnStartDrag = [this, &v](TMyStringGrid&) {
    v.AllCatTWStartDrag();
    DragStarted(DropSource::CategoryGrid);
  };
  mainGrid_.OnEndDrag = [this](TMyStringGrid&, bool) { DragEnded(); };

  albumTabs_->OnClick = [&v](TMyStringGrid&) { v.AlbumsChange(); };
  albumTabs_->OnDblClick = [&v](TMyStringGrid&) { v.PlayPopup(true); };
  albumTabs_->OnKeyPress = [&v](TMyStringGrid&, char& key) {
    if (key == '\r') v.PlayPopup(true);
  };
  albumTabs_->OnMouseUp = [&v](TMyStringGrid&, TMouseButton button, TShiftState, int, int) {
    v.AllAlbLVMouseUp();
    if (button == TMouseButton::Right) v.PlayPopup(true);
  };
  albumTabs_->OnStartDrag = [this, &v](TMyStringGrid&) {
    v.AllAlbLVStartDrag();
    DragStarted(DropSource::AlbumGrid);
  };
  // The last argument is fixed at true because the pointer is already over an album's own grid;
  // the list has to work that out from the row under the pointer.
  albumTabs_->OnDragOver = [this, &v](TMyStringGrid&, const void* source, TDragState) {
    const DropContext c = v.Drop(SourceOf(static_cast<const QObject*>(source)));
    return AlbumSideAccepts(c, static_cast<int>(albList_->Albums().size()), true);
  };
}

void TLibraryPanel::WireViews() {
  LibraryViews& v = *views_;
  v.startupDone = [this] { return frm_.core().startupDone; };
  v.shuttingDown = [this] { return frm_.core().shuttingDown; };
  v.showPlayPopup = [this] {
    if (showPlayPopup) showPlayPopup();
  };
  connect(Categories, &QTabWidget::currentChanged, this, [&v] { v.CategoriesChange(); });
  connect(Albums, &QTabWidget::currentChanged, this, [&v] { v.AlbumsChange(); });
  // Every change of the box, by mouse or keyboard, switches the form of the list.
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { AlbumListViewMode(); });
  connect(AllAlbLV, &QTreeWidget::itemDoubleClicked, this, [this] { albumTabs_->ShowSelectedAlbumTab(); });

  // Both tests must pass: the payload is of the library's own format, and the views' state at this
  // moment allows the drop.
  const auto accepts = [this](const QDropEvent& e) {
    return TAlbumTabs::IsOwnDragData(e.mimeData()) && EditOrDeleteAccepts(views_->Drop(SourceOf(e.source())));
  };
  EditCat->accepts = accepts;
  TrashCat->accepts = accepts;
  // The command runs once the drag is over: it may open dialogs and boxes.
  EditCat->dropped = [this](const QDropEvent& e) {
    // The context is taken now and copied into the timer's lambda, because the event is gone and
    // activeDrag_ may be back to Other when the command runs.
    const DropContext atDrop = views_->Drop(SourceOf(e.source()));
    QTimer::singleShot(0, this, [this, atDrop] { commands_->DropOnEdit(atDrop); });
  };
  TrashCat->dropped = [this](const QDropEvent& e) {
    const DropContext atDrop = views_->Drop(SourceOf(e.source()));
    QTimer::singleShot(0, this, [this, atDrop] { commands_->DropOnDelete(atDrop); });
  };
  // Opening a menu with the mouse or a shortcut takes the selection as it is now.
  frm_.menuBar()->installEventFilter(this);
}

DropSource TLibraryPanel::SourceOf(const QObject* eventSource) const {
  // Without a source (a drag run by a test, or one still starting) the drag this panel began counts.
  if (eventSource == nullptr) return activeDrag_;
  // The source may be an inner widget, such as a viewport, so the search climbs through the
  // parents and the nearest one with the property decides. A drag from a widget with no marked
  // ancestor ends as Other.
  for (const QObject* o = eventSource; o != nullptr; o = o->parent()) {
    const QVariant kind = o->property(kSourceProperty);
    if (kind.isValid()) return static_cast<DropSource>(kind.toInt());
  }
  return DropSource::Other;
}

// DragKeys must be filled first, so callers run the matching StartDrag method of the views before
// this. The keys are encoded once here, and later changes to DragKeys don't reach the payload.
void TLibraryPanel::RunDrag(QWidget* source, DropSource kind) {
  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromLatin1(kTuneKeysMimeType.data(), static_cast<int>(kTuneKeysMimeType.size())),
                QByteArray::fromStdString(EncodeDragKeys(views_->DragKeys)));
  DragStarted(kind);
  if (dragRunner_) {
    // The runner only borrows the payload, which is freed when this function returns.
    dragRunner_(data.get(), source);
  } else {
    auto* drag = new QDrag(source);  // Qt frees it when the drag ends
    // From here the QDrag owns the payload, hence the release.
    drag->setMimeData(data.release());
    // This blocks until the drop or cancel, so the kind set above holds for every event of the
    // drag and is cleared straight after.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  }
  DragEnded();
}

// Returning true keeps the event from the tab bar; returning false lets the bar handle it as
// usual, which is how a left press still selects a tab.
bool TLibraryPanel::TabRowEvent(QTabWidget* pages, QEvent* e) {
  const bool categories = pages == Categories;
  QTabBar* bar = pages->tabBar();
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  auto* me = static_cast<QMouseEvent*>(e);
  switch (type) {
    case QEvent::MouseButtonPress: {
      // A press used up by context help must neither select a tab nor arm a drag.
      if (categories && frm_.TryContextHelp(Categories, false)) return true;
      const int tab = bar->tabAt(me->position().toPoint());
      if (me->button() == Qt::RightButton) {
        if (!categories) views_->AlbumsMouseDown(false);
        (categories ? NewCatPopUp : AlbPopUp)->popup(me->globalPosition().toPoint());
        return true;
      }
      if (me->button() != Qt::LeftButton) return false;
      if (categories) {
        views_->CategoriesMouseDown();
      } else {
        // Tab 0 is the list of all albums, so only a higher index counts as a press on an album;
        // tabAt gives -1 beside the tabs, which fails the test too.
        views_->AlbumsMouseDown(tab > 0);
      }
      // Only a category tab row or an album's tab starts a drag, once the mouse has moved.
      pressed_ = tab >= 0 && (categories || tab > 0);
      pressPos_ = me->position().toPoint();
      return false;
    }
    case QEvent::MouseMove:
      if (!pressed_ || !(me->buttons() & Qt::LeftButton) || !Beyond(pressPos_, me->position().toPoint()))
        return false;
      // Disarmed before the drag starts, since the drag runs its own event loop and a further move
      // could otherwise start a second one.
      pressed_ = false;
      if (categories) {
        views_->CategoriesStartDrag();
        RunDrag(bar, DropSource::CategoriesTabs);
      } else if (pages->currentIndex() > 0) {
        views_->AlbumsStartDrag();
        RunDrag(bar, DropSource::AlbumsTabs);
      }
      return true;
    case QEvent::MouseButtonRelease:
      pressed_ = false;
      if (categories && me->button() == Qt::LeftButton) views_->CategoriesMouseUp();
      return false;
    default:
      return false;
  }
}

bool TLibraryPanel::AlbumListEvent(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  // Keys arrive at the list itself, while mouse and drag events arrive at its viewport; that is
  // why both are watched and told apart here.
  if (watched == AllAlbLV) {
    if (type != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    albumTabs_->ShowSelectedAlbumTab();
    return true;
  }
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
    // Category titles onto an album's item only; the album tabs take the drop itself.
    auto* de = static_cast<QDropEvent*>(e);
    // The enter is judged as if over an album: a drag that comes in over empty space must still get
    // the moves that bring it onto a row.
    const bool overAlbum = type == QEvent::DragEnter ? AllAlbLV->topLevelItemCount() > 0
                                                     : AllAlbLV->itemAt(de->position().toPoint()) != nullptr;
    const DropContext c = views_->Drop(SourceOf(de->source()));
    // False passes an acceptable drag on to the next handler; a refused one is ignored and stopped
    // here so that no later handler can accept it.
    if (AlbumSideAccepts(c, static_cast<int>(albList_->Albums().size()), overAlbum)) return false;
    de->ignore();
    return true;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  auto* me = static_cast<QMouseEvent*>(e);
  switch (type) {
    case QEvent::MouseButtonPress:
      views_->AllAlbLVMouseDown();
      // A press on empty space below the rows leaves the drag unarmed.
      pressed_ = me->button() == Qt::LeftButton && AllAlbLV->itemAt(me->position().toPoint()) != nullptr;
      pressPos_ = me->position().toPoint();
      return false;
    case QEvent::MouseMove:
      if (!pressed_ || !(me->buttons() & Qt::LeftButton) || !Beyond(pressPos_, me->position().toPoint()))
        return false;
      pressed_ = false;
      views_->AllAlbLVStartDrag();
      RunDrag(AllAlbLV, DropSource::AlbumList);
      return true;
    case QEvent::MouseButtonRelease:
      pressed_ = false;
      views_->AllAlbLVMouseUp();
      if (me->button() == Qt::RightButton) {
        AlbPopUp->popup(me->globalPosition().toPoint());
      } else if (me->button() == Qt::LeftButton) {
        QTimer::singleShot(0, this, [this] { views_->AlbumsChange(); });  // once the list has its selection
      }
      return false;
    default:
      return false;
  }
}

bool TLibraryPanel::eventFilter(QObject* watched, QEvent* e) {
  // While the widgets are being destroyed they still send events, and the views must not be called
  // for those.
  if (tearingDown_) return false;
  if (Albums != nullptr && watched == Albums->tabBar()) return TabRowEvent(Albums, e);
  if (Categories != nullptr && watched == Categories->tabBar()) return TabRowEvent(Categories, e);
  if (AllAlbLV != nullptr && (watched == AllAlbLV || watched == AllAlbLV->viewport()))
    return AlbumListEvent(watched, e);
  // The refresh comes before the menu opens, and the event then goes on so that the menu bar still
  // acts on it.
  if (watched == frm_.menuBar() && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Shortcut))
    views_->RefreshActiveSide();
  return QWidget::eventFilter(watched, e);
}

}  // namespace tw
