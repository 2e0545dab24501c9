#pragma once
// The window of a TMyStringGrid: a table view that hit-tests the mouse into rows and columns and
// hands every event to the grid, paints from the grid, and runs the drags the grid starts. It owns
// no state of its own that the user could see: selection, current row and scroll position are the
// grid's.
#include <QHeaderView>
#include <QTableView>
#include <functional>

#include "grid/mygrid.h"

class QMimeData;

namespace tw {

class TuneGridModel;
class TuneGridView;

// The title row.
class TitleHeader : public QHeaderView {
  Q_OBJECT

 public:
  TitleHeader(TMyStringGrid& grid, TuneGridView& view);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  int ColumnAt(int x) const;

  TMyStringGrid& grid_;
  TuneGridView& view_;
  QPoint pressPos_;
  bool pressed_ = false;
};

class TuneGridView : public QTableView, public IGridView {
  Q_OBJECT

 public:
  // The grid outlives the view.
  explicit TuneGridView(TMyStringGrid& grid, QWidget* parent = nullptr);
  ~TuneGridView() override;

  TMyStringGrid& Grid() { return grid_; }
  // The centre of a data row's cell in viewport coordinates (for tests and drops).
  QPoint CellCenter(int col, int row) const;

  // Runs a drag with the payload; the default runs a real QDrag. Tests replace it, since the
  // offscreen platform runs no drag, and deliver hand-built drag events inside it.
  using DragRunner = std::function<Qt::DropAction(QMimeData* data)>;
  void SetDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

  // IGridView
  void GridRowsChanged() override;
  void GridRowsRepaint(int firstRow, int lastRow) override;
  void GridColumnsChanged() override;
  void GridTopRowChanged() override;
  void GridBusy(bool busy) override;
  int GridClientWidth() const override;

  // Drag events over the title row come here from the header.
  void TitleDrag(QDropEvent* e, TDragState state);
  void TitleDrop(QDropEvent* e);
  static TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
  static TMouseButton ButtonOf(Qt::MouseButton button);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  int RowAtY(int y) const;  // grid row, -1 outside the rows
  void Press(QMouseEvent* e, TShiftState extra);
  void RunRowDrag();
  void HandleDrag(QDropEvent* e, TDropZone zone, int row, TDragState state);
  void DragOverRows(QDropEvent* e, TDragState state);
  const void* DragSource(const QDropEvent* e) const;
  void ApplyColumns();
  void ApplyTopRow();
  void UpdateVisibleRows();

  TMyStringGrid& grid_;
  TuneGridModel* model_;
  DragRunner dragRunner_;
  QPoint pressPos_;
  bool pressed_ = false;
  bool ownDrag_ = false;  // this view's drag is running
  bool syncing_ = false;  // the view is being set from the grid
  bool laidOut_ = false;  // shown once: the viewport's width is the one the user sees
  int modelColumns_ = 0;
};

}  // namespace tw
