// The play-list window over a player on the fake sequencer: what the grid and the summary show, and
// the keys, clicks and buttons of the window.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "../program/player_fakes.h"
#include "grid/ui/tunegridview.h"
#include "player/ui/viewprog.h"

namespace tw {

// Shows the play-list window over a PlayController whose store, files, dialogs, clock and
// sequencer are fakes. World fills the store and the program list, starts the first title and
// opens the window. When the player asks its view for a refresh, WindowView passes that on to the
// window, which fills the grid and the summary again. The slots act through the window or the
// player and read the outcome from the grid cells, the label, the program fields and the sequencer
// mode; where they change the store or the player directly, they call Refresh themselves.
class PlayListWindowTest : public QObject {
  Q_OBJECT

  // The player refreshes the window as the main window's view does.
  struct WindowView : testing::RecordingView {
    // Null until World's constructor sets it: the player needs the view, and the window needs the
    // player, so the view exists before its window.
    TViewProgFrm* window = nullptr;
    void RefreshProgramWindow() override {
      if (window) window->Refresh();
    }
  };

  // Members are built in the order declared and later ones use earlier ones, so the order matters:
  // paths and store need dir, clock needs seq, and player needs nearly all of them. The window
  // comes last and is therefore destroyed first, while the player still exists.
  struct World {
    testing::TempDir dir;
    PlayerPaths paths{dir.slash(), dir.slash() + "TempTune/", dir.slash() + "TempTrash/"};
    testing::FakePlayStore store{dir};
    testing::FakePlayFiles files;
    testing::FakeDialogs dialogs;
    WindowView view;
    ProgramFields fields;
    // Owned by midi from the next member on; the raw pointer is kept for the clock.
    testing::FakeSequencer* seq = new testing::FakeSequencer;
    TMyMidi midi{std::unique_ptr<ISequencer>(seq)};
    testing::FakeClock clock{*seq};
    PlayController player{midi, store,       files,        dialogs,       clock,
                          view, fields.list, fields.index, fields.active, paths};
    // The lambda holds this, so a World must stay where it was built.
    TViewProgFrm window{player, [this](int32_t key, TTuneRec& rec) { return store.ReadByKey(rec, key); }};

    explicit World(int titles) {
      ForceDirectories(paths.tempTuneDir);
      ForceDirectories(paths.tempTrashDir);
      std::vector<std::string> keys;
      for (int k = 1; k <= titles; ++k) {
        // The songs last 60 s each, but the records give durations of 120, 95 and 0 s, so a total
        // can show which of the two it was added up from.
        store.Add(k, testing::SongOfMs(60000), "", k == 1 ? 120 : (k == 2 ? 95 : 0));
        keys.push_back(std::to_string(k));
      }
      fields.list = keys;
      // Set before the program starts, so that refreshes the player asks for on the way reach the
      // window.
      view.window = &window;
      player.AdvanceProgram(true);
      window.show();
      window.Refresh();
    }
    QString Cell(int col, int row) { return QString::fromStdString(window.SG1().Cell(col, row)); }
  };

 private slots:
  void showsTitlesTotalAndTheCurrentState() {
    World w(3);
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Music program titles"));
    // The header row and three titles; row 0 is the header, so title k is in row k.
    QCOMPARE(w.window.SG1().RowCount(), 4);
    QCOMPARE(w.Cell(0, 0), QStringLiteral("Order"));
    // The current title shows its state where the others show their order number.
    QCOMPARE(w.Cell(0, 1), QStringLiteral("Playing"));
    QCOMPARE(w.Cell(0, 2), QStringLiteral("2"));
    QCOMPARE(w.Cell(1, 2), QStringLiteral("Title 2"));
    QCOMPARE(w.Cell(2, 2), QStringLiteral("First Last2"));
    // 120 + 95 + 0 = 215 s, which is 3:35.
    QCOMPARE(w.window.Label1()->text(), QStringLiteral("3 title(s)  ---  3:35"));
    QVERIFY(w.window.SG1().IsRowSelected(1));
    w.player.PauseClick();
    w.window.Refresh();
    QCOMPARE(w.Cell(0, 1), QStringLiteral("Paused"));
    // Well under the minimum size, so the window has to stop at 330 by 280 or more.
    w.window.resize(100, 100);
    QVERIFY(w.window.width() >= 330 && w.window.height() >= 280);
  }

  // A long title is cut rather than pushing Artist and Duration out of view; given room, it grows back.
  void longTitleLeavesArtistAndDurationInView() {
    World w(2);
    // Adding key 2 again gives it a title of 200 letters, which the refresh below brings into the
    // grid.
    w.store.Add(2, testing::SongOfMs(60000), std::string(200, 'W'), 95);
    w.window.Refresh();
    TuneGridView* view = w.window.GridView();
    const auto durationInView = [&] {
      // Column 3 is Duration; its right edge must lie within the viewport.
      return view->columnViewportPosition(3) + view->columnWidth(3) <= view->viewport()->width();
    };
    // Column widths may settle only after events are handled, hence the retrying checks here and
    // below.
    QTRY_VERIFY(durationInView());
    const int cut = w.window.SG1().ColWidth(1);
    w.window.resize(420, 450);
    QTRY_VERIFY(w.window.SG1().ColWidth(1) > cut);
    QTRY_VERIFY(durationInView());
    w.window.resize(4000, 450);
    QTRY_VERIFY(view->viewport()->width() > 3000);
    // At 4000 wide the column must hold the whole title, not just more of it.
    QTRY_VERIFY(w.window.SG1().ColWidth(1) > view->fontMetrics().horizontalAdvance(QString(200, QLatin1Char('W'))));
  }

  void doubleClickPlaysTheRowAndKeepsTheScroll() {
    World w(5);
    TuneGridView* view = w.window.GridView();
    const QPoint at = view->CellCenter(1, 3);
    // The double click as the platform delivers it: press, release, then the double-click event.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &dbl);
    QCOMPARE(w.player.PlayingKey(), 3);
    // The index counts from 0, so row 3 is index 2.
    QCOMPARE(w.fields.index, 2);
    QCOMPARE(w.Cell(0, 3), QStringLiteral("Playing"));
    // Row 1 is still the first below the header: starting row 3 did not scroll the grid.
    QCOMPARE(w.window.SG1().TopRow(), 1);
  }

  void deletingTheOnlyRowErasesTheProgram() {
    World w(1);
    w.window.GridView()->setFocus();
    // The row of the current title is already selected, so Delete needs no click first.
    QTest::keyClick(w.window.GridView(), Qt::Key_Delete);
    QVERIFY(w.fields.list->empty());
    QVERIFY(!w.fields.active);
    QCOMPARE(w.window.Label1()->text(), QStringLiteral("Empty"));
    // An empty program still has a row 1, which carries this text.
    QCOMPARE(w.Cell(1, 1), QStringLiteral("No titles in program"));
    QVERIFY(!w.window.ClearButton()->isEnabled());
    QVERIFY(!w.window.ShuffleButton()->isEnabled());
    QCOMPARE(w.midi.GetMode(), mpsPlaying);  // the title goes on
  }

  void clearEmptiesTheListWhileTheTitlePlays() {
    World w(2);
    QVERIFY(w.window.ShuffleButton()->isEnabled());
    w.window.ClearButton()->click();
    QCOMPARE(w.window.Label1()->text(), QStringLiteral("Empty"));
    QVERIFY(!w.fields.active);
    // Clearing the list ends the program but not the title that is sounding.
    QCOMPARE(w.midi.GetMode(), mpsPlaying);
    w.window.CloseButton()->click();
    QVERIFY(!w.window.isVisible());
  }
};

}  // namespace tw

QTEST_MAIN(tw::PlayListWindowTest)
#include "viewprog_wtest.moc"
