// The tune grid's window: what only a widget shows. Drags are delivered as hand-built events, since
// the offscreen platform runs no real drag.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <set>

#include "grid/ui/gridmime.h"
#include "grid/ui/tunegridview.h"

namespace tw {
namespace {

// The key is what the tests follow: AllKeys gives it back as text, so Tune(2, "a") is looked for
// as "2" wherever its row has gone.
TTuneRec Tune(int32_t key, const std::string& title) {
  TTuneRec r;
  r.TuneKey = key;
  r.Title = title;
  r.FileType = "MIDI";
  r.DurationText = "1:00";
  return r;
}

// For a press, buttons already includes button; for a release it no longer does; a move passes
// NoButton as button and the held ones in buttons. sendEvent delivers at once, so the handlers
// have run when this returns and the event can live on the stack.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
  QApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, modifiers);
  SendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Row 0 holds the column titles, so counting starts at 1. With five tunes RowCount() is 6 and the
// rows are 1 to 5.
std::set<int> SelectedRows(const TMyStringGrid& grid) {
  std::set<int> rows;
  for (int r = 1; r < grid.RowCount(); ++r)
    if (grid.IsRowSelected(r)) rows.insert(r);
  return rows;
}

// The keys come in row order, top to bottom, so comparing them shows a sort or a move.
std::vector<std::string> AllKeys(const TMyStringGrid& grid) {
  std::vector<std::string> keys;
  grid.GetAllKeys(keys);
  return keys;
}

// A window with a grid view and a line edit to take the focus away.
struct Window {
  // Three columns make the grid reordered by drag; any other number takes the nine titles and
  // sorting, so tests pass 3 or 9.
  explicit Window(int columns) {
    if (columns == 3) {
      grid.SetColumnTitles({"Artist", "Title", "Duration"});
      grid.ReorderByDrag = true;
    } else {
      grid.SetColumnTitles({"Category", "Artist", "Title", "Duration", "Type", "Size", "Date stamp", "Origin",
                            "Date obtained"});
      grid.Sortable = true;
    }
    // Both widgets are children of top, which deletes them; nothing here may delete them as well.
    view = new TuneGridView(grid, &top);
    edit = new QLineEdit(&top);
    auto* layout = new QVBoxLayout(&top);
    layout->addWidget(view);
    layout->addWidget(edit);
    top.resize(500, 400);
  }
  // Keys count from 1, so until something sorts or moves them, key n stands in grid row n.
  void Fill(const std::vector<std::string>& titles) {
    for (size_t i = 0; i < titles.size(); ++i)
      grid.AppendAlbumRow(Tune(static_cast<int32_t>(i) + 1, titles[i]));
    // Fixed widths keep the pixel positions predictable: focusColours probes 40 pixels into a
    // column, which is its middle.
    for (int c = 0; c < grid.ColCount(); ++c) grid.SetColWidth(c, 80);
  }
  // Gives false when the window does not become active in time. Keyboard focus needs an active
  // window, so tests check this before they go on.
  bool Show() {
    top.show();
    top.activateWindow();
    return QTest::qWaitForWindowActive(&top);
  }
  // An item view gets its mouse and drag events through the viewport, so these go here with
  // viewport positions, while keys are sent to the view itself.
  QWidget* Rows() { return view->viewport(); }
  QPoint Cell(int row) { return view->CellCenter(0, row); }

  TMyStringGrid grid;  // outlives the view, which the window frees first
  // Must stay declared after grid: members are destroyed in reverse order, so top and its children
  // go while the grid still exists.
  QWidget top;
  TuneGridView* view;
  QLineEdit* edit;
};

}  // namespace

// Qt Test runs each private slot as a test, except the one ending in _data, which supplies the
// rows for its namesake. Every test builds its own Window, so none depends on what another left
// behind.
class TuneGridTest : public QObject {
  Q_OBJECT

 private slots:
  void fittedColumnsNeverCutTheirTexts() {
    Window w(9);
    const std::vector<std::string> titles = {"Windows default", "WWWW MMMM wwww", "iiii llll", "Mixed Ww Ii 123"};
    for (size_t i = 0; i < titles.size(); ++i) {
      TTuneRec r = Tune(static_cast<int32_t>(i) + 1, titles[i]);
      // The categories run through the titles backwards, so row 1 pairs the first title with the
      // last one, and a width taken from one column or row does not fit the others by chance.
      r.CategoryName = titles[titles.size() - 1 - i];
      r.FullName = "Artist " + titles[i];
      r.Origin = "/music/" + titles[i] + ".mid";
      r.FileSize = 1234567 * static_cast<int32_t>(i + 1);
      r.DateStamp = 40000.5 + static_cast<double>(i) * 400;
      r.DateObtained = 46000.25;
      w.grid.AppendRow(r);
    }
    w.top.resize(4000, 400);  // room for every column: none is cut to leave the others in view
    QVERIFY(w.Show());
    w.grid.FitAllColumns();
    for (int c = 0; c < w.grid.ColCount(); ++c) {
      for (int r = 0; r < w.grid.RowCount(); ++r) {
        const std::string full = w.grid.Cell(c, r);
        if (full.empty()) continue;
        // The width comes from the view and not from the grid, so the test also fails if a fitted
        // width does not reach the widget. Row 0 is included, so the titles must fit too.
        const TCellDrawInfo info = w.grid.DrawCellInfo(c, r, w.view->columnWidth(c), false);
        QCOMPARE(QString::fromStdString(info.Text), QString::fromStdString(full));
      }
    }
  }

  // Enough rows for the fit to be shared out among threads and for the sizes to fall into digit
  // families: every column is exactly as wide as its widest text measured one by one.
  void aLargeGridIsFittedToItsWidestTextExactly() {
    Window w(9);
    const int rows = 17000;
    w.grid.BeginRowsUpdate();
    // One row more than the tunes, for the titles; tune i is then filled into row i + 1.
    w.grid.SetRowCount(rows + 1);
    for (int i = 0; i < rows; ++i) {
      TTuneRec r = Tune(i + 1, (i % 7 ? "Title " : "WIDE Title ") + std::to_string(i));
      // The same letters, so the same cheap bound, but kerned apart: the earlier one is narrower,
      // and the wider one lies far down, where another thread gathers the candidates.
      std::string av, aav;
      // Gives AVAV... against twenty A followed by twenty V: 40 letters each, in rows 11 and
      // 16001.
      for (int k = 0; k < 20; ++k) av += "AV";
      aav = std::string(20, 'A') + std::string(20, 'V');
      if (i == 10) r.Title = av;
      if (i == 16000) r.Title = aav;
      r.CategoryName = "Category " + std::to_string(i % 61);
      r.FullName = (i == 12345 ? "Mmmmmmmm Wwwwwwww " : "Artist ") + std::to_string(i % 997);
      r.Origin = "/music/" + std::to_string(i) + ".mid";
      // The ordinary sizes run from 1000 to 119993. The two outliers both have seven digits, so
      // their digit count alone cannot tell which text is wider.
      r.FileSize = i == 4321 ? 1111111 : (i == 8765 ? 8888888 : 1000 + (i * 7) % 900000);
      r.DateStamp = 40000.5 + i % 3000;
      r.DateObtained = 46000.25 + i % 20;
      w.grid.FillRow(r, i + 1);
    }
    w.grid.EndRowsUpdate();
    w.top.resize(4000, 400);
    QVERIFY(w.Show());
    w.grid.FitAllColumns();
    const QFontMetrics metrics = w.view->fontMetrics();
    for (int c = 0; c < w.grid.ColCount(); ++c) {
      int widest = 0;
      // Measures every cell, titles included, with the view's own font: the slow but plain answer
      // that the fit has to match.
      for (int r = 0; r < w.grid.RowCount(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(w.grid.Cell(c, r))));
      // The grid adds 6 pixels to the text. Equality catches both errors: a missed candidate makes
      // the column too narrow, an estimate used as a width makes it too wide.
      QCOMPARE(w.grid.ColWidth(c), widest + 6);
    }
  }

  void clicksWithShiftAndCtrl() {
    Window w(3);
    w.Fill({"A", "B", "C", "D", "E", "F"});
    QVERIFY(w.Show());
    Click(w.Rows(), w.Cell(2));
    Click(w.Rows(), w.Cell(4), Qt::ShiftModifier);
    QCOMPARE(SelectedRows(w.grid), (std::set<int>{2, 3, 4}));
    // Ctrl toggles single rows: from 2, 3, 4 it takes out 3 and then adds 6, leaving 2, 4, 6.
    Click(w.Rows(), w.Cell(3), Qt::ControlModifier);
    Click(w.Rows(), w.Cell(6), Qt::ControlModifier);
    QCOMPARE(SelectedRows(w.grid), (std::set<int>{2, 4, 6}));
    QVERIFY(w.view->hasFocus());

    // A press on one of several selected rows keeps them until the release.
    SendMouse(w.Rows(), QEvent::MouseButtonPress, w.Cell(4), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(SelectedRows(w.grid), (std::set<int>{2, 4, 6}));
    SendMouse(w.Rows(), QEvent::MouseButtonRelease, w.Cell(4), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(SelectedRows(w.grid), (std::set<int>{4}));
  }

  void headerClickSortsUnlessTheMouseMoves() {
    Window w(9);
    w.Fill({"c", "a", "b"});
    QVERIFY(w.Show());
    QHeaderView* header = w.view->horizontalHeader();
    QWidget* titles = header->viewport();
    // The middle of the Title section, 40 pixels from either edge, so the press itself is not on a
    // border where a resize begins.
    const QPoint title(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2);
    // With dx 0 no move event is sent at all; otherwise the release comes where the move ended.
    const auto clickWithMove = [&](int dx) {
      SendMouse(titles, QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton);
      if (dx != 0) SendMouse(titles, QEvent::MouseMove, title + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
      SendMouse(titles, QEvent::MouseButtonRelease, title + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
    };
    // Any move between press and release, however small, is no click: it may start a resize.
    for (const int dx : {QApplication::startDragDistance() + 5, 1, -1}) {
      clickWithMove(dx);
      QCOMPARE(AllKeys(w.grid), (std::vector<std::string>{"1", "2", "3"}));
    }
    clickWithMove(0);
    QCOMPARE(AllKeys(w.grid), (std::vector<std::string>{"2", "3", "1"}));
    // The model has no title row: its row 0 is grid row 1.
    QCOMPARE(w.view->model()->data(w.view->model()->index(0, 2)).toString(), QStringLiteral("a"));
    // A report of the pointer where it was pressed is no move.
    w.grid.Sort(1, true);
    SendMouse(titles, QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton);
    SendMouse(titles, QEvent::MouseMove, title, Qt::NoButton, Qt::LeftButton);
    SendMouse(titles, QEvent::MouseButtonRelease, title, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(AllKeys(w.grid), (std::vector<std::string>{"2", "3", "1"}));
    // The earlier click had already reached this order, so the sort mode is checked as well.
    QCOMPARE(w.grid.SortMode, 0);
  }

  void shiftDownExtendsTheSelection() {
    Window w(3);
    w.Fill({"A", "B", "C", "D", "E"});
    QVERIFY(w.Show());
    Click(w.Rows(), w.Cell(2));
    QTest::keyClick(w.view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w.view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(SelectedRows(w.grid), (std::set<int>{2, 3, 4}));
    QCOMPARE(w.grid.Row(), 4);
    // Going back up moves the current row from 4 to 3 but does not shrink the selection. The plain
    // Down that follows shows it: from 3 it lands on 4 and selects that row alone.
    QTest::keyClick(w.view, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(SelectedRows(w.grid), (std::set<int>{2, 3, 4}));
    QTest::keyClick(w.view, Qt::Key_Down);
    QCOMPARE(SelectedRows(w.grid), (std::set<int>{4}));
  }

  void focusColours() {
    Window w(3);
    w.Fill({"A", "B", "C"});
    QVERIFY(w.Show());
    Click(w.Rows(), w.Cell(2));
    QTRY_VERIFY(w.view->hasFocus());
    const QPoint inCell(w.view->columnViewportPosition(0) + 40, w.Cell(2).y());
    const QPoint unselected(inCell.x(), w.Cell(3).y());
    QImage image = w.Rows()->grab().toImage();
    QCOMPARE(image.pixelColor(inCell), QColor::fromRgb(kColorNavy));
    QCOMPARE(image.pixelColor(unselected), QColor::fromRgb(kColorWhite));

    w.edit->setFocus();
    QTRY_VERIFY(!w.view->hasFocus());
    // Grabbed again because an image is a snapshot. Losing the focus changes the colour of the
    // selected row, not the selection.
    image = w.Rows()->grab().toImage();
    QCOMPARE(image.pixelColor(inCell), QColor::fromRgb(kColorSilver));
    QCOMPARE(SelectedRows(w.grid), (std::set<int>{2}));
  }

  void reorderThroughDropEvents_data() {
    QTest::addColumn<int>("target");     // the row dropped on; 0: the empty space under the last row
    QTest::addColumn<QString>("order");  // the keys top to bottom
    // Dropping on a row puts the dragged rows before it: 2 and 3 dropped on 5 land between 4 and
    // 5.
    QTest::newRow("on E") << 5 << QStringLiteral("1 4 2 3 5");
    QTest::newRow("below the last row") << 0 << QStringLiteral("1 4 5 2 3");
  }

  void reorderThroughDropEvents() {
    QFETCH(int, target);
    QFETCH(QString, order);
    Window w(3);
    w.Fill({"A", "B", "C", "D", "E"});
    QVERIFY(w.Show());
    Click(w.Rows(), w.Cell(2));
    Click(w.Rows(), w.Cell(3), Qt::ShiftModifier);

    // Three row heights under the middle of the last row is past its lower edge, so no row lies
    // there.
    const QPoint drop =
        target > 0 ? w.Cell(target) : w.Cell(5) + QPoint(0, 3 * TMyStringGrid::DefaultRowHeight);
    std::vector<std::string> carried;
    std::set<int> selectedDuringDrag;
    // -1 matches neither expected row, so a drag that never starts fails the test.
    int dropRowDuringDrag = -1;
    // Stands in for the real drag and runs inside the mouse move sent below, so the captured
    // variables are filled when that call returns. It frees the data on leaving, so all events
    // must be sent before then.
    w.view->SetDragRunner([&](QMimeData* data) {
      std::unique_ptr<QMimeData> owned(data);
      KeysFromMimeData(data, carried);
      QDragEnterEvent enter(w.Cell(2), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w.Rows(), &enter);
      QDragMoveEvent move(drop, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w.Rows(), &move);
      // As in a real drag, a refused move is followed by no drop.
      if (!move.isAccepted()) return Qt::IgnoreAction;
      // Taken before the drop, which moves the rows and so would change the numbers.
      selectedDuringDrag = SelectedRows(w.grid);
      dropRowDuringDrag = w.grid.DropRow;
      // Qt sends no leave before the drop.
      QDropEvent dropEvent(QPointF(drop), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton,
                           Qt::NoModifier);
      QApplication::sendEvent(w.Rows(), &dropEvent);
      return dropEvent.dropAction();
    });

    const QPoint start = w.Cell(2);
    SendMouse(w.Rows(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Just over the drag distance, so this one move starts the drag. No release follows: in a real
    // drag the drop takes its place.
    SendMouse(w.Rows(), QEvent::MouseMove, start + QPoint(0, QApplication::startDragDistance() + 2),
              Qt::NoButton, Qt::LeftButton);

    QCOMPARE(carried, (std::vector<std::string>{"2", "3"}));
    QCOMPARE(selectedDuringDrag, (std::set<int>{2, 3}));
    // Under the last row the mark stands at 6, one past row 5.
    QCOMPARE(dropRowDuringDrag, target > 0 ? target : 6);
    QStringList got;
    for (const std::string& k : AllKeys(w.grid)) got << QString::fromStdString(k);
    QCOMPARE(got.join(QLatin1Char(' ')), order);
    // With no leave event, the drop itself has to clear the mark.
    QCOMPARE(w.grid.DropRow, -1);
    QVERIFY(!w.grid.Dragging);
    std::vector<std::string> selected;
    w.grid.GetSelectedKeys(selected);
    // The selection goes with the tunes, not with the row numbers: dropped on E, they now sit in
    // rows 3 and 4.
    QCOMPARE(selected, (std::vector<std::string>{"2", "3"}));
    // The position of key 2 in the list is also its model row, here 2 or 3, so this checks that
    // the title moved along with its key.
    QCOMPARE(w.view->model()
                 ->data(w.view->model()->index(static_cast<int>(got.indexOf(QStringLiteral("2"))), 1))
                 .toString(),
             QStringLiteral("B"));
  }
};

}  // namespace tw

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(tw::TuneGridTest)
#include "tunegrid_wtest.moc"
