/*
 * Shows the albums of a list as tab pages and as items of a tree, and carries the user's drags and
 * commands back to the list. The list holds the truth: it is given this object as its view, and
 * the methods that report added, changed or removed albums and tracks bring pages, grids and items
 * into line with it. Throughout, grid row r stands for track r - 1, since data rows start at 1.
 * Drag events pass through eventFilter, which notes the payload that the handlers set in WireGrid
 * then read. A grid's own row moves go the other way, through TakeOrderFromGrid.
 */
#include "grid/tabs/albumtabs.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "grid/dragkeys.h"
#include "grid/ui/gridmime.h"

namespace tw {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
QString MimeType() {
  return QString::fromLatin1(kTuneKeysMimeType.data(), static_cast<int>(kTuneKeysMimeType.size()));
}

}  // namespace

// What belongs to one album. The Tab owns the grid; the tree owns the item, and the page is held
// by a guarded pointer because the tab widget can destroy it first. gridWidget stays null until
// EnsureGridWidget makes it.
struct TAlbumTabs::Tab {
  int32_t key = 0;
  QPointer<QWidget> page;
  QLabel* panel = nullptr;
  QWidget* gridWidget = nullptr;
  QTreeWidgetItem* item = nullptr;
  std::unique_ptr<TMyStringGrid> grid;
};

TAlbumTabs::TAlbumTabs(QTabWidget* pages, QTreeWidget* listView, TAlbList& list, GridWidgetFactory factory,
                       QObject* parent)
    : QObject(parent), pages_(pages), listView_(listView), list_(list), factory_(std::move(factory)) {
  listView_->setAcceptDrops(true);
  listView_->viewport()->setAcceptDrops(true);
  // Qt delivers an item view's drag events to its viewport, so the filter has to sit there and not
  // on the view.
  listView_->viewport()->installEventFilter(this);
  list_.SetView(this);
  if (pages_) {
    // Showing an album's page for the first time is what creates its grid window; pages of other
    // kinds have no Tab and are passed over.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int) {
      if (Tab* tab = ActiveTab()) EnsureGridWidget(*tab);
    });
  }
}

TAlbumTabs::~TAlbumTabs() {
  // Detached first, so that the list cannot call into a view that is being taken down.
  list_.SetView(nullptr);
  // The pages go while the grids still live, because each grid window was made on a grid that its
  // Tab owns. A page that is already gone reads as null, and deleting null does nothing.
  for (auto& tab : tabs_) delete tab->page.data();
}

// Gives null for an unknown key. The Tab stays at its address while other tabs come and go, but
// the pointer dies with AlbumDeleted for that key.
TAlbumTabs::Tab* TAlbumTabs::Find(int32_t key) const {
  for (const auto& tab : tabs_) {
    if (tab->key == key) return tab.get();
  }
  return nullptr;
}

// Makes the window once and returns the same one afterwards. Without a factory or a page the
// result is null, and the grid still works as a plain holder of rows.
QWidget* TAlbumTabs::EnsureGridWidget(Tab& tab) const {
  if (tab.gridWidget || !factory_ || !tab.page) return tab.gridWidget;
  tab.gridWidget = factory_(*tab.grid, tab.page);
  if (tab.gridWidget) {
    // A status-bar hint only, no tool tip.
    tab.gridWidget->setToolTip(QString());
    tab.gridWidget->setStatusTip(QStringLiteral("Right mouse click for pop-up menu"));
    if (auto* layout = qobject_cast<QVBoxLayout*>(tab.page->layout())) layout->addWidget(tab.gridWidget, 1);
    // The filter must also see drags over the new window, or the grid's drop handlers would find
    // no payload.
    const_cast<TAlbumTabs*>(this)->WatchDrags(tab.gridWidget);
    tab.grid->FitAllColumns();  // measured again with the window's font
  }
  return tab.gridWidget;
}

// Null means that the page in front belongs to no album, which State reports as being on all
// albums.
TAlbumTabs::Tab* TAlbumTabs::ActiveTab() const {
  const QWidget* page = pages_ ? pages_->currentWidget() : nullptr;
  for (const auto& tab : tabs_) {
    if (tab->page == page) return tab.get();
  }
  return nullptr;
}

// The handlers capture the album's key and not its Tab, so each call looks up the album as it is
// by then.
void TAlbumTabs::WireGrid(TMyStringGrid& grid, int32_t key) {
  // Forwarders, so that handlers set after the tab was built reach it too.
  grid.OnClick = [this](TMyStringGrid& g) {
    if (OnClick) OnClick(g);
  };
  grid.OnDblClick = [this](TMyStringGrid& g) {
    if (OnDblClick) OnDblClick(g);
  };
  grid.OnStartDrag = [this](TMyStringGrid& g) {
    if (OnStartDrag) OnStartDrag(g);
  };
  grid.OnMouseUp = [this](TMyStringGrid& g, TMouseButton b, TShiftState s, int c, int r) {
    if (OnMouseUp) OnMouseUp(g, b, s, c, r);
  };
  grid.OnKeyPress = [this](TMyStringGrid& g, char& k) {
    if (OnKeyPress) OnKeyPress(g, k);
  };
  grid.OnDragOver = [this](TMyStringGrid& g, const void* source, TDragState state) {
    // A foreign payload is refused before the outer handler is asked; without an outer handler our
    // own is accepted.
    if (!IsOwnDragData(dragData_)) return false;
    return OnDragOver ? OnDragOver(g, source, state) : true;
  };
  // Tunes from elsewhere go before the row under the drop; below the last row they go last.
  grid.OnDragDrop = [this, key](TMyStringGrid& g, const void*) {
    // DropRow counts from 1 and tracks from 0: a drop on row 3 goes before track 2. A DropRow of 0
    // or less goes to the front.
    const size_t before = g.DropRow > 0 ? static_cast<size_t>(g.DropRow) - 1 : 0;
    if (dragData_) DropTunes(key, dragData_, before);
  };
  // The grid moves its own rows when they are dropped on it; the album follows once the drag ends.
  grid.OnEndDrag = [this, key](TMyStringGrid&, bool dropped) {
    if (dropped) TakeOrderFromGrid(key);
  };
}

// Reaches the children that exist now, at any depth; a child added later would go unwatched.
void TAlbumTabs::WatchDrags(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

void TAlbumTabs::AlbumAdded(int32_t key) {
  const TAlbum* album = list_.AlbumOfKey(key);
  if (album == nullptr || !pages_ || !listView_) return;
  auto tab = std::make_unique<Tab>();
  tab->key = key;
  tab->item = new QTreeWidgetItem(listView_, QStringList{Q(album->Rec.Name)});
  // The key in the user role is the only link from an item back to its album; State, AlbumAt and
  // the drop on the tree read it.
  tab->item->setData(0, Qt::UserRole, key);
  tab->grid = std::make_unique<TMyStringGrid>();
  TMyStringGrid& grid = *tab->grid;
  // Rows must stand in track order, since the list addresses them by track index. Sorting by
  // column would break that, while a drag is reported back to the list.
  grid.Sortable = false;
  grid.ReorderByDrag = true;
  grid.SetColumnTitles({"Artist", "Title", "Duration"});
  grid.SetColumnCentered(2, true);
  // One header row and one blank data row, the least that FillGrid goes down to as well.
  grid.SetRowCount(2);
  WireGrid(grid, key);

  tab->page = MakeStatisticsPage(QString::fromLatin1(kInitialAlbumPanelText), tab->panel);
  // The grid's window is made when its tab is first shown: a library of hundreds of albums opens
  // without hundreds of windows nobody looks at. The grid itself holds the tracks from the start.
  pages_->addTab(tab->page, Q(AlbumTabCaption(album->Rec.Name)));
  tabs_.push_back(std::move(tab));
}

void TAlbumTabs::AlbumRenamed(int32_t key) {
  const TAlbum* album = list_.AlbumOfKey(key);
  Tab* tab = Find(key);
  if (album == nullptr || tab == nullptr) return;
  if (pages_) pages_->setTabText(pages_->indexOf(tab->page), Q(RenamedAlbumTabCaption(album->Rec.Name)));
  tab->item->setText(0, Q(album->Rec.Name));
}

// The item leaves the tree and the page leaves the tab widget as they are deleted. The Tab is
// erased last because its grid has to outlive the window on the page.
void TAlbumTabs::AlbumDeleted(int32_t key) {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [key](const auto& t) { return t->key == key; });
  if (it == tabs_.end()) return;
  delete (*it)->item;
  delete (*it)->page.data();
  tabs_.erase(it);
  if (pages_) {
    pages_->setCurrentIndex(0);
    pages_->update();
  }
}

// Rebuilds all rows from the album inside one update bracket, then fits the columns once at the
// end. If the album is gone, the grid is left with its blank row.
void TAlbumTabs::FillGrid(Tab& tab) {
  TMyStringGrid& grid = *tab.grid;
  grid.BeginRowsUpdate();
  while (grid.RowCount() > 2) grid.DeleteGridRow(grid.RowCount() - 1);
  grid.DeleteGridRow(1);  // the only data row is blanked
  if (const TAlbum* album = list_.AlbumOfKey(tab.key)) {
    for (const auto& t : album->Tracks) grid.AppendAlbumRow(t);
  }
  grid.EndRowsUpdate();
  grid.FitAllColumns();
}

void TAlbumTabs::TracksReset(int32_t key) {
  Tab* tab = Find(key);
  // While TakeOrderFromGrid runs, the rows already stand in the new order, so a rebuild would be
  // wasted.
  if (tab && !takingOrder_) FillGrid(*tab);
}

// The list must hold the new tracks by the time of this call, as they are copied out of it. With
// at 2 and count 3 the album needs at least 5 tracks, and the rows go in before row 3.
void TAlbumTabs::TracksInserted(int32_t key, size_t at, size_t count, bool select) {
  Tab* tab = Find(key);
  const TAlbum* album = list_.AlbumOfKey(key);
  if (tab == nullptr || album == nullptr || at + count > album->Tracks.size()) return;
  const std::vector<TTuneRec> recs(album->Tracks.begin() + static_cast<std::ptrdiff_t>(at),
                                   album->Tracks.begin() + static_cast<std::ptrdiff_t>(at + count));
  tab->grid->InsertATRecsBeforeRow(recs, static_cast<int>(at) + 1, select);
}

void TAlbumTabs::TracksRemoved(int32_t key, const std::vector<size_t>& rowsAscending) {
  Tab* tab = Find(key);
  if (tab == nullptr) return;
  TMyStringGrid& grid = *tab->grid;
  grid.BeginRowsUpdate();
  // From the last to the first, so that the rows still to go keep their numbers. For tracks 1 and
  // 3 row 4 goes, then row 2; the other way round, row 4 would by then hold track 4.
  for (auto it = rowsAscending.rbegin(); it != rowsAscending.rend(); ++it)
    grid.DeleteGridRow(static_cast<int>(*it) + 1);
  grid.EndRowsUpdate();
}

void TAlbumTabs::TracksRefilled(int32_t key, const std::vector<size_t>& rows) {
  Tab* tab = Find(key);
  const TAlbum* album = list_.AlbumOfKey(key);
  if (tab == nullptr || album == nullptr) return;
  TMyStringGrid& grid = *tab->grid;
  for (const size_t r : rows) {
    if (r >= album->Tracks.size()) continue;
    const int row = static_cast<int>(r) + 1;
    const bool selected = grid.IsRowSelected(row);  // a refill (a measured duration) keeps the selection
    grid.FillAlbumRow(album->Tracks[r], row);
    if (selected) grid.SetRowSelected(row, true);
  }
}

void TAlbumTabs::TotalsChanged(int32_t key) {
  Tab* tab = Find(key);
  if (tab == nullptr) return;
  tab->panel->setText(Q(list_.PanelText(key, QLocale().groupSeparator().toStdString())));
  tab->item->setText(1, Q(list_.ItemTitlesText(key)));
  tab->item->setText(2, Q(list_.ItemDurationText(key)));
  if (listView_) listView_->viewport()->update();
}

// Takes a snapshot by value, so callers may change the list while they use it. Selected rows 1 and
// 3 come out as tracks 0 and 2, and the item keys come in tree order from the top.
AlbumSideState TAlbumTabs::State() const {
  AlbumSideState state;
  const Tab* active = ActiveTab();
  state.onAllAlbums = active == nullptr;
  if (active) {
    state.activeAlbumKey = active->key;
    for (int r = 1; r < active->grid->RowCount(); ++r) {
      if (active->grid->IsRowSelected(r)) state.selectedRows.push_back(static_cast<size_t>(r) - 1);
    }
  }
  if (listView_) {
    for (int i = 0; i < listView_->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = listView_->topLevelItem(i);
      if (item->isSelected()) state.selectedItemKeys.push_back(item->data(0, Qt::UserRole).toInt());
    }
  }
  return state;
}

// Returns an index into the list's albums, not a key, or -1 for none. The position counts only
// when the sender is the tree; any other sender means the active album.
int TAlbumTabs::AlbumAt(const QObject* sender, const QPoint& pos) const {
  if (list_.Albums().empty()) return -1;
  if (listView_ && (sender == listView_ || sender == listView_->viewport())) {
    const QTreeWidgetItem* item = listView_->itemAt(pos);
    return item ? list_.IndexOfKey(item->data(0, Qt::UserRole).toInt()) : -1;
  }
  const Tab* active = ActiveTab();
  return active ? list_.IndexOfKey(active->key) : -1;
}

void TAlbumTabs::ShowSelectedAlbumTab() {
  if (!listView_ || !pages_ || listView_->topLevelItemCount() == 0) return;
  const AlbumSideState state = State();
  if (state.selectedItemKeys.empty()) return;
  // With several items selected the topmost one wins, whatever order they were clicked in.
  if (const Tab* tab = Find(state.selectedItemKeys.front())) pages_->setCurrentWidget(tab->page);
}

void TAlbumTabs::FocusActive() {
  Tab* active = ActiveTab();
  // The window may not exist yet, so it is made here if need be; with no album in front the focus
  // goes to the tree.
  QWidget* widget = active ? EnsureGridWidget(*active) : listView_.data();
  // A hidden window cannot take the focus; that is no error.
  if (widget && widget->isVisible()) widget->setFocus();
}

// Changes the list alone; the tab and the item are left to AlbumDeleted.
void TAlbumTabs::DeleteCurrentAlbum() {
  const int index = CurrentIndex();
  if (index >= 0) list_.DeleteAlbum(list_.Albums()[static_cast<size_t>(index)].Rec.Key);
}

void TAlbumTabs::RenameCurrentAlbum(const std::string& newName) {
  const int index = CurrentIndex();
  if (index >= 0) list_.RenameAlbum(list_.Albums()[static_cast<size_t>(index)].Rec.Key, newName);
}

void TAlbumTabs::RemoveSelectedFromCurrent() {
  const AlbumSideState state = State();
  if (!state.onAllAlbums && !state.selectedRows.empty())
    list_.RemoveTracks(state.activeAlbumKey, state.selectedRows);
}

// Checks only that the format is present. Whether the keys can be read shows in DropTunes.
bool TAlbumTabs::IsOwnDragData(const QMimeData* data) {
  return data != nullptr && data->hasFormat(MimeType());
}

// Without beforeTrack no place is named, as for a drop on a tree item; the list then decides where
// the tunes go.
DropResult TAlbumTabs::DropTunes(int32_t albumKey, const QMimeData* data, std::optional<size_t> beforeTrack) {
  std::vector<std::string> keys;
  if (!IsOwnDragData(data) || !KeysFromMimeData(data, keys)) return DropResult::Refused;
  return list_.DropTunes(albumKey, keys, beforeTrack);
}

// Works out which track each row now shows and hands the list that order. Tracks A, B, C shown as
// C, A, B give 2, 0, 1: the old index at each new place.
void TAlbumTabs::TakeOrderFromGrid(int32_t albumKey) {
  Tab* tab = Find(albumKey);
  const TAlbum* album = list_.AlbumOfKey(albumKey);
  if (tab == nullptr || album == nullptr) return;
  // Rows are matched to tracks by value; two equal tracks (a tune twice) are interchangeable.
  std::vector<size_t> order;
  std::vector<bool> used(album->Tracks.size(), false);
  for (int r = 1; r < tab->grid->RowCount(); ++r) {
    if (!tab->grid->RowObject(r)) continue;
    TTuneRec rec;
    tab->grid->RowToRecord(r, rec);
    size_t i = 0;
    while (i < used.size() && (used[i] || album->Tracks[i] != rec)) ++i;
    // A row that matches no unused track leaves the order short, which leads to the rebuild below.
    if (i == used.size()) break;
    used[i] = true;
    order.push_back(i);
  }
  // No track is used twice, so an order of full length names every track exactly once.
  if (order.size() == album->Tracks.size()) {
    takingOrder_ = true;
    list_.ReorderTracks(albumKey, order);
    takingOrder_ = false;
  } else {
    FillGrid(*tab);  // the grid lost track of the album: show the album as it is
  }
}

int TAlbumTabs::PageIndexOfKey(int32_t key) const {
  const Tab* tab = Find(key);
  return tab && pages_ ? pages_->indexOf(tab->page) : -1;
}

TMyStringGrid* TAlbumTabs::GridOfKey(int32_t key) const {
  const Tab* tab = Find(key);
  return tab ? tab->grid.get() : nullptr;
}

// Unlike the other lookups this one may create the window, even for a tab that was never shown.
QWidget* TAlbumTabs::GridWidgetOfKey(int32_t key) const {
  Tab* tab = Find(key);
  return tab ? EnsureGridWidget(*tab) : nullptr;
}

QLabel* TAlbumTabs::PanelOfKey(int32_t key) const {
  const Tab* tab = Find(key);
  return tab ? tab->panel : nullptr;
}

QTreeWidgetItem* TAlbumTabs::ItemOfKey(int32_t key) const {
  const Tab* tab = Find(key);
  return tab ? tab->item : nullptr;
}

bool TAlbumTabs::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // These three events are QDropEvent or derived from it, which the casts below rely on. DragLeave
  // is not, so it is handled apart.
  const bool drag = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
  if (listView_ && watched == listView_->viewport() && drag) {
    // Only our own tune keys, and only over an album's item. The enter takes any drag of ours,
    // wherever the pointer comes in: refused there, no move or drop would follow; each move then
    // decides by the item under the pointer.
    auto* e = static_cast<QDropEvent*>(event);
    if (type == QEvent::DragEnter && IsOwnDragData(e->mimeData())) {
      e->acceptProposedAction();
      return true;
    }
    const QTreeWidgetItem* item = listView_->itemAt(e->position().toPoint());
    if (item == nullptr || !IsOwnDragData(e->mimeData())) {
      // Returning true keeps the tree's own drag handling from seeing an event that was refused
      // here.
      e->ignore();
      return true;
    }
    if (type == QEvent::Drop) DropTunes(item->data(0, Qt::UserRole).toInt(), e->mimeData(), std::nullopt);
    e->acceptProposedAction();
    return true;
  }
  // Over an album grid: note the payload for the grid's handlers, and let the grid go on.
  if (drag) dragData_ = static_cast<QDropEvent*>(event)->mimeData();
  // The payload is not owned here. Once the drag has left, OnDragOver refuses and OnDragDrop does
  // nothing.
  if (type == QEvent::DragLeave) dragData_ = nullptr;
  return QObject::eventFilter(watched, event);
}

}  // namespace tw
