/*
 * Presents the grid's cells to Qt as a flat, read-only table and paints them. Nothing is copied:
 * texts and counts are read from the grid at the moment Qt asks, so the model's part is to shift
 * row numbers (model row r is grid row r + 1) and to announce changes. The delegate gets colours,
 * text and offsets from the grid for the cell it is painting.
 */
#include "grid/ui/tunegridmodel.h"

#include <QPainter>
#include <QTableView>
#include <algorithm>

#include "grid/mygrid.h"

namespace tw {

TuneGridModel::TuneGridModel(TMyStringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

int TuneGridModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children; this keeps the table flat.
  return parent.isValid() ? 0 : grid_.RowCount() - TMyStringGrid::FixedRows;
}

int TuneGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_.ColCount();
}

QVariant TuneGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  // Row changes inside a bulk update reach the view at its end; until then it may ask beyond.
  if (index.row() + 1 >= grid_.RowCount() || index.column() >= grid_.ColCount()) return {};
  return QString::fromStdString(grid_.Cell(index.column(), index.row() + 1));
}

QVariant TuneGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= grid_.ColCount()) return {};
  return QString::fromStdString(grid_.Cell(section, 0));
}

Qt::ItemFlags TuneGridModel::flags(const QModelIndex& index) const {
  // Neither selectable nor editable, so Qt starts no selection or editor of its own.
  return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void TuneGridModel::Reset() {
  // The pair encloses nothing because there is no stored data to swap; it makes attached views
  // drop what they remember and ask again.
  beginResetModel();
  endResetModel();
}

// Takes grid rows and announces model rows. With 10 data rows, (0, 3) refreshes the titles, then
// model rows 0 to 2; (8, 99) is cut to 10 and refreshes model rows 7 to 9; (0, 0) refreshes the
// titles alone.
void TuneGridModel::RowsRepaint(int firstRow, int lastRow) {
  if (firstRow <= 0) {
    TitlesChanged();
    firstRow = 1;
  }
  lastRow = std::min(lastRow, rowCount());
  if (lastRow < firstRow || columnCount() == 0) return;
  emit dataChanged(index(firstRow - 1, 0), index(lastRow - 1, columnCount() - 1));
}

void TuneGridModel::TitlesChanged() {
  if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

TuneCellDelegate::TuneCellDelegate(TMyStringGrid& grid, QWidget* view)
    : QStyledItemDelegate(view), grid_(grid), view_(view) {}

void TuneCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QRect rect = option.rect;
  // The grid line takes a pixel off the painted rectangle; the text has the whole column's room, as
  // the column was fitted to it.
  const auto* table = qobject_cast<const QTableView*>(view_);
  const int cellWidth = table ? table->columnWidth(index.column()) : rect.width();
  const TCellDrawInfo info = grid_.DrawCellInfo(index.column(), index.row() + 1, cellWidth, view_->hasFocus());
  // The painter is shared with the cells painted next, so pen, font and clip must be put back.
  painter->save();
  painter->fillRect(rect, QColor::fromRgb(info.Background));
  painter->setPen(QColor::fromRgb(info.TextColor));
  painter->setFont(option.font);
  painter->setClipRect(rect);
  // TextY moves the top edge while the bottom stays, so the vertically centred text goes down by
  // half of it.
  painter->drawText(rect.adjusted(info.TextX, info.TextY, 0, 0),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(info.Text));
  painter->restore();
}

}  // namespace tw
