// The library panel in the main window: keyboard moves reach the commands, the drop targets act on
// what was dragged, and the name dialog refuses ampersands.
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

#include "../process/large_library.h"
#include "../process/library_fixture.h"
#include "app/ui/dropbutton.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "app/ui/renamedlg.h"
#include "drop_events.h"
#include "grid/tabs/albumtabs.h"
#include "grid/ui/tunegridview.h"
#include "patience.h"
#include "platform/appdir.h"
#include "platform/fileio.h"
#include "player/playcontroller.h"
#include "player/ui/cdpanel.h"
#include "store/alblist.h"

namespace tw {

namespace {

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
  QCoreApplication::sendEvent(w, &e);
}

// A left click at pos.
void Click(QWidget* w, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, modifiers);
  SendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Presses at from and moves far enough for a drag to begin.
void StartDrag(QWidget* w, QPoint from) {
  SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 4, 0), Qt::NoButton,
            Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
}

using testing::DropOn;

// A Standard MIDI File of one note held for the given seconds (120 beats a minute, 480 ticks a beat).
std::string MidiOfSeconds(int seconds) {
  std::string delta;
  for (uint32_t v = static_cast<uint32_t>(seconds) * 960;; v >>= 7) {
    delta.insert(delta.begin(), static_cast<char>((v & 0x7F) | (delta.empty() ? 0 : 0x80)));
    if (v < 0x80) break;
  }
  std::string track = std::string("\x00\xFF\x51\x03\x07\xA1\x20\x00\x90\x3C\x60", 11) + delta +
                      std::string("\x80\x3C\x00\x00\xFF\x2F\x00", 7);
  std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk\x00\x00\x00", 21);
  return midi + static_cast<char>(track.size()) + track;
}

// The main window over a library of Air, Bourree and Chaconne (category Jazz, album Best), started.
struct Started {
  // before: changes the library's files before the start.
  explicit Started(const std::function<void(const std::string& lib)>& before = {}) {
    lib = dir.file("lib") + "/";
    EnsureLibraryFolder(lib);
    testing::WriteFixtureLibrary(lib, {"Air", "Bourree", "Chaconne"}, dir.path());
    testing::WriteBytes(lib + "Tunewright.ini",
                        "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
    if (before) before(lib);
    frm = std::make_unique<TMasterFrm>(lib, std::vector<std::string>{});
    frm->FormCreate("/bin/tw");
    frm->show();
    started = QTest::qWaitFor([this] { return frm->core().startupComplete(); }, testing::Patience(30000));
  }
  TLibraryPanel& panel() { return *frm->library(); }
  // A title of the given length, requested as a second start would ("P"): it plays with no program.
  void PlayOnItsOwn(int seconds) {
    const std::string midi = dir.file("alone.mid");
    testing::WriteBytes(midi, MidiOfSeconds(seconds));
    frm->core().progActive = false;
    frm->core().requests().PushBatch({"P" + midi});
    frm->core().DrainRequests();
  }
  TuneGridView* mainView() { return qobject_cast<TuneGridView*>(panel().AllCatTW); }

  testing::TempDir dir;
  std::string lib;
  std::unique_ptr<TMasterFrm> frm;
  bool started = false;
};

}  // namespace

class LibraryTest : public QObject {
  Q_OBJECT

  testing::TempDir log_;
  std::string LastBox() const {
    const std::string log = testing::ReadBytes(log_.file("dialogs.log"));
    const size_t end = log.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const size_t start = log.rfind('\n', end);
    return log.substr(start == std::string::npos ? 0 : start + 1,
                      end - (start == std::string::npos ? 0 : start + 1) + 1);
  }

 private slots:
  void initTestCase() {
    // Every box is logged and answered Cancel.
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(log_.file("dialogs.log")));
    // Titles played here render to a file, not a sound card.
    qputenv("TUNEWRIGHT_AUDIO_FILE", QByteArray::fromStdString(log_.file("out.wav")));
    qputenv("TUNEWRIGHT_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
    // The event log: which titles started, in order.
    qputenv("TUNEWRIGHT_TRACE", QByteArray::fromStdString(log_.file("trace.log")));
  }

  // The keys of the "play" events of the event log, in order.
  std::vector<std::string> Plays() const {
    std::vector<std::string> keys;
    std::istringstream log(testing::ReadBytes(log_.file("trace.log")));
    for (std::string line; std::getline(log, line);) {
      std::istringstream fields(line);
      std::string ms, pid, event, detail;
      fields >> ms >> pid >> event >> detail;
      if (event == "play") keys.push_back(detail);
    }
    return keys;
  }

  void popUpPlayEntriesFollowTheirTwinsAndPlayTheirTitles() {
    Started s;
    QVERIFY(s.started);
    TLibraryPanel& p = s.panel();
    // ALL ALBUMS with the album "Best" (all three titles, keys 1 to 3) selected.
    p.AllAlbLV->setCurrentItem(p.AllAlbLV->topLevelItem(0));
    p.AllAlbLV->topLevelItem(0)->setSelected(true);
    emit p.AlbPopUp->aboutToShow();
    for (const char* name : {"Titlesselected18", "Albumselected6", "Allalbums7"}) {
      QVERIFY2(p.Action(name) && p.Action(name)->isVisible(), name);
    }
    QVERIFY(!p.Action("Titlesselected18")->isEnabled());  // never on ALL ALBUMS
    QVERIFY(p.Action("Albumselected6")->isEnabled());
    QVERIFY(p.Action("Allalbums7")->isEnabled());
    QCOMPARE(p.Action("Allalbums5")->text(), QStringLiteral("A&ll albums"));

    const auto programAfter = [&](const char* name) {
      // Without an active program the titles play at once (with one, a pop-up asks where).
      s.frm->core().progList.reset();
      s.frm->core().progActive = false;
      p.Action(name)->trigger();
      return s.frm->core().progList.value_or(std::vector<std::string>{});
    };
    const std::vector<std::string> all{"1", "2", "3"};
    QCOMPARE(programAfter("Albumselected6"), all);
    QCOMPARE(programAfter("Albumselected4"), all);
    QCOMPARE(programAfter("Allalbums7"), all);
    // The category pop-up: the active category (ALL CATEGORIES) and all categories.
    emit p.NewCatPopUp->aboutToShow();
    for (const char* name : {"Titlesselected13", "Activecategory5", "Allcategories6"}) {
      QVERIFY2(p.Action(name) && p.Action(name)->isVisible(), name);
    }
    QCOMPARE(programAfter("Allcategories6"), all);
    p.Categories->setCurrentIndex(1);  // Jazz
    emit p.NewCatPopUp->aboutToShow();
    QVERIFY(p.Action("Activecategory5")->isEnabled());  // as its twin: a category tab is open
    std::vector<std::string> jazz = programAfter("Activecategory5");
    std::sort(jazz.begin(), jazz.end());
    QCOMPARE(jazz, all);
  }

  void theBusyStateLocksTheSliderAndTheStepsAndAGrooveClickSeeks() {
    Started s;
    QVERIFY(s.started);
    TMasterPlayer& player = s.frm->player();
    TMMSlider* slider = player.MMSlider1();
    auto* back = s.frm->findChild<QWidget*>(QStringLiteral("Back"));
    auto* next = s.frm->findChild<QWidget*>(QStringLiteral("PlayNext"));
    QVERIFY(slider && back && next);
    s.frm->BeginBusy();
    QVERIFY(!slider->isEnabled());
    QVERIFY(!back->isEnabled());
    QVERIFY(!next->isEnabled());
    s.frm->EndBusy();
    QVERIFY(slider->isEnabled());

    // A 40-second title plays; a click at three quarters of the groove moves play there, and the
    // next ticks keep the thumb where the click put it.
    s.PlayOnItsOwn(40);
    QTRY_VERIFY_WITH_TIMEOUT(slider->maximum() >= 39 && slider->maximum() <= 41, testing::Patience(30000));
    const QPoint at(slider->width() * 3 / 4, slider->height() / 2);
    Click(slider, at);
    const int clicked = slider->value();
    QVERIFY2(clicked >= 25, qPrintable(QString::number(clicked)));
    QTest::qWait(700);  // past the next tick
    QVERIFY2(slider->value() >= clicked, qPrintable(QString::number(slider->value())));
  }

  // Air plays, looping, with the GM reset before each start. While it starts again (its reset file
  // playing), the user picks "PLAY: &Replace program" for Chaconne from the grid's pop-up, or drops
  // Bourree from the grid on "Add + Play": that title is the one that plays next, not Air.
  void aPlayCommandGivenWhileATitleStartsIsTheOneThatPlays() {
    const struct {
      const char* name;
      std::function<void(Started&)> command;
      std::string plays;
      std::vector<std::string> program;
    } cases[] = {
        {"pop-up: replace program",
         [](Started& s) {
           // The entry is picked by its key once the menu is up.
           QTimer::singleShot(0, [] {
             if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_R);
           });
           QTest::mouseClick(s.mainView()->viewport(), Qt::RightButton, {}, s.mainView()->CellCenter(2, 3));
         },
         "3",
         {"3"}},
        {"drop on Add + Play",
         [](Started& s) {
           QPushButton* addPlay = s.frm->player().PlayReplaceDropButton();
           s.mainView()->SetDragRunner([addPlay](QMimeData* data) {
             const std::unique_ptr<QMimeData> owned(data);
             return DropOn(addPlay, addPlay->rect().center(), data) ? Qt::CopyAction : Qt::IgnoreAction;
           });
           StartDrag(s.mainView()->viewport(), s.mainView()->CellCenter(2, 2));
         },
         "2",
         {"2", "1"}},
    };
    for (const auto& c : cases) {
      Started s([](const std::string& lib) {
        testing::WriteBytes(lib + "Tunewright.ini",
                            "[Setup]\r\nGMReset=1\r\nAutoLooping=1\r\n[Format]\r\nTop=20\r\nLeft=20\r\n"
                            "Width=800\r\nHeight=560\r\n");
      });
      QVERIFY2(s.started, c.name);
      // Chaconne is the grid's selection, for the pop-up to take.
      QTest::mouseClick(s.mainView()->viewport(), Qt::LeftButton, {}, s.mainView()->CellCenter(2, 3));
      PlayController& player = s.frm->player().Controller();
      const size_t before = Plays().size();
      s.frm->core().progList = std::vector<std::string>{"1"};
      s.frm->core().progIndex = -1;
      player.AdvanceProgram(true);
      QTRY_VERIFY_WITH_TIMEOUT(Plays().size() > before, testing::Patience(30000));
      // The next start of Air (the end of the title is met by the play tick) takes the command.
      size_t playsAtCommand = 0;
      QTimer probe;
      QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!player.PlayStarting()) return;
        probe.stop();
        playsAtCommand = Plays().size();
        c.command(s);
      });
      probe.start(0);
      QTRY_VERIFY_WITH_TIMEOUT(playsAtCommand > 0 && Plays().size() > playsAtCommand, testing::Patience(30000));
      QCOMPARE(Plays()[playsAtCommand], c.plays);
      QCOMPARE(s.frm->core().progList.value_or(std::vector<std::string>{}), c.program);
      QVERIFY2(s.frm->core().progActive, c.name);
    }
  }

  // Air plays, looping, with the GM reset before each start. The user clicks Stop while Air starts
  // again (its reset file playing): Air does not start. The player is left as Stop leaves a title
  // that played: Air named and waiting at its start, the program active, Pause off, and the same
  // button, now "Play", plays Air again.
  void aStopGivenWhileATitleStartsLeavesItWaitingForPlay() {
    Started s([](const std::string& lib) {
      testing::WriteBytes(lib + "Tunewright.ini",
                          "[Setup]\r\nGMReset=1\r\nAutoLooping=1\r\n[Format]\r\nTop=20\r\nLeft=20\r\n"
                          "Width=800\r\nHeight=560\r\n");
    });
    QVERIFY(s.started);
    TMasterPlayer& area = s.frm->player();
    PlayController& player = area.Controller();
    QToolButton* oneStop = area.Button("OneStop");
    const size_t before = Plays().size();
    player.PlayReplaceDragDrop({"1"});  // "Add + Play"
    QTRY_VERIFY_WITH_TIMEOUT(Plays().size() > before, testing::Patience(30000));
    // The next start of Air (the end of the title is met by the play tick) meets the click.
    size_t playsAtStop = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!player.PlayStarting()) return;
      probe.stop();
      playsAtStop = Plays().size();
      QVERIFY(oneStop->isEnabled());
      QTest::mouseClick(oneStop, Qt::LeftButton);
    });
    probe.start(0);
    // The start is over once the advance that made it has returned.
    QTRY_VERIFY_WITH_TIMEOUT(playsAtStop > 0 && !player.Advancing(), testing::Patience(30000));
    QCOMPARE(Plays().size(), playsAtStop);
    QCOMPARE(area.Midi().GetMode(), mpsStopped);
    QVERIFY(player.StopRequested());  // the play tick does not go on by itself
    QVERIFY(s.frm->core().progActive);
    QVERIFY(area.Music1()->isEnabled());
    QVERIFY(!area.Button("Pause")->isEnabled());
    QVERIFY(oneStop->isEnabled());
    QCOMPARE(oneStop->toolTip(), QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(area.CDPanelP1()->TitleValue()->FullText(), std::string("Air"),
                              testing::Patience(5000));

    QTest::mouseClick(oneStop, Qt::LeftButton);
    QCOMPARE(area.Midi().GetMode(), mpsPlaying);
    QCOMPARE(player.PlayingKey(), 1);
    QCOMPARE(oneStop->toolTip(), QStringLiteral("Stop"));
    QVERIFY(area.Button("Pause")->isEnabled());
  }

  // Files dropped on the tune grid: the summary of the drop stays in the status line when the pointer
  // comes to rest on the grid (whose hint would replace it), until the user presses a key or a button.
  void theSummaryOfADropOnTheGridStaysUntilTheUserActs() {
    Started s;
    QVERIFY(s.started);
    QWidget* grid = s.mainView()->viewport();
    QWidget* albums = s.panel().AllAlbLV->viewport();
    const std::string drop = s.dir.file("drop");
    QVERIFY(ForceDirectories(drop + "/folder.mid"));
    testing::WriteBytes(drop + "/good.mid", testing::MidiWithPitch(70));
    testing::WriteBytes(drop + "/damaged.mid",
                        std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x02\x01\xE0MTrk\x00\x00\xFF\xFF", 22));
    testing::WriteBytes(drop + "/notes.txt", "just words");
    QMimeData files;
    QList<QUrl> urls;
    for (const char* name : {"good.mid", "damaged.mid", "notes.txt", "folder.mid"})
      urls << QUrl::fromLocalFile(QString::fromStdString(drop + "/" + name));
    files.setUrls(urls);
    QTest::mouseMove(albums, albums->rect().center());
    QVERIFY(DropOn(grid, grid->rect().center(), &files));
    const QString summary = QStringLiteral("Done: 3 of 4 files not added (1 damaged, 1 not MIDI, 1 not a file)");
    QCOMPARE(s.frm->statusPanel()->text(), summary);
    QVERIFY(s.panel().AllCatPT->text().startsWith(QStringLiteral("4 titles")));
    // The pointer rests on the grid, as after the drop: the window system tells the grid it entered.
    QTest::mouseMove(grid, grid->rect().center());
    QCOMPARE(s.frm->statusPanel()->text(), summary);
    // The user does something else: the hints are back.
    QTest::keyClick(s.frm.get(), Qt::Key_Shift);
    QTest::mouseMove(albums, albums->rect().center());
    QTest::mouseMove(grid, grid->rect().center());
    QCOMPARE(s.frm->statusPanel()->text(), QStringLiteral("Right mouse click for pop-up menu"));
  }

  // Files dropped on the window are imported in a busy state; at its end the Titles menu and the
  // steps are as their own rules say, not simply enabled.
  void theEndOfABusyImportKeepsEachCommandsOwnState() {
    Started s;
    QVERIFY(s.started);
    TLibraryPanel& p = s.panel();
    QAction* titles = p.Action("Title1");
    auto* back = s.frm->findChild<QWidget*>(QStringLiteral("Back"));
    auto* next = s.frm->findChild<QWidget*>(QStringLiteral("PlayNext"));
    QVERIFY(titles && back && next);
    int dropped = 0;
    const auto dropATune = [&] {
      const std::string file = s.dir.file("dropped" + std::to_string(++dropped) + ".mid");
      testing::WriteBytes(file, MidiOfSeconds(1 + dropped));
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
      return DropOn(s.frm.get(), QPoint(10, 10), &data);
    };

    // Ctrl+click takes the selected title out of the selection: nothing is selected.
    TuneGridView* view = s.mainView();
    for (int row = 1; row <= 3; ++row) {
      if (view->Grid().IsRowSelected(row)) {
        Click(view->viewport(), view->CellCenter(2, row), Qt::ControlModifier);
      }
    }
    QVERIFY(p.Views().CatSelKeys.empty());
    QVERIFY(!titles->isEnabled());
    QVERIFY(dropATune());
    QCOMPARE(p.CategoryTabs().ActiveGrid().RowCount(), 5);  // the title row and four tunes
    QVERIFY(!titles->isEnabled());  // still nothing selected

    Click(view->viewport(), view->CellCenter(2, 1));
    QVERIFY(titles->isEnabled());
    QVERIFY(dropATune());
    QVERIFY(titles->isEnabled());

    // One title plays on its own: there is nothing to step back or on to.
    s.PlayOnItsOwn(40);
    QTRY_VERIFY_WITH_TIMEOUT(s.frm->seams.playerIsPlaying(), testing::Patience(30000));
    QVERIFY(!back->isEnabled() && !next->isEnabled());
    QVERIFY(dropATune());
    QVERIFY(!back->isEnabled());
    QVERIFY(!next->isEnabled());
  }

  void aLargeLibraryShowsItsCountsAndFirstRows() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(ForceDirectories(lib));
    testing::LargeLibrary spec;
    spec.tunes = 20000;
    testing::WriteLargeLibrary(lib, spec, dir.path());
    testing::WriteBytes(lib + "Tunewright.ini", "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
    TMasterFrm frm(lib, {});
    frm.FormCreate("/bin/tw");
    frm.show();
    QVERIFY(QTest::qWaitFor([&] { return frm.core().startupComplete(); }, testing::Patience(30000)));
    TLibraryPanel& p = *frm.library();
    QCOMPARE(p.Categories->count(), 1 + spec.categories);
    QCOMPARE(p.AllAlbLV->topLevelItemCount(), spec.albums);
    QVERIFY2(p.AllCatPT->text().startsWith(QStringLiteral("20000 titles  ---  ")), qPrintable(p.AllCatPT->text()));
    // Every category's grid holds its titles, shown or not: the key lists that saving, mail and
    // reports read are whole.
    std::vector<std::string> keys;
    p.MainTuneGrid().GetAllKeys(keys);
    QCOMPARE(keys.size(), size_t{20000});
    // The first tab's rows are sorted at once: the first row is the least by the sort column.
    const TMyStringGrid& grid = p.MainTuneGrid();
    const std::string first = grid.Cell(grid.SortColumn, 1), second = grid.Cell(grid.SortColumn, 2);
    QVERIFY2(first <= second, (first + " / " + second).c_str());
    for (int r = 3; r < grid.RowCount(); r += 997) QVERIFY(grid.Cell(grid.SortColumn, r) >= first);
  }

  void aDragEnteringAllAlbumsOverEmptySpaceDropsOnTheRowItReaches() {
    Started s;
    QVERIFY(s.started);
    TLibraryPanel& p = s.panel();
    TuneGridView* view = s.mainView();
    QTreeWidgetItem* best = p.AllAlbLV->topLevelItem(0);
    QVERIFY(best != nullptr);
    QWidget* target = p.AllAlbLV->viewport();
    const QPoint empty(5, target->height() - 5), onItem = p.AllAlbLV->visualItemRect(best).center();
    bool entered = false, refusedOverEmpty = false;
    view->SetDragRunner([&](QMimeData* data) {
      const std::unique_ptr<QMimeData> owned(data);
      QDragEnterEvent enter(empty, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &enter);
      entered = enter.isAccepted();
      QDragMoveEvent overEmpty(empty, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &overEmpty);
      refusedOverEmpty = !overEmpty.isAccepted();
      QDragMoveEvent overRow(onItem, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &overRow);
      if (!overRow.isAccepted()) return Qt::IgnoreAction;
      QDropEvent drop(QPointF(onItem), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &drop);
      return drop.isAccepted() ? Qt::CopyAction : Qt::IgnoreAction;
    });
    StartDrag(view->viewport(), view->CellCenter(2, 2));
    QVERIFY(entered);
    QVERIFY(refusedOverEmpty);
    QCOMPARE(p.AlbList().Albums().front().Tracks.size(), size_t{4});
    QCOMPARE(p.AlbList().Albums().front().Tracks.back().TuneKey, 2);
  }

  void keyboardMoveThenTitlesDeleteNamesTheSelectedTitle() {
    Started s;
    QVERIFY(s.started);
    TuneGridView* view = s.mainView();
    // A click on Air makes it the category side's selection; then the arrow key moves on.
    Click(view->viewport(), view->CellCenter(2, 1));
    QCOMPARE(s.panel().Views().CatSelKeys, std::vector<std::string>{"1"});
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    QAction* del = s.panel().Action("Delete4");
    QVERIFY(del && del->isVisible());
    del->trigger();
    QCOMPARE(LastBox(),
             std::string("3|12|0|Permanently delete \"Bourree\" from the database and all albums?"));
  }

  void aResizeGivesTheActiveSidesGridTheFocus() {
    Started s;
    QVERIFY(s.started);
    QWidget* slider = s.frm->findChild<QWidget*>(QStringLiteral("MMSlider1"));
    QVERIFY(slider);
    slider->setFocus();
    s.frm->resize(s.frm->width() + 40, s.frm->height() + 20);
    QCOMPARE(s.frm->focusWidget(), static_cast<QWidget*>(s.mainView()));

    s.panel().Views().AlbumsChange();  // the album side becomes the active side
    QWidget* albumSide = s.frm->focusWidget();
    QVERIFY(albumSide && albumSide != s.mainView());
    slider->setFocus();
    s.frm->resize(s.frm->width() - 40, s.frm->height() - 20);
    QCOMPARE(s.frm->focusWidget(), albumSide);
  }

  void dropsOnEditTrashAndAnAlbum() {
    Started s;
    QVERIFY(s.started);
    TLibraryPanel& p = s.panel();
    TuneGridView* view = s.mainView();
    const QPoint button(5, 5);

    // Titles dragged from the category grid onto Delete: the store question for that title.
    view->SetDragRunner([&](QMimeData* data) {
      const std::unique_ptr<QMimeData> owned(data);  // the grid's runner takes the payload
      return DropOn(p.TrashCat, button, data) ? Qt::CopyAction : Qt::IgnoreAction;
    });
    StartDrag(view->viewport(), view->CellCenter(2, 3));
    QTRY_COMPARE(LastBox(),
                 std::string("3|12|0|Permanently delete \"Chaconne\" from the database and all albums?"));

    // ... onto Edit: the tune dialog.
    view->SetDragRunner([&](QMimeData* data) {
      const std::unique_ptr<QMimeData> owned(data);
      return DropOn(p.EditCat, button, data) ? Qt::CopyAction : Qt::IgnoreAction;
    });
    StartDrag(view->viewport(), view->CellCenter(2, 2));
    QTRY_VERIFY(LastBox().find(" Edit MIDI information") != std::string::npos);

    // ... onto the album's item: appended to the album; between the items: refused.
    QTreeWidgetItem* best = p.AllAlbLV->topLevelItem(0);
    QVERIFY(best != nullptr);
    const QPoint onItem = p.AllAlbLV->visualItemRect(best).center();
    bool tookBelow = true;
    view->SetDragRunner([&](QMimeData* data) {
      const std::unique_ptr<QMimeData> owned(data);
      tookBelow = DropOn(p.AllAlbLV->viewport(), QPoint(5, p.AllAlbLV->viewport()->height() - 5), data);
      return DropOn(p.AllAlbLV->viewport(), onItem, data) ? Qt::CopyAction : Qt::IgnoreAction;
    });
    StartDrag(view->viewport(), view->CellCenter(2, 1));
    QVERIFY(!tookBelow);
    QCOMPARE(p.AlbList().Albums().front().Tracks.size(), size_t{4});
    QCOMPARE(p.AlbList().Albums().front().Tracks.back().TuneKey, 1);

    // The category tab row dragged onto Delete: the category question; ALL CATEGORIES is refused.
    QTabBar* tabs = p.Categories->tabBar();
    bool tookAll = true;
    p.SetDragRunner([&](QMimeData* data, QWidget*) {
      const bool took = DropOn(p.TrashCat, button, data);
      if (p.Categories->currentIndex() == 0) tookAll = took;
      return took ? Qt::CopyAction : Qt::IgnoreAction;
    });
    StartDrag(tabs, tabs->tabRect(0).center());
    QVERIFY(!tookAll);
    StartDrag(tabs, tabs->tabRect(1).center());
    QTRY_COMPARE(LastBox(), std::string("3|12|0|Permanently delete all \"Jazz\" titles from the database?"));
    QCOMPARE(p.Views().DragKeys.size(), size_t{3});
  }

  // The window manager draws the caption in the title bar, bold as a rule, beside its icon and
  // buttons: the dialog is wide enough for both, and its buttons stay centred.
  // An album's name takes the room the short Titles and Duration columns leave it: on an album side
  // widened for it, the whole name.
  void albumNamesShowWhole() {
    const QString name = QStringLiteral("Winter Fantasies for Strings");
    Started s([&](const std::string& lib) {
      testing::WriteBytes(lib + "Tunewright.ini", "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n"
                                                  "AlbPanelWidth=400\r\n");
      TAlbRec album;
      album.Key = 1;
      album.Name = name.toStdString();
      WriteRecordFile(lib + "Albums_A.dex", std::vector<TAlbRec>{album});
    });
    QVERIFY(s.started);
    QTreeWidget* list = s.panel().AllAlbLV;
    s.panel().Albums->setCurrentIndex(0);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->topLevelItem(0)->text(0), name);
    QVERIFY(list->columnWidth(0) > list->fontMetrics().horizontalAdvance(name));
    for (const int c : {1, 2}) QVERIFY(list->columnWidth(c) <= list->header()->sectionSizeHint(c) + 2);
  }

  void renameDialogShowsItsCaptionWhole() {
    TRenamer dialog;
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const char* caption : {"Enter new category name", "Enter new album name", "A"}) {
      dialog.SetCaption(caption);
      QVERIFY(dialog.width() >= metrics.horizontalAdvance(QString::fromLatin1(caption)) + 6 * metrics.height());
      QVERIFY(dialog.width() >= 236);
      const int left = dialog.BitBtn1->x();
      const int right = dialog.width() - (dialog.BitBtn2->x() + dialog.BitBtn2->width());
      QVERIFY2(std::abs(left - right) <= 3, caption);
    }
  }

  void renameDialogRefusesAmpersands() {
    TRenamer dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.Edit1->setText(QStringLiteral("Rock & Roll"));
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("\"&\" not allowed!  Please retry..."));
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);  // still refused until the text is edited
    QVERIFY(dialog.isVisible());
    dialog.Edit1->setText(QStringLiteral("   "));
    QTest::keyClick(dialog.Edit1, Qt::Key_Return);  // blank: stays open, no message
    QVERIFY(dialog.isVisible());
    dialog.Edit1->setText(QStringLiteral("  Jazz "));
    QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.NewName(), std::string("Jazz"));
  }
};

}  // namespace tw

QTEST_MAIN(tw::LibraryTest)
#include "library_wtest.moc"
