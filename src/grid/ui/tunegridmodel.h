#pragma once
// The Qt model over a TMyStringGrid's data rows (the title row is the header) and the delegate
// that paints each cell as the grid says: colours, centring and the "..." cut.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace tw {

class TMyStringGrid;

class TuneGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TuneGridModel(TMyStringGrid& grid, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void Reset();                                 // rows or columns changed
  void RowsRepaint(int firstRow, int lastRow);  // grid rows; 0 is the title row
  void TitlesChanged();

 private:
  TMyStringGrid& grid_;
};

class TuneCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  TuneCellDelegate(TMyStringGrid& grid, QWidget* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TMyStringGrid& grid_;
  QWidget* view_;
};

}  // namespace tw
