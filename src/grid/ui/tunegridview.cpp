/*
 * Translates Qt's mouse, key, focus, size and drag events into grid calls, and the grid's
 * notifications into model resets, column widths and scroll positions. Grid rows count the title
 * as 0, so view row r is grid row r + 1 in both directions. While the view is being set from the
 * grid, syncing_ keeps the resulting Qt signals from going back as user actions. The constructor
 * also lends the grid functions that measure text in this view's font. A press followed by a long
 * enough move can make the grid ask for a row drag, whose events return through HandleDrag for the
 * grid to accept or refuse.
 */
#include "grid/ui/tunegridview.h"

#include <QFontMetricsF>
#include <array>
#include <memory>
#include <optional>

#include <QApplication>
#include <QDate>
#include <QDrag>
#include <QHash>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

#include "grid/dragkeys.h"
#include "grid/ui/gridmime.h"
#include "grid/ui/tunegridmodel.h"

namespace tw {
namespace {

// 0 means the key has no grid code; key presses then go on as text, and key releases are ignored.
uint16_t VkOf(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kVkReturn;
    case Qt::Key_PageUp:
      return kVkPrior;
    case Qt::Key_PageDown:
      return kVkNext;
    case Qt::Key_End:
      return kVkEnd;
    case Qt::Key_Home:
      return kVkHome;
    case Qt::Key_Left:
      return kVkLeft;
    case Qt::Key_Up:
      return kVkUp;
    case Qt::Key_Right:
      return kVkRight;
    case Qt::Key_Down:
      return kVkDown;
    case Qt::Key_Delete:
      return kVkDelete;
    default:
      return 0;
  }
}

// The whole part of the value counts days from 30 December 1899 and the fraction is the time of
// day, so 2.75 gives 1 January 1900. The finite test comes first because casting NaN or infinity
// to an integer is undefined.
std::string SystemShortDate(TDateTime value) {
  if (!std::isfinite(value) || FormatIsoDate(value).empty()) return "";
  const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(value)));
  return QLocale().toString(date, QLocale::ShortFormat).toStdString();
}

bool HasKeys(const QMimeData* data) {
  return data && data->hasFormat(QString::fromLatin1(kTuneKeysMimeType.data(),
                                                     static_cast<int>(kTuneKeysMimeType.size())));
}

// Per-character advances summed, plus two pixels for rounding: no smaller than the shaped text's
// width (kerning only narrows Latin text), and far cheaper to get. A byte outside ASCII counts as
// the widest character, its continuation bytes as nothing.
struct AdvanceTable {
  std::array<qreal, 128> ascii{};
  qreal widest = 0;

  explicit AdvanceTable(const QFont& font) {
    const QFontMetricsF metrics(font);
    for (int c = 0; c < 128; ++c) ascii[static_cast<size_t>(c)] = metrics.horizontalAdvance(QChar(c));
    widest = metrics.maxWidth();
  }
  // Takes UTF-8. For "a" followed by a two-byte letter, with advances of 7.2 and a widest
  // character of 15, the sum is 22.2: the lead byte adds 15, the second byte nothing. Rounded up
  // and padded, that gives 25.
  int Bound(std::string_view text) const {
    qreal width = 0;
    for (const char ch : text) {
      const auto b = static_cast<unsigned char>(ch);
      if (b < 128) {
        width += ascii[b];
      } else if ((b & 0xC0) != 0x80) {
        width += widest;
      }
    }
    return static_cast<int>(std::ceil(width)) + 2;
  }
};

// The cache sits behind a shared pointer so that copies of the returned function use one table.
// The widget is held by plain pointer and must outlive the function's last call.
std::function<int(std::string_view)> WidthBound(const QWidget* widget) {
  struct Cache {
    QFont font;
    std::optional<AdvanceTable> table;
  };
  auto cache = std::make_shared<Cache>();
  return [widget, cache](std::string_view text) {
    // Made again when the font changed (the style or the application may set it after creation).
    if (!cache->table || widget->font() != cache->font) {
      cache->font = widget->font();
      cache->table.emplace(cache->font);
    }
    return cache->table->Bound(text);
  };
}

// A measure for another thread: the font is rebuilt there from its description, since a font's
// shared data must not be used by two threads at once.
TTextMeasure MeasureForThread(const QWidget* widget) {
  TTextMeasure measure;
  // Only the description string is taken here. The metrics are built at the first call, thus on
  // the thread that measures, and kept for the calls after it.
  measure.Width = [description = widget->font().toString(),
                   metrics = std::shared_ptr<QFontMetrics>()](std::string_view text) mutable {
    if (!metrics) {
      QFont font;
      font.fromString(description);
      metrics = std::make_shared<QFontMetrics>(font);
    }
    return metrics->horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  // The table is filled now, on the calling thread, and is constant afterwards; later calls read
  // plain numbers and touch no font.
  measure.Bound = [table = std::make_shared<const AdvanceTable>(widget->font())](std::string_view text) {
    return table->Bound(text);
  };
  return measure;
}

// Whether the font draws texts that differ only in their digits at one width: every digit as wide
// as the others, and as wide again next to any printable character on either side (so no kerning
// or ligature of a pair tells digits apart). Once per font: it takes a few thousand measures.
bool DigitsAlikeIn(const QFont& font) {
  // The cache has no lock, so calls must stay on one thread.
  static QHash<QString, bool> known;
  const QString key = font.key();
  const auto it = known.constFind(key);
  if (it != known.constEnd()) return *it;
  const QFontMetricsF metrics(font);
  const auto same = [&](const std::function<QString(QChar digit)>& text) {
    const qreal zero = metrics.horizontalAdvance(text(QLatin1Char('0')));
    for (char d = '1'; d <= '9'; ++d)
      if (metrics.horizontalAdvance(text(QLatin1Char(d))) != zero) return false;
    return true;
  };
  bool alike = same([](QChar d) { return QString(d); });
  // Tries the digits after and before each printable ASCII character, comparing widths exactly
  // with that of "0"; the first difference ends the search.
  for (char c = 0x20; alike && c <= 0x7E; ++c) {
    const QChar other = QLatin1Char(c);
    alike = same([other](QChar d) { return QString(other) + d; }) && same([other](QChar d) { return QString(d) + other; });
  }
  known.insert(key, alike);
  return alike;
}

}  // namespace

// The buttons are those held down after the event: a press includes its own button, a release no
// longer does.
TShiftState TuneGridView::ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TMouseButton TuneGridView::ButtonOf(Qt::MouseButton button) {
  if (button == Qt::RightButton) return TMouseButton::Right;
  if (button == Qt::MiddleButton) return TMouseButton::Middle;
  // Other buttons, such as side buttons, count as left.
  return TMouseButton::Left;
}

TuneGridView::TuneGridView(TMyStringGrid& grid, QWidget* parent) : QTableView(parent), grid_(grid) {
  model_ = new TuneGridModel(grid_, this);
  // Must precede the sectionResized connection below, which would otherwise be made to the header
  // being replaced.
  setHorizontalHeader(new TitleHeader(grid_, *this));
  setModel(model_);
  setItemDelegate(new TuneCellDelegate(grid_, this));
  verticalHeader()->hide();
  // Rows of one fixed height let UpdateVisibleRows find their number by a division.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(TMyStringGrid::DefaultRowHeight);
  setSelectionMode(NoSelection);
  setEditTriggers(NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  // Per item, the scroll bar's value is a row number, which the top row handling depends on; in
  // pixels, value + 1 would mean nothing to the grid.
  setVerticalScrollMode(ScrollPerItem);
  setHorizontalScrollMode(ScrollPerPixel);
  // Without tracking, Qt reports moves only while a button is held; the grid is told of the others
  // too.
  setMouseTracking(true);
  setAcceptDrops(true);

  TGridTextFormat& format = grid_.TextFormat();
  format.ThousandsSeparator = QLocale().groupSeparator().toStdString();
  format.ShortDate = SystemShortDate;
  format.TextWidth = [this](std::string_view text) {
    return fontMetrics().horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  format.TextWidthBound = WidthBound(this);
  format.ForThread = [this] { return MeasureForThread(this); };
  format.DigitsAlike = [this] { return DigitsAlikeIn(font()); };
  grid_.SetView(this);
  modelColumns_ = grid_.ColCount();

  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!syncing_) grid_.SetTopRow(value + 1);
  });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int width) {
    if (!syncing_) grid_.ColumnWidthChanged(col, width);
  });
  ApplyColumns();
  ApplyTopRow();
}

// The grid lives on, so it must lose its pointer to this view and the functions that captured it.
// The thousands separator and the short date function do not use the view and stay.
TuneGridView::~TuneGridView() {
  grid_.SetView(nullptr);
  grid_.TextFormat().TextWidth = nullptr;  // it measures with this view's font
  grid_.TextFormat().TextWidthBound = nullptr;
  grid_.TextFormat().ForThread = nullptr;
  grid_.TextFormat().DigitsAlike = nullptr;
}

QPoint TuneGridView::CellCenter(int col, int row) const {
  return {columnViewportPosition(col) + columnWidth(col) / 2,
          rowViewportPosition(row - 1) + rowHeight(row - 1) / 2};
}

// The reset comes first, so that the scroll range is worked out from the new row count.
void TuneGridView::GridRowsChanged() {
  model_->Reset();
  ApplyTopRow();
}

void TuneGridView::GridRowsRepaint(int firstRow, int lastRow) {
  model_->RowsRepaint(firstRow, lastRow);
  if (firstRow <= 0) horizontalHeader()->viewport()->update();
}

void TuneGridView::GridColumnsChanged() {
  // modelColumns_ is the column count Qt was last told of. A different count needs a full reset;
  // with the same count, refreshed titles and a repaint are enough.
  if (grid_.ColCount() != modelColumns_) {
    modelColumns_ = grid_.ColCount();
    model_->Reset();
  } else {
    model_->TitlesChanged();
  }
  ApplyColumns();
  viewport()->update();
  horizontalHeader()->viewport()->update();
}

void TuneGridView::GridTopRowChanged() {
  ApplyTopRow();
}

// Qt stacks override cursors, so each call with true needs one with false, or the wait cursor
// stays.
void TuneGridView::GridBusy(bool busy) {
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void TuneGridView::ApplyColumns() {
  // resizeSection emits sectionResized, which would otherwise be reported to the grid as a new
  // width for the column.
  syncing_ = true;
  for (int c = 0; c < grid_.ColCount(); ++c) horizontalHeader()->resizeSection(c, grid_.ColWidth(c));
  syncing_ = false;
}

void TuneGridView::ApplyTopRow() {
  syncing_ = true;
  updateGeometries();  // the scroll range of the rows as they are now
  // A scroll bar clamps its value to its range, hence the update before it: with an old range
  // ending at 5, asking for 20 would stop at 5.
  verticalScrollBar()->setValue(grid_.TopRow() - 1);
  syncing_ = false;
}

void TuneGridView::UpdateVisibleRows() {
  // Counts whole rows: at 20 pixels a row, a height of 105 gives 5. A viewport lower than one row
  // still counts as 1.
  grid_.SetVisibleRowCount(std::max(1, viewport()->height() / TMyStringGrid::DefaultRowHeight));
  grid_.SetWidth(width());
}

// Gives 0 until the view is first shown; showEvent then makes the grid ask again.
int TuneGridView::GridClientWidth() const {
  // Asked as the columns are fitted, which may happen inside a resize of the viewport: the width it
  // has now, not the one of the last resize event.
  return laidOut_ ? viewport()->width() : 0;
}

int TuneGridView::RowAtY(int y) const {
  const int row = rowAt(y);
  return row >= 0 ? row + 1 : -1;
}

// Shared by single and double presses; extra adds ssDouble for the latter. The base class is not
// called, so Qt's own handling of a click on a cell does not run. Column and row are -1 where the
// press hits none.
void TuneGridView::Press(QMouseEvent* e, TShiftState extra) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  pressPos_ = e->position().toPoint();
  pressed_ = true;
  grid_.MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()) | extra,
                  columnAt(pressPos_.x()), RowAtY(pressPos_.y()));
  e->accept();
}

void TuneGridView::mousePressEvent(QMouseEvent* e) {
  Press(e, 0);
}

void TuneGridView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // Tells a drag from an unsteady click. With a drag distance of 10, a move by (4, 5) is still a
  // click and one by (6, 4) is beyond. With no press pending, a move counts as beyond.
  const bool beyond = !pressed_ || (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance();
  if (grid_.MouseMove(ShiftOf(e->modifiers(), e->buttons()), beyond)) RunRowDrag();
  e->accept();
}

void TuneGridView::mouseReleaseEvent(QMouseEvent* e) {
  // With two buttons down, releasing one leaves the press pending.
  if (e->buttons() == Qt::NoButton) pressed_ = false;
  const QPoint pos = e->position().toPoint();
  grid_.MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), columnAt(pos.x()),
                RowAtY(pos.y()));
  e->accept();
}

// Qt sends this event in place of the second press, so the press has to be passed on here as well.
void TuneGridView::mouseDoubleClickEvent(QMouseEvent* e) {
  grid_.DblClick();
  Press(e, ssDouble);
}

void TuneGridView::keyPressEvent(QKeyEvent* e) {
  uint16_t key = VkOf(e->key());
  if (key != 0) {
    // The grid sets key to 0 when it has used it up. Otherwise the event goes on below, so a key
    // that also has a text can reach KeyPress.
    grid_.KeyDown(key, ShiftOf(e->modifiers(), Qt::NoButton));
    if (key == 0) {
      e->accept();
      return;
    }
  }
  const QString text = e->text();
  // The grid takes a single char, so only codes 1 to 127 are passed; other keys are left to the
  // parent widget.
  if (!text.isEmpty() && text[0].unicode() > 0 && text[0].unicode() < 0x80) {
    char c = static_cast<char>(text[0].unicode());
    grid_.KeyPress(c);
    e->accept();
    return;
  }
  e->ignore();
}

void TuneGridView::keyReleaseEvent(QKeyEvent* e) {
  uint16_t key = VkOf(e->key());
  // A held key can produce repeated releases; skipping them leaves the one sent when it is let go.
  if (key == 0 || e->isAutoRepeat()) {
    e->ignore();
    return;
  }
  grid_.KeyUp(key, ShiftOf(e->modifiers(), Qt::NoButton));
  e->accept();
}

void TuneGridView::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  grid_.DoEnter();
}

void TuneGridView::focusOutEvent(QFocusEvent* e) {
  QTableView::focusOutEvent(e);
  grid_.DoExit();
}

void TuneGridView::showEvent(QShowEvent* e) {
  QTableView::showEvent(e);
  // Set before the grid is told, since the grid may ask GridClientWidth at once and would still
  // get 0.
  laidOut_ = true;
  grid_.ClientWidthChanged();  // columns fitted while the view was hidden
}

void TuneGridView::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  UpdateVisibleRows();
  grid_.ClientWidthChanged();
}

void TuneGridView::paintEvent(QPaintEvent* e) {
  // The cells are painted first, as they would cover the mark.
  QTableView::paintEvent(e);
  const int drop = grid_.DropRow;
  if (drop < 1 || grid_.RowCount() < 2) return;
  // The drop mark: a line above the drop row, or under the last row for a drop after it.
  const int last = grid_.RowCount() - 2;
  const int y =
      drop - 1 <= last ? rowViewportPosition(drop - 1) : rowViewportPosition(last) + rowHeight(last);
  QPainter painter(viewport());
  painter.fillRect(QRect(0, y - 1, viewport()->width(), 2), Qt::black);
}

void TuneGridView::RunRowDrag() {
  // The drag may swallow the mouse release that would have cleared this.
  pressed_ = false;
  QMimeData* data = MakeGridDragData(grid_);
  // exec returns when the drag is over, and this view's own drag events arrive meanwhile; the flag
  // tells them from a foreign drag. It is cleared before the grid hears of the end.
  ownDrag_ = true;
  Qt::DropAction action = Qt::IgnoreAction;
  if (dragRunner_) {
    action = dragRunner_(data);
  } else {
    auto* drag = new QDrag(this);  // Qt frees it when the drag ends
    drag->setMimeData(data);
    action = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::CopyAction);
  }
  ownDrag_ = false;
  grid_.DoEndDrag(action != Qt::IgnoreAction);
}

// Qt names a source widget for drags from within the program. An event without one belongs to this
// view if its own drag is running, otherwise to another program, and gives null.
const void* TuneGridView::DragSource(const QDropEvent* e) const {
  if (e->source() != nullptr) return e->source();
  return ownDrag_ ? this : nullptr;
}

// Shared by the rows and the title. The repaint follows the grid's answer because DropRow, where
// paintEvent draws the mark, may have changed. An accepted drop moves rows within this view and
// copies them from elsewhere. Refusing the enter event would stop Qt from sending the moves, so a
// drag with suitable data is let in even where it cannot be dropped yet.
void TuneGridView::HandleDrag(QDropEvent* e, TDropZone zone, int row, TDragState state) {
  const bool accept = grid_.DragOver(DragSource(e), ownDrag_, zone, row, state);
  viewport()->update();
  if (accept) {
    e->setDropAction(ownDrag_ ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
  } else if (state == TDragState::Enter && (ownDrag_ || HasKeys(e->mimeData()))) {
    e->accept();  // further moves may find a place to drop
  } else {
    e->ignore();
  }
}

void TuneGridView::DragOverRows(QDropEvent* e, TDragState state) {
  const int y = static_cast<int>(e->position().y());
  const int row = RowAtY(y);
  // Inside the viewport but on no row: the empty space under the last row.
  HandleDrag(e, row > 0 ? TDropZone::DataRow : TDropZone::BelowLastRow, row, state);
}

void TuneGridView::dragEnterEvent(QDragEnterEvent* e) {
  DragOverRows(e, TDragState::Enter);
}

void TuneGridView::dragMoveEvent(QDragMoveEvent* e) {
  DragOverRows(e, TDragState::Move);
}

void TuneGridView::dragLeaveEvent(QDragLeaveEvent* e) {
  // A leave event has neither source nor position, hence the null and -1. The repaint removes a
  // mark the grid has taken back.
  grid_.DragOver(nullptr, ownDrag_, TDropZone::Outside, -1, TDragState::Leave);
  viewport()->update();
  e->accept();
}

void TuneGridView::dropEvent(QDropEvent* e) {
  // No row is passed: the place is the one the grid was given by the preceding DragOver calls.
  grid_.DragDrop(DragSource(e), ownDrag_);
  viewport()->update();
  e->setDropAction(ownDrag_ ? Qt::MoveAction : Qt::CopyAction);
  e->accept();
}

void TuneGridView::TitleDrag(QDropEvent* e, TDragState state) {
  HandleDrag(e, TDropZone::TitleRow, 0, state);
}

void TuneGridView::TitleDrop(QDropEvent* e) {
  // The drop handling uses no position, so one on the title can share it.
  dropEvent(e);
}

}  // namespace tw
