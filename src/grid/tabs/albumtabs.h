#pragma once
// The Albums page control: ALL ALBUMS first, holding the list view with one item per album (Name,
// Titles, Duration), then one tab per album with a statistics panel and a grid of its tracks. The
// album list (TAlbList) holds the albums; this class shows them and tells it what the user does.
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/mygrid.h"
#include "grid/tabs/categorytabs.h"
#include "store/alblist.h"

class QLabel;
class QMimeData;
class QPoint;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tw {

class TAlbumTabs : public QObject, public IAlbumView {
  Q_OBJECT

 public:
  // pages already holds ALL ALBUMS with listView on it. The tabs listen to the list from now on; the
  // list outlives them.
  TAlbumTabs(QTabWidget* pages, QTreeWidget* listView, TAlbList& list, GridWidgetFactory factory,
             QObject* parent = nullptr);
  ~TAlbumTabs() override;

  // IAlbumView
  void AlbumAdded(int32_t key) override;
  void AlbumRenamed(int32_t key) override;
  void AlbumDeleted(int32_t key) override;
  void TracksReset(int32_t key) override;
  void TracksInserted(int32_t key, size_t at, size_t count, bool select) override;
  void TracksRemoved(int32_t key, const std::vector<size_t>& rowsAscending) override;
  void TracksRefilled(int32_t key, const std::vector<size_t>& rows) override;
  void TotalsChanged(int32_t key) override;

  // Where the user is: the active tab, the selected items, the active grid's selected rows.
  AlbumSideState State() const;
  int CurrentIndex() const { return tw::CurrentIndex(list_, State()); }
  std::string SelectedAlbumName() const { return tw::SelectedAlbumName(list_, State()); }
  std::vector<std::string> GetSelectedKeys() const { return tw::GetSelectedKeys(list_, State()); }
  std::vector<std::string> GetCurrentAlbumKeys() const { return tw::GetCurrentAlbumKeys(list_, State()); }
  // The album under a point of the list view, or the active tab's album for a grid; -1 when none.
  int AlbumAt(const QObject* sender, const QPoint& pos) const;
  void ShowSelectedAlbumTab();
  void FocusActive();
  void DeleteCurrentAlbum();
  void RenameCurrentAlbum(const std::string& newName);
  // Removes the selected rows of the active album's grid.
  void RemoveSelectedFromCurrent();

  // Only this program's tune-key drags are taken; anything else, or keys that do not parse, is
  // refused without a change.
  static bool IsOwnDragData(const QMimeData* data);
  DropResult DropTunes(int32_t albumKey, const QMimeData* data, std::optional<size_t> beforeTrack);
  // The album's grid took a drag of its own rows: the album takes the grid's new order.
  void TakeOrderFromGrid(int32_t albumKey);

  // The list view's handlers, which the album grids share (OnMouseDown stays the grid's own). A drop
  // of tunes is taken here: OnDragOver may only narrow which drags an album grid accepts.
  TGridNotify OnClick, OnDblClick, OnStartDrag;
  TGridMouseEvent OnMouseUp;
  TGridKeyPressEvent OnKeyPress;
  TGridDragOverEvent OnDragOver;

  int PageIndexOfKey(int32_t key) const;
  TMyStringGrid* GridOfKey(int32_t key) const;
  QWidget* GridWidgetOfKey(int32_t key) const;
  QLabel* PanelOfKey(int32_t key) const;
  QTreeWidgetItem* ItemOfKey(int32_t key) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tab;
  Tab* Find(int32_t key) const;
  Tab* ActiveTab() const;
  // The tab's grid window, made on first use.
  QWidget* EnsureGridWidget(Tab& tab) const;
  void WireGrid(TMyStringGrid& grid, int32_t key);
  void WatchDrags(QWidget* widget);
  void FillGrid(Tab& tab);

  QPointer<QTabWidget> pages_;
  QPointer<QTreeWidget> listView_;
  TAlbList& list_;
  GridWidgetFactory factory_;
  std::vector<std::unique_ptr<Tab>> tabs_;
  // The payload of the drag now over an album grid (the grid hands its owner no payload).
  QPointer<const QMimeData> dragData_;
  bool takingOrder_ = false;  // the grid already shows the order the list is given
};

}  // namespace tw
