// The category and album tabs as the user sees them: captions, hints, panels and list-view items.
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "../../store/list_fakes.h"
#include "grid/dragkeys.h"
#include "grid/tabs/albumtabs.h"
#include "grid/tabs/categorytabs.h"
#include "grid/ui/tunegridview.h"
#include "store/recordfile.h"
#include "temp_dir.h"

using namespace tw;
using tw::testing::FakeStore;
using tw::testing::TempDir;
using tw::testing::Tune;

namespace {

// Here button is the one that changed and buttons are those held after the event: a move has no
// button but a held left one, a release the reverse. The event is handled before the call returns.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Gives the keys in file order and does not tell albums apart, so it shows one album's order as
// long as the folder holds a single album.
std::vector<int32_t> TrackKeysOnDisk(const TempDir& dir) {
  std::vector<TTuneRec> recs;
  ReadRecordFile(dir.file("Albums_AT.dex"), recs);
  std::vector<int32_t> keys;
  for (const auto& r : recs) keys.push_back(r.TuneKey);
  return keys;
}

// Stands in for the grid's window where a test needs no real one. The parent owns the widget and
// the grid is ignored.
QWidget* PlainGridWidget(TMyStringGrid&, QWidget* parent) {
  return new QWidget(parent);
}

// Enters and moves a drag over a widget; whether it would take the drop there.
bool SendDrag(QWidget* target, const QPoint& at, const QMimeData* data) {
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  // The answer to the move is what counts: a widget may accept the data on entering and still
  // refuse this position.
  return move.isAccepted();
}

// The payload is one key per line, each ended by a line feed, as in "8\n7\n". The caller owns the
// result.
QMimeData* KeysData(const std::string& payload) {
  auto* data = new QMimeData;
  // The length is passed along with the bytes, so the conversion does not look for an ending zero.
  data->setData(QString::fromLatin1(kTuneKeysMimeType.data(), static_cast<int>(kTuneKeysMimeType.size())),
                QByteArray::fromStdString(payload));
  return data;
}

// The Categories page control with ALL CATEGORIES, as the main window builds it.
struct CategorySide {
  // The ALL CATEGORIES page goes in first and so has index 0, with category pages from 1 on. The
  // view is set before a test calls Load, so that loading creates the pages.
  explicit CategorySide(const std::string& folder) : cats(folder) {
    pages.addTab(new QWidget, QStringLiteral("ALL CATEGORIES"));
    tabs = std::make_unique<TCategoryTabs>(&pages, &mainPanel, mainGrid, nullptr, PlainGridWidget, nullptr);
    cats.SetView(tabs.get());
  }
  // The order of the members matters. They are destroyed from the last to the first, so the list
  // goes before the tabs it uses as its view, and the tabs go before the grid, panel and pages
  // they were given.
  QTabWidget pages;
  QLabel mainPanel;
  TMyStringGrid mainGrid;
  std::unique_ptr<TCategoryTabs> tabs;
  TCatList cats;
};

struct AlbumSide {
  explicit AlbumSide(const std::string& folder, GridWidgetFactory factory = PlainGridWidget)
      : albums(folder) {
    // The tests read the album's name, its number of titles and its playing time from these
    // columns.
    listView.setColumnCount(3);
    pages.addTab(&listView, QStringLiteral("ALL ALBUMS"));
    tabs = std::make_unique<TAlbumTabs>(&pages, &listView, albums, std::move(factory));
  }
  // Takes the list view out of the page control while all members are still alive. removeTab does
  // not delete the page, which is right here because the view is a member and not a heap object.
  ~AlbumSide() { pages.removeTab(0); }
  QTabWidget pages;
  QTreeWidget listView;
  // Declared before the tabs, which receive a reference to it, so that it outlives them.
  TAlbList albums;
  std::unique_ptr<TAlbumTabs> tabs;
};

// An album with tracks 1, 2, 3 on its own tab, shown through the program's grid window.
struct ShownAlbum {
  // The folder is needed to build the side, so dir must stay declared before side; initialisers
  // run in the order of declaration, not in the order written here.
  ShownAlbum() : side(dir.slash(), TuneGridViewFactory()) {
    // Tune 4 is known to the store but not put in the album, so a test can drop it as a new track.
    store.tunes = {Tune(1, 1, "a"), Tune(2, 1, "b"), Tune(3, 1, "c"), Tune(4, 1, "d")};
    side.albums.SetStore(&store);
    side.albums.Load("Albums");
    key = side.albums.AddAlbum("Best");
    side.albums.DropTunes(key, {"1", "2", "3"}, std::nullopt);
    // The tests aim at cells by position, so the pages get a size, the album's page is made
    // current and the window is shown. Each test still waits until the window is exposed before it
    // sends events.
    side.pages.resize(500, 400);
    side.pages.setCurrentIndex(1);
    side.pages.show();
    // Gives null if the window is not a TuneGridView. The constructor can't fail a test, so the
    // check belongs in the test itself.
    view = qobject_cast<TuneGridView*>(side.tabs->GridWidgetOfKey(key));
  }
  // Row 1 is the first track, since row 0 is the title row. The tests send their events to the
  // view's viewport at this point.
  QPoint Cell(int row) { return view->CellCenter(0, row); }
  TempDir dir;
  // The album list keeps a pointer to the store, so the store is declared before side and
  // destroyed after it.
  FakeStore store;
  AlbumSide side;
  int32_t key = 0;
  TuneGridView* view = nullptr;
};

}  // namespace

// Qt Test runs each private slot as a test of its own, with init before it and cleanup after it. A
// failed check returns from the slot at once.
class ListTabsTest : public QObject {
  Q_OBJECT

 private slots:
  // The panels write numbers by the default locale, so it is fixed here; otherwise the expected
  // commas would depend on the machine.
  void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  // Runs after a failed test too, so the German locale set in one test can't reach the next.
  void cleanup() { QLocale::setDefault(QLocale::system()); }

  // The panels measure their text once; what they ask of the layout must stay what a plain label
  // asks, or the window's smallest width and the panels' texts would change.
  void statisticsPanelsAskForWhatAPlainLabelAsks() {
    // Both labels share a parent and so begin with the same inherited font.
    QWidget parent;
    QLabel* panel = MakeStatisticsPanel(QString(), &parent);
    QLabel plain(&parent);
    plain.setFixedHeight(19);
    plain.setFrameShape(QFrame::NoFrame);
    plain.setAlignment(Qt::AlignCenter);
    plain.setTextFormat(Qt::PlainText);
    const auto check = [&](const QString& text) {
      // The same panel gets one text after another, so a size kept from the previous text would
      // show as a difference.
      panel->setText(text);
      plain.setText(text);
      QCOMPARE(panel->sizeHint(), plain.sizeHint());
      QCOMPARE(panel->minimumSizeHint(), plain.minimumSizeHint());
    };
    // Covers an empty text, a very long one, and one with accents and tags. The tags must be
    // measured as plain characters, not as bold text.
    const QString texts[] = {QStringLiteral("0 titles  ---  0:00  ---  0kb"), QString(),
                             QStringLiteral("100000 titles  ---  4984:22:40  ---  2,599,950kb"),
                             QStringLiteral("1 title  ---  0:07  ---  12kb"),
                             QStringLiteral("W  \u00c9t\u00e9  <b>x</b>")};
    for (const QString& text : texts) check(text);
    QFont bold = plain.font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    // A new font makes the sizes measured so far useless although the texts are the same, so all
    // texts are checked again.
    panel->setFont(bold);
    plain.setFont(bold);
    for (const QString& text : texts) check(text);
  }

  void categoryCaptionsAndHintsAfterLoadAndRename() {
    TempDir dir;
    TCatRec rock;
    rock.Key = 1;
    // The stored name begins with a blank, which must not appear in the caption or the hint.
    rock.Name = " Rock";
    QVERIFY(WriteRecordFile(dir.file("Categories.dex"), std::vector<TCatRec>{rock}));
    {
      // This side ends with the inner block, before another one loads the same folder, so the two
      // can share state through the disk alone.
      CategorySide side(dir.slash());
      QVERIFY(side.cats.Load("Categories"));
      QCOMPARE(side.pages.count(), 2);
      // Captions are compared with their blanks: after a load they stand behind the name, after a
      // rename on both sides.
      QCOMPARE(side.pages.tabText(1), QStringLiteral("Rock   "));
      QCOMPARE(side.pages.tabToolTip(0), QStringLiteral("View all titles"));
      QCOMPARE(side.pages.tabToolTip(1), QStringLiteral("View all \"Rock\" titles"));
      QCOMPARE(side.tabs->PanelOfKey(1)->text(), QStringLiteral("0 titles  ---  0:00  ---  0kb"));

      side.cats.RenameCategory(1, "Hard Rock");
      QCOMPARE(side.pages.tabText(1), QStringLiteral("  Hard Rock  "));
      QCOMPARE(side.pages.tabToolTip(1), QStringLiteral("View all \"Hard Rock\" titles"));

      // The delete acts on the current page, so the category's page has to be current first.
      side.pages.setCurrentIndex(1);
      side.cats.DeleteActiveCategory();
      QCOMPARE(side.pages.count(), 1);
      QCOMPARE(side.pages.currentIndex(), 0);
      QCOMPARE(side.pages.tabToolTip(0), QStringLiteral("View all titles"));
    }
    CategorySide again(dir.slash());
    QVERIFY(again.cats.Load("Categories"));
    QCOMPARE(again.pages.count(), 1);  // the delete was saved at once
  }

  // A category's grid is filled only when its tab is first shown; until then its panel counts from
  // the rows it was given, and deletes and updates made meanwhile reach both.
  void categoryGridsFillWhenTheirTabIsShown() {
    TempDir dir;
    CategorySide side(dir.slash());
    // No category file was written to this folder, and the load must still succeed.
    QVERIFY(side.cats.Load("Categories"));
    const int32_t jazz = side.cats.AddCategory("Jazz");
    const int32_t rock = side.cats.AddCategory("Rock");
    const std::vector<TTuneRec> tunes = {
        Tune(1, jazz, "Delta", 60, 1000000), Tune(2, rock, "Echo", 60, 1000000), Tune(3, jazz, "Bravo", 120, 2000000),
        Tune(4, jazz, "Charlie", 30, 500000), Tune(5, jazz, "Alpha", 10, 100000)};
    // The bulk load as the store makes it.
    side.cats.BeginUpdateAll();
    // One row more than there are tunes, for the title row; tune i then goes to row i + 1.
    side.mainGrid.SetRowCount(static_cast<int>(tunes.size()) + 1);
    for (size_t i = 0; i < tunes.size(); ++i) {
      side.mainGrid.FillRow(tunes[i], static_cast<int>(i) + 1);
      side.cats.GridOfKey(tunes[i].CategoryKey)->AddTuneRow(tunes[i], false);
    }
    side.cats.EndUpdateAll();
    // Jazz holds 60 + 120 + 30 + 10 = 220 seconds, or 3:40, and 3,600,000 bytes, shown in units of
    // 1000.
    QCOMPARE(side.tabs->PanelOfKey(jazz)->text(), QStringLiteral("4 titles  ---  3:40  ---  3,600kb"));

    // Meanwhile: one title deleted, one made longer.
    side.cats.GridOfKey(jazz)->DeleteRowByKey(4);
    // The main grid and the category's grid hold separate rows, so each change is made in both.
    side.mainGrid.DeleteRowByKey(4);
    TTuneRec longer = tunes[4];
    longer.Seconds = 70;
    side.mainGrid.UpdateRowByKey(longer, false);
    side.cats.GridOfKey(jazz)->UpdateRowByKey(longer, false);
    side.cats.UpdatePanelOfKey(jazz);
    // Without the 30 seconds of tune 4 and with tune 5 at 70, the sum is 60 + 120 + 70 = 250
    // seconds, or 4:10. The tab has not been opened yet, so this comes from the waiting rows.
    QCOMPARE(side.tabs->PanelOfKey(jazz)->text(), QStringLiteral("3 titles  ---  4:10  ---  3,100kb"));

    // Making the page current is what fills the grid.
    side.pages.setCurrentIndex(side.tabs->PageIndexOfKey(jazz));
    const TMyStringGrid* grid = side.tabs->GridOfKey(jazz);
    QVERIFY(grid != nullptr);
    std::vector<std::string> titles;
    for (int r = 1; r < grid->RowCount(); ++r) titles.push_back(grid->RowObject(r)->Title);
    // The rows were handed over as Delta, Bravo, Charlie, Alpha, so filling must sort them and
    // leave out the deleted Charlie.
    QCOMPARE(titles, (std::vector<std::string>{"Alpha", "Bravo", "Delta"}));  // one artist: by title
    QCOMPARE(grid->RowObject(1)->Seconds, 70);
    QCOMPARE(grid->Row(), 1);
    QCOMPARE(side.tabs->PanelOfKey(jazz)->text(), QStringLiteral("3 titles  ---  4:10  ---  3,100kb"));
    // A title added once the grid is filled goes straight in.
    const TTuneRec added = Tune(6, jazz, "Aardvark", 5, 100);
    side.mainGrid.AppendRow(added);
    // With true the row is placed by the sort order, so Aardvark comes before Alpha. The batch
    // adds above passed false.
    side.cats.GridOfKey(jazz)->AddTuneRow(added, true);
    QCOMPARE(grid->RowObject(1)->Title, std::string("Aardvark"));
    // Three titles, the added one and the title row.
    QCOMPARE(grid->RowCount(), 5);
  }

  // Many categories open without a window each: a grid's window is made once, with its rows, when
  // its tab is first shown or its window is asked for, and takes the all-tunes grid's hints.
  void categoryGridWindowIsMadeWhenFirstNeeded() {
    TempDir dir;
    QTabWidget pages;
    pages.addTab(new QWidget, QStringLiteral("ALL CATEGORIES"));
    QLabel mainPanel;
    TMyStringGrid mainGrid;
    QWidget mainWindow;
    mainWindow.setToolTip(QStringLiteral("hint"));
    // Records the grid of each call to the factory, so both the number of windows and the grid
    // each was made for can be checked.
    std::vector<const TMyStringGrid*> made;
    const auto factory = [&made](TMyStringGrid& grid, QWidget* parent) -> QWidget* {
      made.push_back(&grid);
      return new QWidget(parent);
    };
    // Built by hand rather than with CategorySide, because this test needs its own factory and a
    // main window with a hint. The tabs come before the list, so the list is destroyed first.
    TCategoryTabs tabs(&pages, &mainPanel, mainGrid, &mainWindow, factory, nullptr);
    TCatList cats(dir.slash());
    cats.SetView(&tabs);
    QVERIFY(cats.Load("Categories"));
    const int32_t jazz = cats.AddCategory("Jazz");
    const int32_t rock = cats.AddCategory("Rock");
    cats.BeginUpdateAll();
    cats.EndUpdateAll();
    pages.resize(400, 300);
    pages.show();
    // Showing the page control is not enough to make a window: the categories' own tabs are still
    // hidden.
    QVERIFY(made.empty());

    pages.setCurrentIndex(tabs.PageIndexOfKey(jazz));
    QCOMPARE(made, (std::vector<const TMyStringGrid*>{tabs.GridOfKey(jazz)}));
    // Asking for a window that exists must return it and not make another; the count at the end
    // would show a second one.
    QWidget* shown = tabs.GridWidgetOfKey(jazz);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->parentWidget(), pages.currentWidget());
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->toolTip(), QStringLiteral("hint"));

    QVERIFY(tabs.GridWidgetOfKey(rock) != nullptr);  // asked for while its tab is hidden
    pages.setCurrentIndex(tabs.PageIndexOfKey(rock));
    pages.setCurrentIndex(tabs.PageIndexOfKey(jazz));
    // Both tabs were opened again after their windows existed, so a third call to the factory
    // would mean that one was made twice.
    QCOMPARE(made.size(), size_t{2});
  }

  void categoryPanelFollowsTheLocale() {
    TempDir dir;
    CategorySide side(dir.slash());
    QVERIFY(side.cats.Load("Categories"));
    const int32_t key = side.cats.AddCategory("Jazz");
    side.cats.GridOfKey(key)->AppendRow(Tune(1, key, "x", 61, 1234567));
    // The main panel counts from the main grid, so the tune has to be put there as well as in the
    // category.
    side.tabs->MainGrid().AppendRow(Tune(1, key, "x", 61, 1234567));
    side.cats.UpdatePanels();
    // 61 seconds give 1:01, and 1,234,567 bytes are 1234.567 units, rounded up to 1,235.
    QCOMPARE(side.tabs->PanelOfKey(key)->text(), QStringLiteral("1 title  ---  1:01  ---  1,235kb"));
    QCOMPARE(side.mainPanel.text(), QStringLiteral("1 title  ---  1:01  ---  1,235kb"));

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The text is made when the panel is updated, so the new locale shows after this call, with a
    // point between the thousands.
    side.cats.UpdatePanelOfKey(key);
    QCOMPARE(side.tabs->PanelOfKey(key)->text(), QStringLiteral("1 title  ---  1:01  ---  1.235kb"));
  }

  void albumCaptionsItemsAndPanels() {
    TempDir dir;
    TAlbRec gamma;
    gamma.Key = 1;
    gamma.Name = "Gamma";
    // Writes the albums but no file of tracks; the album must then load as an empty one.
    QVERIFY(WriteRecordFile(dir.file("Albums_A.dex"), std::vector<TAlbRec>{gamma}));
    FakeStore store;
    store.tunes = {Tune(7, 1, "x", 61, 1234567)};
    {
      AlbumSide side(dir.slash());
      side.albums.SetStore(&store);
      QVERIFY(side.albums.Load("Albums"));
      QCOMPARE(side.pages.tabText(1), QStringLiteral("Gamma     "));
      // An empty album shows its time as 0:00:00, unlike an empty category, which shows 0:00.
      QCOMPARE(side.tabs->PanelOfKey(1)->text(), QStringLiteral("0 titles  ---  0:00:00  ---  0kb"));
      QCOMPARE(side.listView.topLevelItem(0)->text(0), QStringLiteral("Gamma"));
      // The number of titles stays blank for an empty album instead of showing 0.
      QCOMPARE(side.listView.topLevelItem(0)->text(1), QString());
      QWidget* grid = side.tabs->GridWidgetOfKey(1);
      QCOMPARE(grid->toolTip(), QString());
      QCOMPARE(grid->statusTip(), QStringLiteral("Right mouse click for pop-up menu"));

      std::unique_ptr<QMimeData> data(KeysData("7\n"));
      QCOMPARE(side.tabs->DropTunes(1, data.get(), std::nullopt), DropResult::Done);
      QCOMPARE(side.tabs->PanelOfKey(1)->text(), QStringLiteral("1 title  ---  1:01  ---  1,235kb"));
      QCOMPARE(side.listView.topLevelItem(0)->text(1), QStringLiteral("1"));
      QCOMPARE(side.listView.topLevelItem(0)->text(2), QStringLiteral("1:01"));
      QCOMPARE(side.tabs->GridOfKey(1)->RowObject(1)->TuneKey, 7);

      // The blanks around the new name are dropped in the list view and in what is saved, as the
      // second load shows.
      side.albums.RenameAlbum(1, " GAMMA ");
      QCOMPARE(side.pages.tabText(1), QStringLiteral("  GAMMA       "));
      QCOMPARE(side.listView.topLevelItem(0)->text(0), QStringLiteral("GAMMA"));
    }
    // No store is set this time, so the track and its totals must come from the saved files alone.
    AlbumSide again(dir.slash());
    QVERIFY(again.albums.Load("Albums"));
    QCOMPARE(again.pages.tabText(1), QStringLiteral("GAMMA     "));
    QCOMPARE(again.tabs->PanelOfKey(1)->text(), QStringLiteral("1 title  ---  1:01  ---  1,235kb"));
    QCOMPARE(again.tabs->GridOfKey(1)->RowCount(), 2);
  }

  void albumDropsTakeOnlyOurOwnData() {
    TempDir dir;
    FakeStore store;
    store.tunes = {Tune(7, 1, "x"), Tune(8, 1, "y")};
    AlbumSide side(dir.slash());
    side.albums.SetStore(&store);
    QVERIFY(side.albums.Load("Albums"));
    const int32_t key = side.albums.AddAlbum("Best");
    // Taken after the album was added, so any later difference comes from a drop that should have
    // been refused.
    const std::string onDisk = tw::testing::ReadBytes(dir.file("Albums_AT.dex"));

    QMimeData foreign;
    // The text names a tune the store knows, so the refusal must come from the missing data type
    // and not from an unknown key.
    foreign.setText(QStringLiteral("7"));
    foreign.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.mid"))});
    QCOMPARE(side.tabs->DropTunes(key, &foreign, std::nullopt), DropResult::Refused);
    // One unreadable key refuses the whole drop: key 7 is valid, yet it must not be added.
    std::unique_ptr<QMimeData> garbled(KeysData("7\nseven\n"));
    QCOMPARE(side.tabs->DropTunes(key, garbled.get(), std::nullopt), DropResult::Refused);
    QVERIFY(side.albums.KeysOfAlbum(key).empty());
    QCOMPARE(tw::testing::ReadBytes(dir.file("Albums_AT.dex")), onDisk);

    // A drop on the album's item in ALL ALBUMS appends.
    side.pages.resize(400, 300);
    side.pages.show();
    // The position of the album's item is known once the window is laid out, so the test waits for
    // it before measuring.
    QVERIFY(QTest::qWaitForWindowExposed(&side.pages));
    std::unique_ptr<QMimeData> data(KeysData("8\n7\n"));
    // The rectangle is in viewport coordinates, which is why the events go to the viewport and not
    // to the list view.
    const QPoint at = side.listView.visualItemRect(side.listView.topLevelItem(0)).center();
    QWidget* viewport = side.listView.viewport();
    QCOMPARE(SendDrag(viewport, QPoint(5, 240), data.get()), false);  // below the items
    QCOMPARE(SendDrag(viewport, at, &foreign), false);
    QVERIFY(SendDrag(viewport, at, data.get()));
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    // The tracks keep the order of the payload, 8 before 7, and are not sorted by key.
    QCOMPARE(side.albums.KeysOfAlbum(key), (std::vector<std::string>{"8", "7"}));
  }

  void dropOnAnAlbumGridInsertsBeforeTheRowUnderIt() {
    ShownAlbum a;
    // Stops here if the window was not the expected class, before the null pointer is used.
    QVERIFY(a.view);
    QVERIFY(QTest::qWaitForWindowExposed(&a.side.pages));
    QWidget* rows = a.view->viewport();
    QMimeData foreign;
    foreign.setText(QStringLiteral("4"));
    QCOMPARE(SendDrag(rows, a.Cell(2), &foreign), false);

    std::unique_ptr<QMimeData> data(KeysData("4\n"));
    // A drop is preceded by an enter and a move at the same place, as in a real drag.
    QVERIFY(SendDrag(rows, a.Cell(2), data.get()));
    QDropEvent drop(QPointF(a.Cell(2)), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rows, &drop);
    // The drop was on row 2, so tune 4 goes before track 2. The list, the file and the grid are
    // checked separately, since each holds its own copy of the order.
    QCOMPARE(a.side.albums.KeysOfAlbum(a.key), (std::vector<std::string>{"1", "4", "2", "3"}));
    QCOMPARE(TrackKeysOnDisk(a.dir), (std::vector<int32_t>{1, 4, 2, 3}));
    QCOMPARE(a.view->Grid().RowObject(2)->TuneKey, 4);
    // The inserted track becomes selected, although nobody clicked it.
    QVERIFY(a.view->Grid().IsRowSelected(2));
  }

  void reorderingAnAlbumGridReordersTheAlbum() {
    ShownAlbum a;
    QVERIFY(QTest::qWaitForWindowExposed(&a.side.pages));
    QWidget* rows = a.view->viewport();
    // Replaces the system's drag loop, which would wait for a real mouse. The view hands over the
    // data, and the runner plays enter, move and drop at once.
    a.view->SetDragRunner([&](QMimeData* data) {
      // The runner receives ownership of the data, so it has to free it; the events below use it
      // only until the runner returns.
      std::unique_ptr<QMimeData> owned(data);
      QDragEnterEvent enter(a.Cell(3), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(rows, &enter);
      QDragMoveEvent move(a.Cell(1), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(rows, &move);
      QDropEvent drop(QPointF(a.Cell(1)), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(rows, &drop);
      // Tells the view which action the drop ended with, as a real drag loop would.
      return drop.dropAction();
    });
    SendMouse(rows, QEvent::MouseButtonPress, a.Cell(3), Qt::LeftButton, Qt::LeftButton);
    // Two pixels beyond the system's drag distance, so the move counts as a drag and not as an
    // unsteady click. The checks below run no event loop, so the whole drag has to happen inside
    // these calls.
    SendMouse(rows, QEvent::MouseMove, a.Cell(3) + QPoint(0, QApplication::startDragDistance() + 2),
              Qt::NoButton, Qt::LeftButton);
    SendMouse(rows, QEvent::MouseButtonRelease, a.Cell(1), Qt::LeftButton, Qt::NoButton);

    // Track 3 was dropped on row 1 and so goes before track 1; the other two keep their order.
    QCOMPARE(a.side.albums.KeysOfAlbum(a.key), (std::vector<std::string>{"3", "1", "2"}));
    QCOMPARE(TrackKeysOnDisk(a.dir), (std::vector<int32_t>{3, 1, 2}));
    QCOMPARE(a.view->Grid().RowObject(1)->TuneKey, 3);
    QVERIFY(a.view->Grid().IsRowSelected(1));  // the moved row stays selected
  }
};

// Creates the application object that widgets need and runs the slots. The include below is
// required because a class with Q_OBJECT is defined in a source file instead of a header.
QTEST_MAIN(ListTabsTest)
#include "listtabs_wtest.moc"
